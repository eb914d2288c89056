// The expression lexer: character kinds, the operator table and token lists.
#include <gtest/gtest.h>

#include <string>

#include "EngineTestSupport.h"
#include "expr/QziLexer.h"
#include "expr/QziParseError.h"

namespace qz {
namespace {

using test::Lex;

// CharKind is checked on all 256 byte values against the rule spelled out below: the two
// parentheses, the comma, the nine operator characters, and digits or the point each get their own
// kind. Byte zero is ekNone. Every other byte counts as a name character, including letters,
// quotes, brackets, blanks, controls and the bytes above 127.
TEST(LexerCharKind, EveryByteHasTheKindOfItsRule) {
    for (int code = 0; code < 256; ++code) {
        // The cast wraps codes 128 to 255 into char, so the high bytes reach CharKind just as they
        // would from text.
        const char ch = static_cast<char>(code);
        TExpTokenKind expected = ekName;
        if (ch == '(' || ch == ')')
            expected = ekParenthesis;
        else if (ch == ',')
            expected = ekComma;
        else if (std::string("+-*/^!=<>").find(ch) != std::string::npos)
            expected = ekOperator;
        else if ((ch >= '0' && ch <= '9') || ch == '.')
            expected = ekNumber;
        else if (code == 0)
            expected = ekNone;
        EXPECT_EQ(CharKind(ch), expected) << "character code " << code;
    }
}

// Joined with single spaces, the table must read in index order. Arity is 1 only for "!" and
// "NOT"; every other row takes two operands.
TEST(LexerOperators, TableRowsAndArity) {
    const std::string expected = "+ - * / ^ ! = < > <= >= <> != AND OR NOT";
    std::string joined;
    // No separator goes before the first entry, so the joined text can equal the expected one
    // exactly.
    for (std::string_view op : Operators) joined += (joined.empty() ? "" : " ") + std::string(op);
    EXPECT_EQ(joined, expected);
    for (size_t i = 0; i < Operators.size(); ++i)
        EXPECT_EQ(OperatorArity[i], (Operators[i] == "!" || Operators[i] == "NOT") ? 1 : 2) << Operators[i];
}

// IndexOfText counts rows from 1 and gives 0 for "not found". So "+" is 1, "<=" is 10, "!=" is 13
// and "NOT" is 16, matching the table order checked above.
TEST(LexerOperators, IndexOfText) {
    struct Row {
        const char* name;
        std::string_view text;
        int index;
    };
    // Words match in any case, but the whole text must match a row. A longer word ("ANDY"),
    // reversed characters ("=<") and the empty text all give 0.
    const Row rows[] = {
        {"first row", "+", 1},        {"two characters", "<=", 10},  {"upper case word", "AND", 14},
        {"lower case word", "and", 14}, {"mixed case", "nOt", 16},    {"last row", "NOT", 16},
        {"not listed", "*-", 0},      {"longer word", "ANDY", 0},    {"empty", "", 0},
        {"reversed", "=<", 0},        {"bang equal", "!=", 13},      {"or", "Or", 15},
    };
    for (const Row& r : rows) EXPECT_EQ(IndexOfText(r.text, Operators), r.index) << r.name;
}

// Each row is a test name, an input text and the expected token list in the form TokenListText
// prints.
struct LexCase {
    const char* name;
    std::string text;
    std::string tokens;
};

class LexerTokens : public testing::TestWithParam<LexCase> {};

TEST_P(LexerTokens, ReadsTheTokens) { EXPECT_EQ(Lex(GetParam().text), GetParam().tokens); }

// A name run takes in the blanks and tabs between words, so AND, OR and NOT become operators only
// where nothing joins them to a neighbouring word, as in (a)and(b) or NOT(A). Adjacent operator
// characters form one token, and so do adjacent commas. A space splits numbers, operators and
// commas.
const LexCase kLexCases[] = {
    {"empty", "", ""},
    {"blanks_and_controls_only", " \t\r\n \x01 ", ""},
    {"comparison", "x<=3", "name:x | op:<= | num:3"},
    {"quoted_text_keeps_apostrophes", "NAME = 'Smith'", "name:NAME | op:= | name:'Smith'"},
    {"bracketed_name_keeps_inner_space", "[First Name]>10", "name:[First Name] | op:> | num:10"},
    {"names_join_across_spaces", "A AND B", "name:AANDB"},
    {"word_after_number_and_space", "X>1 AND Y<2", "name:X | op:> | num:1 | name:ANDY | op:< | num:2"},
    {"quoted_word_is_a_name", "'AND'", "name:'AND'"},
    {"word_operator_between_parentheses", "(a)and(b)", "paren:( | name:a | paren:) | op:and | paren:( | name:b | paren:)"},
    {"operator_run_is_one_token", "2*-3", "num:2 | op:*- | num:3"},
    {"factorial", "5!", "num:5 | op:!"},
    {"two_commas_are_one_token", "F(a,,b)", "name:F | paren:( | name:a | comma:,, | name:b | paren:)"},
    {"commas_apart_are_two_tokens", "F(a, ,b)", "name:F | paren:( | name:a | comma:, | comma:, | name:b | paren:)"},
    {"unclosed_quote_runs_to_the_end", "'abc", "name:'abc"},
    {"name_goes_on_after_closing_quote", "'abc'def", "name:'abc'def"},
    {"tab_joins_names", "A\tB", "name:A\tB"},
    {"doubled_quote_stays_doubled", "'it''s'", "name:'it''s'"},
    {"number_stops_at_letter", "1.5e3", "num:1.5 | name:e3"},
    {"number_of_several_points", "1.2.3", "num:1.2.3"},
    {"name_goes_on_through_digits", "abc123", "name:abc123"},
    {"name_goes_on_through_points", "a.b", "name:a.b"},
    {"digits_then_letters", "12abc", "num:12 | name:abc"},
    {"space_ends_a_number", "1 2", "num:1 | num:2"},
    {"space_ends_an_operator", "+ -", "op:+ | op:-"},
    {"parentheses_are_single", "((", "paren:( | paren:("},
    {"bracket_then_name_without_spaces", "[a]b c", "name:[a]bc"},
    {"any_closing_character_closes", "[a'b c]", "name:[a'bc]"},
    {"double_quotes", "\"x\" y", "name:\"x\"y"},
    {"parenthesis_inside_quotes", "'(a,b)'", "name:'(a,b)'"},
    {"comma_separates", "a,b", "name:a | comma:, | name:b"},
    {"word_operators_in_any_case", "(1)Or(2)", "paren:( | num:1 | paren:) | op:Or | paren:( | num:2 | paren:)"},
    {"not_before_parenthesis", "NOT(A)", "op:NOT | paren:( | name:A | paren:)"},
    {"not_joined_with_number", "NOT 5", "name:NOT5"},
    {"unlisted_operator", "a=<b", "name:a | op:=< | name:b"},
    {"point_alone", ".", "num:."},
    {"punctuation_is_name", "_$#;", "name:_$#;"},
    {"nul_inside_quotes", std::string("'a\0b'", 5), std::string("name:'a\0b'", 10)},
    {"leading_and_trailing_controls_trimmed", "\t x+1 \r\n", "name:x | op:+ | num:1"},
    {"spaces_between_tokens", "  (  1  )  ", "paren:( | num:1 | paren:)"},
};

// Each row's name becomes the test's suffix, so names must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LexerTokens, testing::ValuesIn(kLexCases),
                         [](const testing::TestParamInfo<LexCase>& info) { return std::string(info.param.name); });

// SetText trims the blanks, leaving nothing to read. FirstToken then returns null and adds no
// token.
TEST(LexerReading, FirstTokenIsNullForNothingToRead) {
    TExpLexer lexer;
    lexer.SetText("   ");
    EXPECT_EQ(lexer.FirstToken(), nullptr);
    EXPECT_TRUE(lexer.Tokens().empty());
}

// Positions count from 1. After "a" is read, the position is 2, where "+" stands.
TEST(LexerReading, NextTokenAppendsAndReturnsTheToken) {
    TExpLexer lexer;
    lexer.SetText("a+1");
    const TExpToken* first = lexer.FirstToken();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Text, "a");
    EXPECT_EQ(lexer.Position(), 2);
    const TExpToken* second = lexer.NextToken();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Kind, ekOperator);
    EXPECT_EQ(lexer.NextToken()->Text, "1");
    // At the end of the text NextToken returns null, and the three tokens read so far stay in the
    // list.
    EXPECT_EQ(lexer.NextToken(), nullptr);
    ASSERT_EQ(lexer.Tokens().size(), 3u);
    // Earlier tokens stay where they were while more are read.
    EXPECT_EQ(&lexer.Tokens()[0], first);
}

// Reading "a b" yields one name, "ab". The second SetText only replaces the (trimmed) text and
// leaves that token in place. FirstToken clears the list and starts reading the new text.
TEST(LexerReading, SetTextAloneResetsNothing) {
    TExpLexer lexer;
    lexer.SetText("a b");
    lexer.ReadAll();
    lexer.SetText("  c  ");
    EXPECT_EQ(lexer.Text(), "c");
    EXPECT_EQ(lexer.Tokens().size(), 1u);
    lexer.FirstToken();
    EXPECT_EQ(test::TokenListText(lexer), "name:c");
}

// A NUL byte that starts a token raises EQziParseException with its position counted from 1. For
// example, in "a+\0b" the NUL sits at index 2 and is reported as 3. Tokens read before it stay,
// including a name that the NUL ends, as in "ab\0c".
TEST(LexerErrors, NulStartingATokenNamesItsPosition) {
    struct Row {
        const char* name;
        std::string text;
        int position;
        size_t tokensBefore;
    };
    const Row rows[] = {
        {"after an operator", std::string("a+\0b", 4), 3, 2},
        {"ends a name, then fails", std::string("ab\0c", 4), 3, 1},
        {"after spaces", std::string("a  \0x", 5), 4, 1},
    };
    for (const Row& r : rows) {
        TExpLexer lexer;
        lexer.SetText(r.text);
        try {
            lexer.ReadAll();
            ADD_FAILURE() << r.name << ": no error";
        } catch (const EQziParseException& e) {
            const std::string expected =
                std::string("Parse error: illegal character \"") + '\0' + "\" at position " + std::to_string(r.position) + ".";
            // what() is compared over the full message length because the message holds a NUL,
            // which would cut a C-string comparison short.
            EXPECT_EQ(std::string(e.what(), e.Message().size()), expected) << r.name;
            EXPECT_EQ(e.Message(), expected) << r.name;
        }
        EXPECT_EQ(lexer.Tokens().size(), r.tokensBefore) << r.name;
    }
}

TEST(LexerErrors, MessageFormat) {
    // The offending character is quoted as it is, and the position is printed exactly as passed.
    EXPECT_EQ(msg::IllegalCharacter('x', 3), "Parse error: illegal character \"x\" at position 3.");
}

}  // namespace
}  // namespace qz
