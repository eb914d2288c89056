// Building an expression tree from tokens.
//
// A node covers a range of the token array and is built by these steps:
//   1. fewer than 2 tokens: a leaf (one token) or an empty node (none);
//   2. StripParentheses: while the first token "(" is closed only by the last token ")",
//      both are dropped (so "((A))" is A, "()" is empty, "(A)+(B)" stays);
//   3. fewer than 2 tokens left: a leaf or an empty node;
//   4. FindSplitOperator: the operator outside parentheses with the lowest rank in Operators,
//      the leftmost among equals (so a chain groups to the right: 10-5-2 is 10-(5-2));
//      SplitAt makes the tokens before it the left operand and those after it the right one;
//   5. ParseFunctionCall: a name, a parenthesis, arguments separated by commas outside
//      parentheses, a parenthesis;
//   6. otherwise "Compile error: syntax fault.".
// The right operand is built before the left one, and the arguments of a call one after the
// other, each with its subtree, which fixes which error a malformed text reports first.
//
// Nodes never copy tokens: a node is a range [begin, end) of the token array. Three tables,
// made once per tree, answer the questions of the steps without scanning the range:
//   depth[i]      parentheses open before token i (")" may make it negative);
//   nextLower[i]  the first j > i with depth[j] < depth[i]: a range [b, e) closes more
//                 parentheses than it opens exactly when nextLower[b] <= e, and the "(" at b
//                 is closed by token nextLower[b + 1] - 1;
//   two minimum trees over the operators (keyed by depth, then rank) and the commas (keyed by
//                 depth): the leftmost operator or comma at the range's own depth.
// So each step costs O(log n), a tree of n tokens is built in O(n log n), and a long chain is
// not rescanned at every level. The work is kept on an explicit stack, not the call stack, so
// a tree of any depth up to the limit builds on any thread.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "expr/QziParseError.h"
#include "expr/QziTree.h"

namespace qz {
namespace {

constexpr int kRankNot = 16;
constexpr int kRankFactorial = 6;

bool IsOpening(const TExpToken& t) { return t.Kind == ekParenthesis && t.Text == "("; }
bool IsClosing(const TExpToken& t) { return t.Kind == ekParenthesis && t.Text == ")"; }

[[noreturn]] void TooComplex() { throw EQziParseException(msg::kExpressionTooComplex); }

// For every position, the index with the smallest key in a range, the leftmost among equal
// keys; positions without a key never win.
class TLeftmostMinimum {
public:
    static constexpr int64_t kNoKey = std::numeric_limits<int64_t>::max();

    explicit TLeftmostMinimum(std::vector<int64_t> keys) : keys_(std::move(keys)), n_(keys_.size()) {
        tree_.resize(2 * n_);
        for (size_t i = 0; i < n_; ++i) tree_[n_ + i] = static_cast<int32_t>(i);
        for (size_t i = n_; i-- > 1;) tree_[i] = Better(tree_[2 * i], tree_[2 * i + 1]);
    }

    // The winning index in [begin, end), or -1 when no position there has a key.
    int32_t Query(int32_t begin, int32_t end) const {
        int32_t best = -1;
        size_t l = static_cast<size_t>(begin) + n_;
        size_t r = static_cast<size_t>(end) + n_;
        while (l < r) {
            if (l & 1) best = Better(best, tree_[l++]);
            if (r & 1) best = Better(best, tree_[--r]);
            l >>= 1;
            r >>= 1;
        }
        return best >= 0 && keys_[static_cast<size_t>(best)] != kNoKey ? best : -1;
    }

    int64_t Key(int32_t i) const { return keys_[static_cast<size_t>(i)]; }

private:
    int32_t Better(int32_t a, int32_t b) const {
        if (a < 0) return b;
        if (b < 0) return a;
        const int64_t ka = keys_[static_cast<size_t>(a)];
        const int64_t kb = keys_[static_cast<size_t>(b)];
        if (ka != kb) return ka < kb ? a : b;
        return std::min(a, b);
    }

    std::vector<int64_t> keys_;
    size_t n_;
    std::vector<int32_t> tree_;
};

// Reads a number token with "." as the decimal point: digits, an optional fraction and
// exponent, stopping at the first character that does not fit ("1.2.3" reads 1.2). A text
// without a digit reads as 0.
void ReadNumberToken(std::string_view text, double& value, bool& overflows) {
    value = 0;
    overflows = false;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;
    const size_t start = i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    size_t integerDigits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        if (integerDigits > 0 || text[i] != '0') ++integerDigits;
        ++i;
        ++digits;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9') {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) return;
    size_t end = i;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < n && text[j] >= '0' && text[j] <= '9') {
            while (j < n && text[j] >= '0' && text[j] <= '9') ++j;
            end = j;
        }
    }
    const char* first = text.data() + start;
    if (*first == '+') ++first;
    const auto [ptr, ec] = std::from_chars(first, text.data() + end, value);
    (void)ptr;
    if (ec == std::errc::result_out_of_range) {
        // Too small for a Double reads as 0; too large cannot be held.
        value = 0;
        overflows = integerDigits > 0;
    }
}

}  // namespace

// Builds the nodes of one tree; see the comment at the top of this file.
class TTreeBuilder {
public:
    explicit TTreeBuilder(std::span<const TExpToken* const> tokens) : tokens_(tokens) {}

    void BuildRoot(TExpNode& root) {
        const int32_t n = static_cast<int32_t>(tokens_.size());
        CheckNesting();
        if (n >= 2) MakeTables();
        maxLevel_ = root.level_;
        work_.push_back(TWork{&root, 0, n, false});
        while (!work_.empty()) {
            const TWork w = work_.back();
            work_.pop_back();
            if (w.arguments)
                NextArgument(*w.node, w.begin, w.end);
            else
                BuildNode(*w.node, w.begin, w.end);
        }
        root.height_ = maxLevel_ - root.level_ + 1;
    }

private:
    struct TWork {
        TExpNode* node;
        int32_t begin;
        int32_t end;
        bool arguments;  // scan the next argument of a call from begin, instead of building
    };

    const TExpToken& Tok(int32_t i) const { return *tokens_[static_cast<size_t>(i)]; }
    int32_t Depth(int32_t i) const { return depth_[static_cast<size_t>(i)]; }
    int32_t NextLower(int32_t i) const { return nextLower_[static_cast<size_t>(i)]; }

    // Parentheses nested deeper than the limit are refused before any node is built.
    void CheckNesting() const {
        int open = 0;
        for (const TExpToken* t : tokens_) {
            if (IsOpening(*t)) {
                if (++open > kMaxExpressionDepth) TooComplex();
            } else if (IsClosing(*t) && open > 0) {
                --open;
            }
        }
    }

    void MakeTables() {
        const size_t n = tokens_.size();
        depth_.assign(n + 1, 0);
        std::vector<int64_t> operatorKeys(n, TLeftmostMinimum::kNoKey);
        std::vector<int64_t> commaKeys(n, TLeftmostMinimum::kNoKey);
        for (size_t i = 0; i < n; ++i) {
            const TExpToken& t = *tokens_[i];
            depth_[i + 1] = depth_[i] + (IsOpening(t) ? 1 : IsClosing(t) ? -1 : 0);
            if (t.Kind == ekOperator) operatorKeys[i] = int64_t{depth_[i]} * 32 + IndexOfText(t.Text, Operators);
            if (t.Kind == ekComma) commaKeys[i] = depth_[i];
        }
        nextLower_.assign(n + 1, static_cast<int32_t>(n + 1));
        std::vector<int32_t> stack;
        for (size_t k = n + 1; k-- > 0;) {
            while (!stack.empty() && depth_[static_cast<size_t>(stack.back())] >= depth_[k]) stack.pop_back();
            if (!stack.empty()) nextLower_[k] = stack.back();
            stack.push_back(static_cast<int32_t>(k));
        }
        operators_.emplace(std::move(operatorKeys));
        commas_.emplace(std::move(commaKeys));
    }

    // A child of parent one level deeper; refused beyond the depth limit.
    std::unique_ptr<TExpNode> NewChild(TExpNode& parent) {
        const int level = parent.level_ + 1;
        if (level > kMaxExpressionDepth) TooComplex();
        maxLevel_ = std::max(maxLevel_, level);
        return std::make_unique<TExpNode>(TExpNode::TPrivate{}, parent.owner_, &parent, level);
    }

    void BuildNode(TExpNode& node, int32_t begin, int32_t end) {
        node.built_ = true;
        if (end - begin >= 2) StripParentheses(begin, end);
        if (end - begin < 2) {
            FinishLeaf(node, begin, end);
            return;
        }
        const int32_t k = FindSplitOperator(begin, end);
        if (k >= 0) {
            SplitAt(node, begin, k, end);
            return;
        }
        if (ParseFunctionCall(node, begin, end)) return;
        throw EQziParseException(msg::kSyntaxFault);
    }

    // Drops a "(" first and ")" last while the first is closed by nothing before the last.
    void StripParentheses(int32_t& begin, int32_t& end) const {
        while (end - begin >= 2 && IsOpening(Tok(begin)) && IsClosing(Tok(end - 1)) && NextLower(begin + 1) >= end) {
            ++begin;
            --end;
        }
    }

    // The operator to split at, or -1. A ")" that closes more than the range opened is the
    // parenthesis mismatch.
    int32_t FindSplitOperator(int32_t begin, int32_t end) const {
        if (NextLower(begin) <= end) throw EQziParseException(msg::kParenthesisMismatch);
        const int32_t k = operators_->Query(begin, end);
        return k >= 0 && Depth(k) == Depth(begin) ? k : -1;
    }

    // The operator becomes the node's token, the tokens before it the left operand and those
    // after it the right one. A side without tokens is an empty node, except that "!" (a
    // postfix operator) keeps no empty right side and "NOT" (a prefix one) no empty left side.
    void SplitAt(TExpNode& node, int32_t begin, int32_t k, int32_t end) {
        node.token_ = &Tok(k);
        node.shape_ = TExpNode::TShape::Operator;
        node.operator_ = static_cast<int8_t>(IndexOfText(node.token_->Text, Operators));
        const bool dropRight = node.operator_ == kRankFactorial && k + 1 == end;
        const bool dropLeft = node.operator_ == kRankNot && k == begin;
        std::unique_ptr<TExpNode> right = dropRight ? nullptr : NewChild(node);
        std::unique_ptr<TExpNode> left = dropLeft ? nullptr : NewChild(node);
        if (left) {
            work_.push_back(TWork{left.get(), begin, k, false});
            node.children_.push_back(std::move(left));
        }
        if (right) {
            work_.push_back(TWork{right.get(), k + 1, end, false});
            node.children_.push_back(std::move(right));
        }
    }

    // A name, a parenthesis, the arguments and a parenthesis (which parentheses they are is
    // not looked at). The arguments are read by NextArgument, one at a time.
    bool ParseFunctionCall(TExpNode& node, int32_t begin, int32_t end) {
        if (end - begin < 4 || Tok(begin).Kind != ekName || Tok(begin + 1).Kind != ekParenthesis ||
            Tok(end - 1).Kind != ekParenthesis)
            return false;
        node.token_ = &Tok(begin);
        node.builtin_ = FindBuiltin(node.token_->Text);
        if (node.builtin_ != nullptr) {
            node.shape_ = TExpNode::TShape::Builtin;
        } else {
            node.shape_ = TExpNode::TShape::Call;
            node.nameText_ = StripBrackets(node.token_->Text);
            node.slots_ = std::make_unique<TArgumentSlots>();
        }
        work_.push_back(TWork{&node, begin + 2, end - 1, true});
        return true;
    }

    // The argument that starts at begin ends before the first comma outside parentheses;
    // without one it takes every token up to end. A ")" without its "(" in the argument is
    // "Function parse error.".
    void NextArgument(TExpNode& call, int32_t begin, int32_t end) {
        if (begin >= end) return;
        const int32_t lower = NextLower(begin);
        const int32_t comma = commas_->Query(begin, std::min(lower, end));
        int32_t argumentEnd;
        int32_t next;
        if (comma >= 0 && Depth(comma) == Depth(begin)) {
            argumentEnd = comma;
            next = comma + 1;
        } else if (lower <= end) {
            throw EQziParseException(msg::kFunctionParseError);
        } else {
            argumentEnd = end;
            next = end;
        }
        std::unique_ptr<TExpNode> argument = NewChild(call);
        work_.push_back(TWork{&call, next, end, true});
        work_.push_back(TWork{argument.get(), begin, argumentEnd, false});
        call.children_.push_back(std::move(argument));
    }

    void FinishLeaf(TExpNode& node, int32_t begin, int32_t end) {
        if (end <= begin) {
            node.shape_ = TExpNode::TShape::Empty;
            return;
        }
        const TExpToken& t = Tok(begin);
        node.token_ = &t;
        switch (t.Kind) {
            case ekNumber:
                node.shape_ = TExpNode::TShape::Number;
                ReadNumberToken(t.Text, node.number_, node.numberOverflows_);
                break;
            case ekName:
                node.builtin_ = IsBareBuiltin(t.Text) ? FindBuiltin(t.Text) : nullptr;
                node.shape_ = node.builtin_ != nullptr ? TExpNode::TShape::Builtin : TExpNode::TShape::Name;
                node.nameText_ = StripBrackets(t.Text);
                break;
            case ekOperator:
                node.shape_ = TExpNode::TShape::Operator;
                node.operator_ = static_cast<int8_t>(IndexOfText(t.Text, Operators));
                break;
            default:
                node.shape_ = TExpNode::TShape::Text;
                break;
        }
    }

    // A name without one leading "[" and then one trailing "]".
    static std::string_view StripBrackets(std::string_view s) {
        if (!s.empty() && s.front() == '[') s.remove_prefix(1);
        if (!s.empty() && s.back() == ']') s.remove_suffix(1);
        return s;
    }

    std::span<const TExpToken* const> tokens_;
    std::vector<int32_t> depth_;
    std::vector<int32_t> nextLower_;
    std::optional<TLeftmostMinimum> operators_;
    std::optional<TLeftmostMinimum> commas_;
    std::vector<TWork> work_;
    int maxLevel_ = 1;
};

void TExpNode::Build() {
    if (built_) return;
    const std::vector<const TExpToken*> tokens = std::move(unbuiltTokens_);
    unbuiltTokens_.clear();
    token_ = nullptr;
    TTreeBuilder builder(tokens);
    builder.BuildRoot(*this);
}

std::unique_ptr<TExpNode> TExpNode::Create(TExpOwner* owner, std::span<const TExpToken* const> tokens) {
    auto root = std::make_unique<TExpNode>(TPrivate{}, owner, nullptr, 1);
    root->unbuiltTokens_.assign(tokens.begin(), tokens.end());
    if (tokens.size() == 1) root->token_ = tokens[0];
    return root;
}

std::unique_ptr<TExpNode> TExpNode::Create(TExpOwner* owner, const TExpParser& lexer) {
    auto root = std::make_unique<TExpNode>(TPrivate{}, owner, nullptr, 1);
    root->unbuiltTokens_.reserve(lexer.Tokens().size());
    for (const TExpToken& t : lexer.Tokens()) root->unbuiltTokens_.push_back(&t);
    if (root->unbuiltTokens_.size() == 1) root->token_ = root->unbuiltTokens_[0];
    return root;
}

}  // namespace qz
