// Evaluating an expression tree. A number leaf is a Double, a name is a built-in function or a
// name the tree's owner resolves, an operator applies one row of Operators to its operands.
// Evaluation is eager and left to right (AND and OR evaluate both operands); built-in
// functions evaluate only the arguments they read.
#include <cmath>
#include <deque>
#include <string>

#include "expr/QziDeepStack.h"
#include "expr/QziNumeric.h"
#include "expr/QziOperators.h"
#include "expr/QziParseError.h"
#include "expr/QziTree.h"
#include "expr/QziTreeStore.h"
#include "expr/QziValues.h"
#include "platform/Convert.h"
#include "platform/Errors.h"

namespace qz {
namespace {

// The operand values of the operators under evaluation on this thread, a pair per operator,
// in the order the evaluation nests. The values outlive the evaluation, so a text operand
// reuses the buffer of the text held there before: evaluating a tree again for the next
// record allocates nothing for its operands. (Elements of a deque stay where they are as it
// grows.)
class TOperandPair {
public:
    TOperandPair() : index_(top_) {
        top_ += 2;
        if (pool_.size() < top_) pool_.resize(top_);
    }
    ~TOperandPair() { top_ -= 2; }
    TOperandPair(const TOperandPair&) = delete;
    TOperandPair& operator=(const TOperandPair&) = delete;

    Variant& Left() { return pool_[index_]; }
    Variant& Right() { return pool_[index_ + 1]; }

private:
    static thread_local std::deque<Variant> pool_;
    static thread_local size_t top_;
    size_t index_;
};

thread_local std::deque<Variant> TOperandPair::pool_;
thread_local size_t TOperandPair::top_ = 0;

const TArgumentSlots& EmptySlots() {
    static const TArgumentSlots slots{};
    return slots;
}

// The operand of "!": the value as a real, rounded to an integer with ties to even; values
// beyond the 32-bit range stay beyond it (and so fail like any too large or negative operand).
int32_t FactorialOperand(const Variant& a) {
    const double x = RoundHalfEven(ToReal(NumericOperand(a)));
    if (std::isnan(x)) throw EInvalidOp(msg::kInvalidFloatOperation);
    if (x > 2147483647.0) return 2147483647;
    if (x < -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(x);
}

}  // namespace

// The arguments of a built-in call, evaluated only when the built-in reads them.
class TNodeArgs final : public TCallArgs {
public:
    explicit TNodeArgs(TExpNode& call) : call_(call) {}
    int Count() const override { return call_.ChildCount(); }
    Variant Arg(int index) override {
        if (index < 0 || index >= Count()) ThrowListIndex(index);
        Variant v;
        call_.children_[index].Calculate(v);
        return v;
    }

private:
    TExpNode& call_;
};

// The nodes below the root are freed with the root's store, none by recursion, so a tree
// of any depth is freed on any stack.
TExpNode::~TExpNode() = default;

int TExpNode::TokenCount() const {
    if (store_ != nullptr && !store_->built) return static_cast<int>(store_->TokenCount());
    return token_ != nullptr ? 1 : 0;
}

int TExpNode::Height() const { return store_ != nullptr ? store_->height : 1; }

const TExpToken* TExpNode::GetToken(int index) const {
    if (index < 0 || index >= TokenCount()) ThrowListIndex(index);
    if (store_ != nullptr && !store_->built) return &store_->TokenAt(static_cast<size_t>(index));
    return token_;
}

TExpNode& TExpNode::GetChild(int index) const {
    if (index < 0 || index >= ChildCount()) ThrowListIndex(index);
    return children_[index];
}

void TExpNode::Calculate(Variant& value) {
    const TStackLevel level;
    if (level.Taken())
        CalculateHere(value);
    else
        RunOnDeepStack([this, &value] { Calculate(value); });
}

void TExpNode::CalculateHere(Variant& value) {
    switch (shape_) {
        case TShape::Empty:
            value.SetNull();
            return;
        case TShape::Text:
            value.SetString(token_->Text);
            return;
        case TShape::Number:
            if (numberOverflows_) throw EOverflow(msg::kFloatOverflow);
            value.SetDouble(payload_.number);
            return;
        case TShape::Builtin: {
            TNodeArgs args(*this);
            value = payload_.builtin(args);
            return;
        }
        case TShape::Name:
        case TShape::Call:
            EvaluateName(value);
            return;
        case TShape::Operator:
            CalculateOperator(value);
            return;
    }
}

void TExpNode::EvaluateName(Variant& value) {
    // The name's text without one leading "[" and then one trailing "]".
    std::string_view name = token_->Text;
    if (!name.empty() && name.front() == '[') name.remove_prefix(1);
    if (!name.empty() && name.back() == ']') name.remove_suffix(1);
    value.SetString(name);
    if (childCount_ == 0) {
        if (owner_ != nullptr) owner_->ResolveNode(*this, EmptySlots(), value);
        return;
    }
    // The node's own slots keep their text buffers from one evaluation to the next; a nested
    // evaluation of the same node (only a handler could cause one) uses slots of its own.
    TArgumentSlots local;
    TArgumentSlots* slots = &local;
    struct TRelease {
        bool* busy = nullptr;
        ~TRelease() {
            if (busy != nullptr) *busy = false;
        }
    } release;
    if (shape_ == TShape::Call && !slotsBusy_) {
        slots = payload_.slots;
        slotsBusy_ = true;
        release.busy = &slotsBusy_;
    }
    // Arguments past the eleventh have no slot: they are neither evaluated nor passed.
    const size_t used = std::min(static_cast<size_t>(childCount_), slots->size());
    for (size_t i = 0; i < used; ++i) children_[i].Calculate((*slots)[i]);
    for (size_t i = used; i < slots->size(); ++i) (*slots)[i].Clear();
    if (owner_ != nullptr) owner_->ResolveNode(*this, *slots, value);
}

void TExpNode::CalculateOperator(Variant& value) {
    const int arity = operator_ > 0 ? OperatorArity[static_cast<size_t>(operator_ - 1)] : 0;
    if (arity != ChildCount()) throw EQziParseException(msg::kSyntaxTreeFault);
    const auto op = static_cast<TOperatorRank>(operator_);
    if (op == orUnlisted) {
        // An unlisted operator standing alone is only its text.
        value.SetString(token_->Text);
        return;
    }

    TOperandPair operands;
    Variant& a = operands.Left();
    children_[0].Calculate(a);
    if (op == orNot || op == orFactorial) {
        ApplyUnary(op, a, value);
        return;
    }
    Variant& b = operands.Right();
    children_[1].Calculate(b);
    ApplyBinary(op, a, b, value);
}

void ApplyUnary(TOperatorRank op, const Variant& a, Variant& value) {
    if (op == orNot)
        value = Not(a);
    else
        value = Factorial(FactorialOperand(a));
}

void ApplyBinary(TOperatorRank op, const Variant& a, const Variant& b, Variant& value) {
    switch (op) {
        case orAdd:
            if (a.IsText() != b.IsText()) {
                std::string joined = ValueText(a);
                joined += ValueText(b);
                value.SetString(joined);
            } else {
                value = Add(a, b);
            }
            return;
        case orSubtract:
        case orMultiply:
        case orDivide:
        case orPower: {
            // The operands are coerced left first, so that the left one's fault is reported.
            const Variant left = NumericOperand(a);
            const Variant right = NumericOperand(b);
            if (op == orSubtract)
                value = Subtract(left, right);
            else if (op == orMultiply)
                value = Multiply(left, right);
            else if (op == orDivide)
                value = Divide(left, right);
            else {
                const double base = ToReal(left);
                value = CheckedDouble(Power(base, ToReal(right)));
            }
            return;
        }
        case orAnd:
            value = And(a, b);
            return;
        case orOr:
            value = Or(a, b);
            return;
        default:
            value.SetBoolean(HoldsComparison(op, Compare(a, b)));
            return;
    }
}

}  // namespace qz
