// Building expression trees: shapes, precedence, calls, and the build errors.
#include <gtest/gtest.h>

#include <string>

#include "EngineTestSupport.h"
#include "expr/QziParseError.h"
#include "expr/QziTree.h"
#include "platform/Errors.h"

namespace qz {
namespace {

using test::BuildTree;
using test::ErrorOf;
using test::ShapeOf;

// The name field becomes the test's name suffix through the generator at the instantiation, so
// each name must be unique and made only of letters, digits and underscores.
struct ShapeCase {
    const char* name;
    const char* text;
    const char* shape;  // TreeText of the built tree, or the build error's message
};

class TreeShapes : public testing::TestWithParam<ShapeCase> {};

// Only parse errors are turned into text, so a case may expect either a tree shape or an error
// message in the same field; any other exception fails the test.
TEST_P(TreeShapes, BuildsTheShape) {
    std::string got;
    try {
        got = ShapeOf(GetParam().text);
    } catch (const EQziParseException& e) {
        got = e.Message();
    }
    EXPECT_EQ(got, GetParam().shape);
}

// The expected shapes put the loosest operator at the root, with + looser than -, and the leftmost
// of equal operators winning: "10-5-2" splits at the first "-", giving (10 - (5 - 2)). A missing
// operand shows as {}: "-5" gives ({} - 5). In "A = -1" the "-" ranks looser than "=", so it
// becomes the root with "A =" on its left.
const ShapeCase kShapes[] = {
    {"empty_text", "", "{}"},
    {"number_leaf", "5", "5"},
    {"parenthesised_leaf", "(5)", "5"},
    {"doubly_parenthesised_leaf", "((5))", "5"},
    {"empty_parentheses", "()", "{}"},
    {"two_names_with_comma", "A,B", "Compile error: syntax fault."},
    {"unclosed_parenthesis", "(1", "Compile error: syntax fault."},
    {"unopened_parenthesis", "1)", "Compile error: parenthesis mismatch."},
    {"closing_before_opening", ")1(", "Compile error: parenthesis mismatch."},
    {"and_of_comparisons", "(A=1)AND(B=2)", "((A = 1) AND (B = 2))"},
    {"minus_groups_right", "10-5-2", "(10 - (5 - 2))"},
    {"divide_groups_right", "8/4/2", "(8 / (4 / 2))"},
    {"power_groups_right", "2^3^2", "(2 ^ (3 ^ 2))"},
    {"plus_is_loosest", "1+2*3", "(1 + (2 * 3))"},
    {"plus_is_loosest_on_the_right", "2*3+1", "((2 * 3) + 1)"},
    {"plus_ranks_below_minus", "A-B+C", "((A - B) + C)"},
    {"divide_ranks_below_times_not", "A/B*C", "((A / B) * C)"},
    {"comparison_binds_tighter_than_arithmetic", "A+1=B", "(A + (1 = B))"},
    {"and_is_looser_than_or", "(A)OR(B)AND(C)", "((A OR B) AND C)"},
    {"minus_with_empty_left", "-5", "({} - 5)"},
    {"plus_with_empty_right", "1+", "(1 + {})"},
    {"not_keeps_its_right_operand", "NOT(A)", "(NOT A)"},
    {"factorial_keeps_its_left_operand", "5!", "(5 !)"},
    {"factorial_with_right_operand_keeps_both", "!5", "({} ! 5)"},
    {"not_with_left_operand_keeps_both", "(A)NOT(B)", "(A NOT B)"},
    {"not_with_left_operand_only", "(A)NOT", "(A NOT {})"},
    {"factorial_inside_sum", "1+3!", "(1 + (3 !))"},
    {"call_with_two_arguments", "F(1,2)", "F(1, 2)"},
    {"nested_call", "F(G(1),2)", "F(G(1), 2)"},
    {"argument_is_neither_call_nor_expression", "F((1,2))", "Compile error: syntax fault."},
    {"unclosed_inner_call_is_absorbed", "F(A(", "F(A)"},
    {"call_without_arguments", "F()", "Compile error: syntax fault."},
    {"unlisted_operator_at_root", "2*-3", "(2 *- 3)"},
    {"comma_leaf", "((,))", ","},
    {"double_comma_is_one_separator", "F(a,,b)", "F(a, b)"},
    {"blank_between_commas_is_empty_argument", "F(a, ,b)", "F(a, {}, b)"},
    {"trailing_comma_adds_nothing", "F(a,)", "F(a)"},
    {"comma_alone", "F(,)", "F({})"},
    {"calls_in_expression", "F(1)+G(2)", "(F(1) + G(2))"},
    {"operator_inside_argument", "F(1+2,3)", "F((1 + 2), 3)"},
    {"call_closing_character_not_checked", "F(1(", "F(1)"},
    {"call_opening_closing_mismatch", "F)1(", "Compile error: parenthesis mismatch."},
    {"unbalanced_strip", "((A)", "Compile error: syntax fault."},
    {"extra_closing_after_call", "F(1))", "Compile error: parenthesis mismatch."},
    {"closing_inside_arguments", "F(1)(2)", "Function parse error."},
    {"parenthesised_groups_without_operator", "(1)(2)", "Compile error: syntax fault."},
    {"two_numbers", "5 5", "Compile error: syntax fault."},
    {"joined_name", "A B", "AB"},
    {"texts_added", "'a'+'b'", "('a' + 'b')"},
    {"spaced_minus_splits_first", "A = -1", "((A = {}) - 1)"},
    {"operator_alone", "+", "+"},
    {"comparison_inside_parentheses_splits_at_or", "(A=1)OR(A=2)OR(A=3)", "((A = 1) OR ((A = 2) OR (A = 3)))"},
    {"nested_mismatch_in_right_operand", "1+(2))", "Compile error: parenthesis mismatch."},
    {"mismatch_in_argument", "F(1,2))+1", "Compile error: parenthesis mismatch."},
};

// The generator names each instance from the case's name field instead of gtest's default numeric
// index.
INSTANTIATE_TEST_SUITE_P(Cases, TreeShapes, testing::ValuesIn(kShapes),
                         [](const testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

// In "1+2*3" the "+" is the root, and "*" is its right child at index 1. Levels count from 1 at
// the root. The height of 3 counts the nodes on the path root, "*", "2".
TEST(TreeNodes, ParentsLevelsAndHeight) {
    const test::TBuiltTree tree = BuildTree("1+2*3");
    const TExpNode& root = *tree.root;
    EXPECT_EQ(root.Parent(), nullptr);
    EXPECT_EQ(root.Level(), 1);
    EXPECT_EQ(root.Height(), 3);
    const TExpNode& times = root.GetChild(1);
    EXPECT_EQ(times.Parent(), &root);
    EXPECT_EQ(times.Level(), 2);
    EXPECT_EQ(times.GetChild(0).Level(), 3);
    EXPECT_EQ(times.GetChild(0).Token()->Text, "2");
}

// Before Build the root holds all six lexer tokens F ( 1 , 2 ) and has no token of its own. After
// Build it keeps only the name token and has one child per argument. That token is the lexer's own
// element, compared by address, so the lexer must outlive the tree.
TEST(TreeNodes, TokensHeldBeforeAndAfterBuilding) {
    TExpLexer lexer;
    lexer.SetText("F(1, 2)");
    lexer.ReadAll();
    std::unique_ptr<TExpNode> root = TExpNode::Create(nullptr, lexer);
    EXPECT_EQ(root->TokenCount(), 6);
    EXPECT_EQ(root->GetToken(5)->Text, ")");
    EXPECT_EQ(root->Token(), nullptr);
    root->Build();
    EXPECT_EQ(root->TokenCount(), 1);
    EXPECT_EQ(root->GetToken(0)->Text, "F");
    EXPECT_EQ(root->GetToken(0), &lexer.Tokens()[0]);
    EXPECT_EQ(root->ChildCount(), 2);
    EXPECT_EQ(ErrorOf([&] { root->GetToken(1); }), "List index out of bounds (1)");
}

// The empty left operand of "-5" is a real child node, but it has no token, holds no tokens and
// has no children.
TEST(TreeNodes, EmptyNodeHoldsNoToken) {
    const test::TBuiltTree tree = BuildTree("-5");
    const TExpNode& empty = tree.root->GetChild(0);
    EXPECT_EQ(empty.Token(), nullptr);
    EXPECT_EQ(empty.TokenCount(), 0);
    EXPECT_EQ(empty.ChildCount(), 0);
}

// A negative index is rejected as well as one past the end. The error is an EListError, and its
// message carries the bad index.
TEST(TreeNodes, ChildIndexOutsideTheListIsAListError) {
    const test::TBuiltTree tree = BuildTree("F(1,2)");
    EXPECT_EQ(ErrorOf([&] { tree.root->GetChild(2); }), "List index out of bounds (2)");
    EXPECT_EQ(ErrorOf([&] { tree.root->GetChild(-1); }), "List index out of bounds (-1)");
    EXPECT_THROW(tree.root->GetChild(2), EListError);
}

// Whether a node is a built-in is settled by Build. Called built-ins match in either case. NOW,
// getdate and RANDOM also match when bare, but a bare UPPER or a bracketed NOW does not.
TEST(TreeNodes, BuiltinsAreResolvedWhenBuilt) {
    struct Row {
        const char* name;
        const char* text;
        bool builtin;
    };
    const Row rows[] = {
        {"called built-in", "UPPER(x)", true},
        {"called in lower case", "upper(x)", true},
        {"bare built-in goes to the owner", "UPPER", false},
        {"bare NOW", "NOW", true},
        {"bare getdate in lower case", "getdate", true},
        {"bare RANDOM", "RANDOM", true},
        {"NOW with arguments", "NOW(1)", true},
        {"bracketed NOW", "[NOW]", false},
        {"unknown call", "FOO(1)", false},
    };
    for (const Row& r : rows) {
        const test::TBuiltTree tree = BuildTree(r.text);
        EXPECT_EQ(tree.root->Builtin() != nullptr, r.builtin) << r.name;
    }
}

// When both operands are faulty, the reported error is the right one's. In "(1 2)+F(1)(2)" the
// right side fails first with the function error; swapping the sides reports the syntax fault of
// "(1 2)".
TEST(TreeNodes, BuildErrorsReportTheRightOperandFirst) {
    // The right operand is built before the left one.
    EXPECT_EQ(ErrorOf([] { ShapeOf("(1 2)+F(1)(2)"); }), "Function parse error.");
    EXPECT_EQ(ErrorOf([] { ShapeOf("F(1)(2)+(1 2)"); }), "Compile error: syntax fault.");
    // Arguments are built in order, each before the next is read.
    EXPECT_EQ(ErrorOf([] { ShapeOf("F(1 2, 3)(4)"); }), "Compile error: syntax fault.");
    // Here the first argument "3" is built, then scanning the rest hits the ")" of ")(" at depth
    // below zero. That raises the function error before "1 2" is ever built. In the line above, "1
    // 2" is the first argument and fails before that ")" is reached.
    EXPECT_EQ(ErrorOf([] { ShapeOf("F(3, 1 2)(4)"); }), "Function parse error.");
    EXPECT_EQ(ErrorOf([] { ShapeOf("F((1 2), 3)"); }), "Compile error: syntax fault.");
}

}  // namespace
}  // namespace qz
