// The expression lexer: cuts an expression text into tokens of six kinds, and the operator
// table that gives every operator its precedence rank and operand count.
//
// The lexer interprets nothing: names are not looked up, numbers are not converted, and quote
// characters and brackets stay in a token's text. It owns every token it produced; trees built
// from its tokens refer to them, so the lexer must outlive those trees.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>

namespace qz {

enum TExpTokenKind : uint8_t {
    ekNone = 0,         // only the NUL character classifies so; never stored in a token
    ekName = 1,         // identifiers, field names, quoted or bracketed text, every other character
    ekNumber = 2,       // digits and decimal points
    ekParenthesis = 4,  // "(" or ")"
    ekOperator = 5,     // an operator, listed in Operators or not ("*-")
    ekComma = 6,        // the argument separator; a run of commas is one token
};

struct TExpToken {
    // The characters as collected (quotes and brackets kept); they live in the lexer's text
    // buffer, as long as the token.
    std::string_view Text;
    TExpTokenKind Kind = ekNone;
};

// The operator table. The 1-based row is the operator's precedence rank: the lower the rank,
// the more loosely the operator binds, so "+" splits an expression before "*", and "AND"
// binds more loosely than "OR" (users' filters rely on these rows as they are).
// OperatorArity gives the operand count of the operator in the same row.
inline constexpr std::array<std::string_view, 16> Operators = {
    "+", "-", "*", "/", "^", "!", "=", "<", ">", "<=", ">=", "<>", "!=", "AND", "OR", "NOT",
};
inline constexpr std::array<int, 16> OperatorArity = {
    2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1,
};

// S upper-cased (ASCII letters only) compared exactly with each entry of list in order: the
// 1-based index of the first equal entry, or 0.
int IndexOfText(std::string_view s, std::span<const std::string_view> list);

// The kind of one character (see the character table in QziLexer.cpp).
TExpTokenKind CharKind(char ch);

class TExpLexer {
public:
    TExpLexer() = default;
    TExpLexer(const TExpLexer&) = delete;
    TExpLexer& operator=(const TExpLexer&) = delete;

    // Text := value without its leading and trailing characters of codes 0 to 32. Leaves the
    // tokens and the reading position alone.
    void SetText(std::string_view value);
    const std::string& Text() const { return text_; }

    // Frees every token.
    void ClearTokens();
    // Clears the tokens, starts reading at the first character and reads one token.
    const TExpToken* FirstToken();
    // Reads one token, appends it to Tokens and returns it; nullptr (and nothing appended) at
    // the end of the text. Raises EQziParseException "Parse error: illegal character ..." when
    // a token would start with NUL. Call FirstToken first.
    const TExpToken* NextToken();
    // FirstToken, then NextToken until the end of the text.
    void ReadAll();

    // Every token read since the last reset, in reading order. References stay valid until
    // ClearTokens, FirstToken or the lexer's destruction.
    const std::deque<TExpToken>& Tokens() const { return tokens_; }
    // 1-based index in Text of the next character to read.
    int Position() const { return static_cast<int>(position_) + 1; }

private:
    // Room for the text of the next token: never less than what is left to read, so a token's
    // characters are never moved once appended.
    std::string& TokenBuffer();

    std::string text_;
    std::deque<TExpToken> tokens_;
    std::deque<std::string> buffers_;  // the tokens' characters
    size_t position_ = 0;              // 0-based
};

}  // namespace qz
