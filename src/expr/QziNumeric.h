// Numeric helpers of the expression engine: the number-text test of the lexer, the operand
// coercion of the arithmetic operators, powers and factorials.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Variant.h"

namespace qz {

// Whether s reads completely as a decimal number: leading spaces, an optional sign, optional
// digits, optionally "." and optional digits, optionally E or e with an optional sign and at
// least one digit. The mantissa may be empty ("E5" and "." are numbers), but the text must hold
// something after its leading spaces and sign ("", "   ", "+" are not). The first occurrence
// of the locale's decimal separator counts as ".". Nothing may follow, not even a space.
bool IsNumberText(std::string_view s);

// s without its thousands separators (every "," and every locale thousands separator), then
// without the first occurrence of the locale's currency string, or else of the first "$".
std::string CleanNumberText(std::string_view s);

// Whether s holds the locale's date or time separator and reads as a date (ToDate of the text).
// Never raises.
bool IsDateText(std::string_view s);

// The coercion of each operand of "-", "*", "/", "^" and "!": Null and Empty give the Integer
// 0; a Date whose text reads back as a date stays that Date; otherwise the cleaned text of the
// value (CleanNumberText of ToText) when it is number text, or the Integer 0.
Variant NumericOperand(const Variant& v);

// Base raised to Exponent, computed in extended precision and returned as a Double:
//   Exponent 0 gives 1 (also 0^0); Base 0 with Exponent > 0 gives 0; an integral Exponent
//   multiplies out (IntPower); otherwise e^(Exponent * ln Base).
// Faults: a negative Base with a fractional Exponent, "Invalid floating point operation";
// Base 0 with a negative Exponent, "Floating point division by zero"; a result beyond the
// Double range, "Floating point overflow". A result too small for a Double is 0.
double Power(double base, double exponent);

// Base multiplied N times by square-and-multiply, in extended precision; N < 0 gives the
// reciprocal (Base 0 then fails with "Floating point division by zero").
long double IntPower(long double base, int32_t n);

// N! computed iteratively as Integer products (N times the factorial of N - 1); products that
// leave 32 bits continue as Doubles (from 13! on). 0! and 1! are the Integer 1. A negative N
// fails with "Invalid floating point operation"; from 171 on, "Floating point overflow".
Variant Factorial(int32_t n);

}  // namespace qz
