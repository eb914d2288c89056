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
// Nodes never copy tokens: a node is a range [begin, end) of the token array. Tables made
// once per tree answer the questions of the steps without scanning the range:
//   depth[i]       parentheses open before token i (")" may make it negative);
//   nextLower[i]   the first j > i with depth[j] < depth[i]: a range [b, e) closes more
//                  parentheses than it opens exactly when nextLower[b] <= e, and the "(" at b
//                  is closed by token nextLower[b + 1] - 1;
//   firstComma[i]  the first comma at depth[i] from token i on, before the depth falls
//                  below depth[i]: where an argument that starts at i ends;
//   a minimum tree over the operator tokens, keyed by depth and then rank: the leftmost
//                  operator of lowest rank at the range's own depth.
// So each step costs O(log n), a tree of n tokens is built in O(n log n), and a long chain is
// not rescanned at every level. The work is kept on an explicit stack, not the call stack, so
// a tree of any depth up to the limit builds on any thread. The nodes live in the root's
// store: building allocates no node on its own.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <vector>

#include "expr/QziParseError.h"
#include "expr/QziTree.h"
#include "expr/QziTreeStore.h"

namespace qz {
namespace {

constexpr int kRankNot = 16;
constexpr int kRankFactorial = 6;

bool IsOpening(const TExpToken& t) { return t.Kind == ekParenthesis && t.Text == "("; }
bool IsClosing(const TExpToken& t) { return t.Kind == ekParenthesis && t.Text == ")"; }

[[noreturn]] void TooComplex() { throw EQziParseException(msg::kExpressionTooComplex); }

// The operator tokens of a tree with their keys (depth, then rank), and a minimum tree over
// them: the leftmost operator with the smallest key among those in a range of tokens.
class TOperatorIndex {
public:
    void Add(int32_t position, int64_t key) {
        positions_.push_back(position);
        keys_.push_back(key);
    }

    void Finish() {
        const size_t m = positions_.size();
        tree_.resize(2 * m);
        for (size_t i = 0; i < m; ++i) tree_[m + i] = static_cast<int32_t>(i);
        for (size_t i = m; i-- > 1;) tree_[i] = Better(tree_[2 * i], tree_[2 * i + 1]);
    }

    // The token position of the winning operator in the tokens [begin, end), or -1.
    int32_t Query(int32_t begin, int32_t end) const {
        const size_t m = positions_.size();
        size_t l = static_cast<size_t>(std::lower_bound(positions_.begin(), positions_.end(), begin) - positions_.begin());
        size_t r = static_cast<size_t>(std::lower_bound(positions_.begin(), positions_.end(), end) - positions_.begin());
        int32_t best = -1;
        for (l += m, r += m; l < r; l >>= 1, r >>= 1) {
            if (l & 1) best = Better(best, tree_[l++]);
            if (r & 1) best = Better(best, tree_[--r]);
        }
        return best >= 0 ? positions_[static_cast<size_t>(best)] : -1;
    }

private:
    // Ties go to the smaller index, so the result does not depend on the order of the pair.
    int32_t Better(int32_t a, int32_t b) const {
        if (a < 0) return b;
        if (b < 0) return a;
        const int64_t ka = keys_[static_cast<size_t>(a)];
        const int64_t kb = keys_[static_cast<size_t>(b)];
        if (ka != kb) return ka < kb ? a : b;
        return std::min(a, b);
    }

    std::vector<int32_t> positions_;
    std::vector<int64_t> keys_;
    std::vector<int32_t> tree_;
};

constexpr int32_t kNone = -1;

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
    explicit TTreeBuilder(TExpNode::TStore& store) : store_(store), n_(static_cast<int32_t>(store.TokenCount())) {}

    void BuildRoot(TExpNode& root) {
        CheckNesting();
        if (n_ >= 2) MakeTables();
        store_.firstChunkNodes = std::min<size_t>(2 * static_cast<size_t>(n_) + 2, TExpNode::TStore::kChunkNodes);
        maxLevel_ = root.level_;
        work_.push_back(TWork{TWork::kBuild, &root, 0, n_});
        while (!work_.empty()) {
            const TWork w = work_.back();
            work_.pop_back();
            if (w.what == TWork::kBuild)
                BuildNode(*w.node, w.begin, w.end);
            else if (w.what == TWork::kArguments)
                NextArgument(*w.node, w.begin, w.end, w.index);
            else
                throw EQziParseException(msg::kFunctionParseError);
        }
        store_.height = maxLevel_ - root.level_ + 1;
    }

private:
    // One step of the work: build a node from a range of tokens; start building the argument
    // of a call that begins at token begin (end: the call's closing parenthesis; the next
    // argument node follows the one built last); or report an argument that cannot be read.
    struct TWork {
        enum TWhat : uint8_t { kBuild, kArguments, kArgumentFault };
        TWhat what;
        TExpNode* node;
        int32_t begin;
        int32_t end;
        int32_t index = 0;  // kArguments: the argument to build
    };

    // Where the argument that starts at token at ends (before the comma, or at last), or
    // kNone when a ")" without its "(" comes first.
    int32_t ArgumentEnd(int32_t at, int32_t last) const {
        const int32_t comma = firstComma_.empty() ? kNone : firstComma_[static_cast<size_t>(at)];
        if (comma != kNone && comma < last) return comma;
        if (NextLower(at) <= last) return kNone;
        return last;
    }

    const TExpToken& Tok(int32_t i) const { return store_.TokenAt(static_cast<size_t>(i)); }
    int32_t Depth(int32_t i) const { return depth_[static_cast<size_t>(i)]; }
    int32_t NextLower(int32_t i) const { return nextLower_[static_cast<size_t>(i)]; }

    // Parentheses nested deeper than the limit are refused before any node is built.
    void CheckNesting() const {
        int open = 0;
        for (int32_t i = 0; i < n_; ++i) {
            const TExpToken& t = Tok(i);
            if (IsOpening(t)) {
                if (++open > kMaxExpressionDepth) TooComplex();
            } else if (IsClosing(t) && open > 0) {
                --open;
            }
        }
    }

    void MakeTables() {
        const size_t n = static_cast<size_t>(n_);
        depth_.assign(n + 1, 0);
        bool anyComma = false;
        for (size_t i = 0; i < n; ++i) {
            const TExpToken& t = Tok(static_cast<int32_t>(i));
            depth_[i + 1] = depth_[i] + (IsOpening(t) ? 1 : IsClosing(t) ? -1 : 0);
            if (t.Kind == ekOperator)
                operators_.Add(static_cast<int32_t>(i), int64_t{depth_[i]} * 32 + IndexOfText(t.Text, Operators));
            anyComma = anyComma || t.Kind == ekComma;
        }
        operators_.Finish();

        nextLower_.assign(n + 1, static_cast<int32_t>(n + 1));
        std::vector<int32_t> stack;
        for (size_t k = n + 1; k-- > 0;) {
            while (!stack.empty() && depth_[static_cast<size_t>(stack.back())] >= depth_[k]) stack.pop_back();
            if (!stack.empty()) nextLower_[k] = stack.back();
            stack.push_back(static_cast<int32_t>(k));
        }

        if (anyComma) MakeFirstComma();
    }

    // Walking from the end, nearest[d] is the nearest comma at depth d that no lower depth
    // separates from the current token. A ")" at token k (depth[k + 1] = depth[k] - 1) cuts
    // the commas after it off from every token before it at depth[k]; the entries deeper than
    // that were cut off when the walk came down to depth[k].
    void MakeFirstComma() {
        const size_t n = static_cast<size_t>(n_);
        const auto [low, high] = std::minmax_element(depth_.begin(), depth_.end());
        std::vector<int32_t> nearest(static_cast<size_t>(*high - *low) + 1, kNone);
        const int32_t base = *low;
        const auto at = [&nearest, base](int32_t depth) -> int32_t& { return nearest[static_cast<size_t>(depth - base)]; };
        firstComma_.assign(n + 1, kNone);
        for (size_t k = n; k-- > 0;) {
            if (depth_[k + 1] < depth_[k]) at(depth_[k]) = kNone;
            if (Tok(static_cast<int32_t>(k)).Kind == ekComma) at(depth_[k]) = static_cast<int32_t>(k);
            firstComma_[k] = at(depth_[k]);
        }
    }

    // count adjacent children of parent, one level deeper; refused beyond the depth limit.
    TExpNode* NewChildren(TExpNode& parent, int32_t count) {
        const int level = parent.level_ + 1;
        if (level > kMaxExpressionDepth) TooComplex();
        maxLevel_ = std::max(maxLevel_, level);
        TExpNode* run = store_.Allocate(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            run[i].owner_ = parent.owner_;
            run[i].parent_ = &parent;
            run[i].level_ = level;
        }
        parent.children_ = run;
        parent.childCount_ = count;
        return run;
    }

    void BuildNode(TExpNode& node, int32_t begin, int32_t end) {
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
        const int32_t k = operators_.Query(begin, end);
        return k >= 0 && Depth(k) == Depth(begin) ? k : -1;
    }

    // True when the range holds no token once its enclosing parentheses are dropped ("" and
    // "()" and "(())"): it builds to an empty node.
    bool EmptyOnceStripped(int32_t begin, int32_t end) const {
        StripParentheses(begin, end);
        return begin == end;
    }

    // The operator becomes the node's token, the tokens before it the left operand and those
    // after it the right one; the right one is built first. A side without tokens (or with
    // nothing but enclosing parentheses) is an empty node, except that "!" (a postfix operator)
    // keeps no empty right side and "NOT" (a prefix one) no empty left side.
    void SplitAt(TExpNode& node, int32_t begin, int32_t k, int32_t end) {
        node.token_ = &Tok(k);
        node.shape_ = TExpNode::TShape::Operator;
        node.operator_ = static_cast<int8_t>(IndexOfText(node.token_->Text, Operators));
        const bool dropRight = node.operator_ == kRankFactorial && EmptyOnceStripped(k + 1, end);
        const bool dropLeft = node.operator_ == kRankNot && EmptyOnceStripped(begin, k);
        TExpNode* children = NewChildren(node, (dropLeft || dropRight) ? 1 : 2);
        if (dropRight) {
            work_.push_back(TWork{TWork::kBuild, &children[0], begin, k});
        } else if (dropLeft) {
            work_.push_back(TWork{TWork::kBuild, &children[0], k + 1, end});
        } else {
            work_.push_back(TWork{TWork::kBuild, &children[0], begin, k});
            work_.push_back(TWork{TWork::kBuild, &children[1], k + 1, end});
        }
    }

    // A name, a parenthesis, the arguments and a parenthesis (which parentheses they are is
    // not looked at). Each argument ends before the first comma outside parentheses, or takes
    // the rest; a ")" without its "(" in an argument is "Function parse error.". The arguments
    // are built in order, and an argument that cannot be read fails after those before it.
    bool ParseFunctionCall(TExpNode& node, int32_t begin, int32_t end) {
        if (end - begin < 4 || Tok(begin).Kind != ekName || Tok(begin + 1).Kind != ekParenthesis ||
            Tok(end - 1).Kind != ekParenthesis)
            return false;
        node.token_ = &Tok(begin);
        if (const TBuiltinFunction builtin = FindBuiltin(node.token_->Text)) {
            node.shape_ = TExpNode::TShape::Builtin;
            node.payload_.builtin = builtin;
        } else {
            node.shape_ = TExpNode::TShape::Call;
            node.payload_.slots = &store_.slots.emplace_back();
        }

        // Count the arguments that can be read, so that they are made side by side; they are
        // then built one after the other, each argument read again when its turn comes.
        const int32_t last = end - 1;
        int32_t count = 0;
        bool fault = false;
        for (int32_t at = begin + 2; at < last;) {
            const int32_t argumentEnd = ArgumentEnd(at, last);
            if (argumentEnd == kNone) {
                fault = true;
                break;
            }
            ++count;
            at = argumentEnd == last ? last : argumentEnd + 1;
        }
        if (fault) work_.push_back(TWork{TWork::kArgumentFault, &node, 0, 0});
        if (count == 0) return true;
        NewChildren(node, count);
        work_.push_back(TWork{TWork::kArguments, &node, begin + 2, last, 0});
        return true;
    }

    // Builds argument index of call, which starts at token at, and leaves the rest for later.
    void NextArgument(TExpNode& call, int32_t at, int32_t last, int32_t index) {
        const int32_t argumentEnd = ArgumentEnd(at, last);
        if (index + 1 < call.childCount_) work_.push_back(TWork{TWork::kArguments, &call, argumentEnd + 1, last, index + 1});
        work_.push_back(TWork{TWork::kBuild, &call.children_[index], at, argumentEnd});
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
                ReadNumberToken(t.Text, node.payload_.number, node.numberOverflows_);
                break;
            case ekName:
                if (const TBuiltinFunction builtin = IsBareBuiltin(t.Text) ? FindBuiltin(t.Text) : nullptr) {
                    node.shape_ = TExpNode::TShape::Builtin;
                    node.payload_.builtin = builtin;
                } else {
                    node.shape_ = TExpNode::TShape::Name;
                }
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

    TExpNode::TStore& store_;
    const int32_t n_;
    std::vector<int32_t> depth_;
    std::vector<int32_t> nextLower_;
    std::vector<int32_t> firstComma_;
    TOperatorIndex operators_;
    std::vector<TWork> work_;
    int maxLevel_ = 1;
};

void TExpNode::Build() {
    if (store_ == nullptr) store_ = std::make_unique<TStore>();
    if (store_->built) return;
    store_->built = true;
    token_ = nullptr;
    TTreeBuilder builder(*store_);
    builder.BuildRoot(*this);
    store_->lexerTokens = nullptr;
    store_->tokenList = {};
}

std::unique_ptr<TExpNode> TExpNode::Create(TExpOwner* owner, std::span<const TExpToken* const> tokens) {
    auto root = std::make_unique<TExpNode>();
    root->owner_ = owner;
    root->store_ = std::make_unique<TStore>();
    root->store_->tokenList.assign(tokens.begin(), tokens.end());
    if (tokens.size() == 1) root->token_ = tokens[0];
    return root;
}

std::unique_ptr<TExpNode> TExpNode::Create(TExpOwner* owner, const TExpLexer& lexer) {
    auto root = std::make_unique<TExpNode>();
    root->owner_ = owner;
    root->store_ = std::make_unique<TStore>();
    root->store_->lexerTokens = &lexer.Tokens();
    if (lexer.Tokens().size() == 1) root->token_ = &lexer.Tokens()[0];
    return root;
}

}  // namespace qz
