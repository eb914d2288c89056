// The tree builder against a plain reference: the build steps written the direct way, copying
// token lists and scanning them at every node, compared on many random token lists. The
// builder answers the same questions from tables; both must give the same tree or the same
// error. The reference knows the operators' precedence from its own list.
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "expr/QziParseError.h"

namespace qz {
namespace {

using TList = std::vector<const TExpToken*>;

bool IsText(const TExpToken* t, std::string_view text, TExpTokenKind kind) { return t->Kind == kind && t->Text == text; }
bool Opening(const TExpToken* t) { return IsText(t, "(", ekParenthesis); }
bool Closing(const TExpToken* t) { return IsText(t, ")", ekParenthesis); }

std::string Reference(TList tokens);

// The precedence rank of an operator as users' filters know it, written out here rather than
// taken from the lexer's table: the lower the rank, the more loosely the operator binds. An
// operator not listed ("=<") has rank 0 and binds loosest of all.
int Rank(std::string_view text) {
    static const std::pair<std::string_view, int> kRanks[] = {
        {"+", 1},   {"-", 2},   {"*", 3},   {"/", 4},   {"^", 5},    {"!", 6},   {"=", 7},    {"<", 8},
        {">", 9},   {"<=", 10}, {">=", 11}, {"<>", 12}, {"!=", 13},  {"AND", 14}, {"OR", 15}, {"NOT", 16},
    };
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const auto& [op, rank] : kRanks)
        if (op == upper) return rank;
    return 0;
}

std::string Leaf(const TList& tokens) { return tokens.empty() ? "{}" : std::string(tokens[0]->Text); }

// The tokens without their enclosing parentheses: the first "(" must not be closed before the
// last token.
TList StripEnclosing(TList tokens) {
    while (tokens.size() >= 2 && Opening(tokens.front()) && Closing(tokens.back())) {
        int depth = 0;
        bool closedEarly = false;
        for (size_t i = 0; i + 1 < tokens.size() && !closedEarly; ++i) {
            if (Opening(tokens[i])) ++depth;
            if (Closing(tokens[i])) --depth;
            closedEarly = depth == 0;
        }
        if (closedEarly) break;
        tokens = TList(tokens.begin() + 1, tokens.end() - 1);
    }
    return tokens;
}

std::string Reference(TList tokens) {
    if (tokens.size() < 2) return Leaf(tokens);
    tokens = StripEnclosing(tokens);
    if (tokens.size() < 2) return Leaf(tokens);

    int depth = 0;
    int candidate = -1;
    int rank = 1000;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (Opening(tokens[i])) {
            ++depth;
        } else if (Closing(tokens[i])) {
            if (--depth < 0) throw EQziParseException(msg::kParenthesisMismatch);
        } else if (tokens[i]->Kind == ekOperator && depth == 0) {
            const int r = Rank(tokens[i]->Text);
            if (r < rank) {
                rank = r;
                candidate = static_cast<int>(i);
            }
        }
    }
    if (candidate >= 0) {
        const size_t k = static_cast<size_t>(candidate);
        const TList leftTokens(tokens.begin(), tokens.begin() + candidate);
        const TList rightTokens(tokens.begin() + candidate + 1, tokens.end());
        const std::string op(tokens[k]->Text);
        // A side of only enclosing parentheses is as empty as one without tokens.
        if (rank == 6 && StripEnclosing(rightTokens).empty()) return "(" + Reference(leftTokens) + " !)";
        if (rank == 16 && StripEnclosing(leftTokens).empty()) return "(" + op + " " + Reference(rightTokens) + ")";
        const std::string right = Reference(rightTokens);  // the right side is built first
        const std::string left = Reference(leftTokens);
        return "(" + left + " " + op + " " + right + ")";
    }

    if (tokens.size() >= 4 && tokens[0]->Kind == ekName && tokens[1]->Kind == ekParenthesis &&
        tokens.back()->Kind == ekParenthesis) {
        TList rest(tokens.begin() + 2, tokens.end() - 1);
        std::string call = std::string(tokens[0]->Text) + "(";
        bool first = true;
        while (!rest.empty()) {
            int level = 0;
            size_t end = rest.size();
            bool comma = false;
            for (size_t j = 0; j < rest.size(); ++j) {
                if (rest[j]->Kind == ekComma && level == 0) {
                    end = j;
                    comma = true;
                    break;
                }
                if (Opening(rest[j])) ++level;
                if (Closing(rest[j])) --level;
                if (level < 0) throw EQziParseException(msg::kFunctionParseError);
            }
            const TList argument(rest.begin(), rest.begin() + static_cast<long>(end));
            rest.erase(rest.begin(), rest.begin() + static_cast<long>(end) + (comma ? 1 : 0));
            call += (first ? "" : ", ") + Reference(argument);
            first = false;
        }
        return call + ")";
    }
    throw EQziParseException(msg::kSyntaxFault);
}

std::string Outcome(const auto& build) {
    try {
        return build();
    } catch (const EQziParseException& e) {
        return "error: " + e.Message();
    }
}

TEST(TreeReference, RandomTokenListsBuildAsTheReferenceDoes) {
    const TExpToken alphabet[] = {
        {"(", ekParenthesis}, {"(", ekParenthesis}, {")", ekParenthesis}, {")", ekParenthesis}, {",", ekComma},
        {",,", ekComma},      {"+", ekOperator},    {"-", ekOperator},    {"*", ekOperator},    {"!", ekOperator},
        {"NOT", ekOperator},  {"OR", ekOperator},   {"AND", ekOperator},  {"=<", ekOperator},   {"F", ekName},
        {"G", ekName},        {"A", ekName},        {"1", ekNumber},
    };
    std::mt19937 random(20240607);
    int built = 0;
    for (int round = 0; round < 30000; ++round) {
        const size_t length = random() % 14;
        TList tokens;
        for (size_t i = 0; i < length; ++i) tokens.push_back(&alphabet[random() % std::size(alphabet)]);
        std::string text;
        for (const TExpToken* t : tokens) (text += t->Text) += ' ';

        const std::string expected = Outcome([&] { return Reference(tokens); });
        const std::string got = Outcome([&] {
            std::unique_ptr<TExpNode> root = TExpNode::Create(nullptr, tokens);
            root->Build();
            return test::TreeText(*root);
        });
        ASSERT_EQ(got, expected) << "tokens: " << text;
        if (expected.rfind("error", 0) != 0) ++built;
    }
    // The lists must exercise trees, not only errors.
    EXPECT_GT(built, 3000);
}

}  // namespace
}  // namespace qz
