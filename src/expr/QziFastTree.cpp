#include "expr/QziFastTree.h"

#include <algorithm>
#include <memory>

#include "expr/QziDeepStack.h"
#include "expr/QziLexer.h"
#include "expr/QziPars.h"
#include "expr/QziValues.h"

namespace qz {
namespace {

// The value of a number or date as the value rules compare it, for the type codes whose every
// comparison with one another is a comparison of Doubles: integers of up to 32 bits (exact as
// Doubles, so that the integer rule orders them alike), Single, Double and Date. 64-bit
// integers, currencies, Booleans, texts and Null are left to the value rules.
bool ComparesAsDouble(const Variant& v, double& x) {
    switch (v.Type()) {
        case varSmallint:
        case varInteger:
        case varByte:
            x = static_cast<double>(v.Int64Value());
            return true;
        case varSingle:
        case varDouble:
        case varDate:
            x = v.DoubleValue();
            return true;
        default:
            return false;
    }
}

template <typename T>
TCompareResult Order(const T& x, const T& y) {
    if (x < y) return TCompareResult::Less;
    if (y < x) return TCompareResult::Greater;
    return TCompareResult::Equal;
}

// Compare(a, b), with the commonest pairs taken directly.
TCompareResult CompareValues(const Variant& a, const Variant& b) {
    if (a.Type() == varString && b.Type() == varString) {
        // Bytes as unsigned codes, a shorter prefix less: as the text rule compares.
        const int c = a.StringValue().compare(b.StringValue());
        return c < 0 ? TCompareResult::Less : (c > 0 ? TCompareResult::Greater : TCompareResult::Equal);
    }
    double x = 0;
    double y = 0;
    if (ComparesAsDouble(a, x) && ComparesAsDouble(b, y)) return Order(x, y);
    return Compare(a, b);
}

// The name's text as EvaluateName hands it to the owner.
std::string_view ArrivedText(const TExpNode& node) {
    std::string_view name = node.Token()->Text;
    if (!name.empty() && name.front() == '[') name.remove_prefix(1);
    if (!name.empty() && name.back() == ']') name.remove_suffix(1);
    return name;
}

}  // namespace

TFastTree::TFastTree(TExpNode& root, TBoundNames& names) : names_(names) {
    struct TWork {
        TExpNode* node;
        uint32_t index;
        int level;
    };
    std::vector<TWork> work{TWork{&root, 0, 1}};
    nodes_.emplace_back();
    // Appends the fast node of an operand and leaves it for later.
    const auto operand = [&](TExpNode& child, int level) {
        const auto index = static_cast<uint32_t>(nodes_.size());
        nodes_.emplace_back();
        work.push_back(TWork{&child, index, level});
        return index;
    };
    while (!work.empty()) {
        const TWork w = work.back();
        work.pop_back();
        height_ = std::max(height_, w.level);
        TExpNode& node = *w.node;
        TNode& fast = nodes_[w.index];
        fast.node = &node;
        switch (node.shape_) {
            case TExpNode::TShape::Empty:
                fast.kind = TKind::Constant;
                fast.value.SetNull();
                break;
            case TExpNode::TShape::Text:
                fast.kind = TKind::Constant;
                fast.value.SetString(node.token_->Text);
                break;
            case TExpNode::TShape::Number:
                // A number too large for a Double raises its error at every evaluation.
                if (!node.numberOverflows_) {
                    fast.kind = TKind::Constant;
                    fast.value.SetDouble(node.payload_.number);
                }
                break;
            case TExpNode::TShape::Name: {
                TNameBinding binding = names_.BindName(ArrivedText(node));
                if (binding.Kind == TNameBinding::TKind::Field) {
                    fast.kind = TKind::Field;
                    fast.field = binding.Field;
                } else if (binding.Kind == TNameBinding::TKind::Unclaimed) {
                    fast.kind = TKind::Unclaimed;
                    fast.value.SetString(binding.Text);
                    fast.fallback = std::make_unique<Variant>();
                }
                break;
            }
            case TExpNode::TShape::Call:
            case TExpNode::TShape::Builtin:
                break;
            case TExpNode::TShape::Operator: {
                const auto op = static_cast<TOperatorRank>(node.operator_);
                const int arity = op != orUnlisted ? OperatorArity[static_cast<size_t>(op - 1)] : 0;
                // Operands that do not fit the operator raise their error at every evaluation.
                if (arity != node.childCount_) break;
                if (op == orUnlisted) {
                    fast.kind = TKind::Constant;
                    fast.value.SetString(node.token_->Text);
                    break;
                }
                fast.op = op;
                if (op == orNot || op == orFactorial) {
                    fast.kind = TKind::Unary;
                    const uint32_t left = operand(node.children_[0], w.level + 1);
                    nodes_[w.index].left = left;
                    break;
                }
                fast.kind = IsComparison(op) ? TKind::Compare : (op == orAnd || op == orOr) ? TKind::Logic : TKind::Binary;
                const uint32_t left = operand(node.children_[0], w.level + 1);
                const uint32_t right = operand(node.children_[1], w.level + 1);
                nodes_[w.index].left = left;
                nodes_[w.index].right = right;
                break;
            }
        }
    }
}

TFastTree::~TFastTree() = default;

int TFastTree::GeneralNodeCount() const {
    return static_cast<int>(std::count_if(nodes_.begin(), nodes_.end(),
                                          [](const TNode& n) { return n.kind == TKind::General; }));
}

void TFastTree::Evaluate(Variant& value) {
    struct TBusy {
        bool& busy;
        explicit TBusy(bool& b) : busy(b) { busy = true; }
        ~TBusy() { busy = false; }
    } busy(busy_);
    // The fast tree's own levels are taken at once: the tree's own evaluation of a node below
    // them finds the levels that are left, as it would below as many levels of its own.
    const Variant* result = nullptr;
    const TStackLevel levels(height_);
    if (levels.Taken()) {
        result = &EvaluateNode(0);
    } else {
        RunOnDeepStack([this, &result] {
            const TStackLevel deepLevels(height_);
            result = &EvaluateNode(0);
        });
    }
    // A text that the root computed is handed over, and the root's buffer freed with value's
    // former one, as the tree's own evaluation leaves no copy of its value behind; anything else
    // is copied (a field's value, a constant, or a value without a buffer).
    TNode& root = nodes_[0];
    Variant* computed = nullptr;
    const bool holdsConstant = root.kind == TKind::Constant || root.kind == TKind::Unclaimed;
    if (!holdsConstant && result == &root.value) computed = &root.value;
    if (root.fallback != nullptr && result == root.fallback.get()) computed = root.fallback.get();
    if (computed != nullptr && computed->IsText()) {
        value = std::move(*computed);
        std::destroy_at(computed);
        std::construct_at(computed);
    } else {
        value = *result;
    }
}

// An operand's value: constants and fields without a call of their own, the rest evaluated.
inline const Variant& TFastTree::Operand(uint32_t index) {
    const TNode& n = nodes_[index];
    if (n.kind == TKind::Field) return names_.FieldValue(n.field);
    if (n.kind == TKind::Constant) return n.value;
    return EvaluateNode(index);
}

const Variant& TFastTree::EvaluateNode(uint32_t index) {
    TNode& n = nodes_[index];
    switch (n.kind) {
        case TKind::Constant:
            return n.value;
        case TKind::Field:
            return names_.FieldValue(n.field);
        case TKind::Unclaimed:
            // The owner's handler leaves the text; a user-defined function of the name (as
            // written) would give the value, as the owner then asks the functions. Whether
            // there is one is looked up again only when the functions' names may have changed.
            if (n.functionsVersion != ParserFunctionNamesVersion()) {
                n.hasFunction = ParserFunctions().FindFunction(n.node->token_->Text) != nullptr;
                n.functionsVersion = ParserFunctionNamesVersion();
            }
            if (!n.hasFunction) return n.value;
            n.node->Calculate(*n.fallback);
            return *n.fallback;
        case TKind::Compare: {
            const Variant& a = Operand(n.left);
            const Variant& b = Operand(n.right);
            n.value.SetBoolean(HoldsComparison(n.op, CompareValues(a, b)));
            return n.value;
        }
        case TKind::Logic: {
            const Variant& a = Operand(n.left);
            const Variant& b = Operand(n.right);
            if (a.Type() == varBoolean && b.Type() == varBoolean) {
                // The logical rule of two Booleans.
                const bool x = a.BooleanValue();
                const bool y = b.BooleanValue();
                n.value.SetBoolean(n.op == orAnd ? (x && y) : (x || y));
            } else {
                ApplyBinary(n.op, a, b, n.value);
            }
            return n.value;
        }
        case TKind::Unary:
            ApplyUnary(n.op, Operand(n.left), n.value);
            return n.value;
        case TKind::Binary: {
            const Variant& a = Operand(n.left);
            const Variant& b = Operand(n.right);
            ApplyBinary(n.op, a, b, n.value);
            return n.value;
        }
        case TKind::General:
            break;
    }
    n.node->Calculate(n.value);
    return n.value;
}

}  // namespace qz
