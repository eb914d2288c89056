// The expression engine's own error class and the texts of its messages, kept together.
// Lexing, building a tree, evaluating an operator and reading a function definition fail with
// an EQziParseException carrying one of these texts.
#pragma once

#include <string>
#include <string_view>

#include "platform/Errors.h"

namespace qz {

class EQziParseException : public Exception {
    using Exception::Exception;
};

namespace msg {

// A node of two or more tokens that is neither parenthesised, nor split by an operator, nor a
// function call.
inline constexpr const char* kSyntaxFault = "Compile error: syntax fault.";
// A ")" without a matching "(" before it, at the level of the node being built.
inline constexpr const char* kParenthesisMismatch = "Compile error: parenthesis mismatch.";
// The same inside the arguments of a function call.
inline constexpr const char* kFunctionParseError = "Function parse error.";
// Parentheses nested, or a tree built, deeper than the engine accepts.
inline constexpr const char* kExpressionTooComplex = "Compile error: expression too complex.";
// An operator whose operand count does not fit its node.
inline constexpr const char* kSyntaxTreeFault = "Calculate error: syntax tree fault.";

// Parse error: illegal character "C" at position P.
inline std::string IllegalCharacter(char c, int position) {
    std::string s = "Parse error: illegal character \"";
    s += c;
    s += "\" at position ";
    s += std::to_string(position);
    s += '.';
    return s;
}
// Function "DEFINITION" is not valid.
inline std::string FunctionNotValid(std::string_view definition) {
    return "Function \"" + std::string(definition) + "\" is not valid.";
}
// Function header "HEADER" is not valid.
inline std::string FunctionHeaderNotValid(std::string_view header) {
    return "Function header \"" + std::string(header) + "\" is not valid.";
}
// Function parse error: delimitor "D" expected between arguments.
inline std::string DelimiterExpected(std::string_view delimiter) {
    return "Function parse error: delimitor \"" + std::string(delimiter) + "\" expected between arguments.";
}

}  // namespace msg
}  // namespace qz
