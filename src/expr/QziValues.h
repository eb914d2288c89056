// The value rules of the expression engine: arithmetic, comparison, logic and conversion of
// Variant values. Each operand falls into a value class; a class matrix picks the rule for a
// pair of operands, and each class has one rule per operation.
//
// Results carry only the type codes Null, Integer (32-bit), Double, Currency, Date, Boolean
// and 8-bit String. Every fault raises the platform's exception with its exact message:
//   EVariantError "Invalid variant operation"        - a pair of classes no rule accepts,
//                                                       NOT of Empty or of an unknown type
//   EVariantError "Invalid variant type conversion"  - a conversion that does not read, and
//                                                       every conversion of Null
//   EDivByZero    "Division by zero"                 - integer DIV / MOD by 0
//   EZeroDivide   "Floating point division by zero"  - real (or currency) division by 0
//   EInvalidOp    "Invalid floating point operation" - 0/0, rounding outside 32 bits
//   EOverflow     "Floating point overflow"          - a result beyond Double or Currency range
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Variant.h"

namespace qz {

// The eight value classes. Codes 2, 3, 17 are Integer; 4, 5 and 20 (64-bit integer) are Real;
// 8 and 0x100 are Text; every code not named (9, 10, 12..16, 18, 19, 21.. other than 0x100)
// counts as Empty. Flag bits above 0xFFF are ignored.
enum class TValueClass : uint8_t { Empty, Null, Integer, Real, Currency, Text, Boolean, Date };
TValueClass ValueClass(const Variant& v);

Variant Add(const Variant& a, const Variant& b);
Variant Subtract(const Variant& a, const Variant& b);
Variant Multiply(const Variant& a, const Variant& b);
// Real division (the "/" operator).
Variant Divide(const Variant& a, const Variant& b);
// Integer division truncated toward zero (DIV) and its remainder, signed like the dividend (MOD).
Variant IntDivide(const Variant& a, const Variant& b);
Variant Modulo(const Variant& a, const Variant& b);
// Bitwise on integers, logical on Booleans.
Variant And(const Variant& a, const Variant& b);
Variant Or(const Variant& a, const Variant& b);
Variant Not(const Variant& a);

enum class TCompareResult : int8_t { Less = -1, Equal = 0, Greater = 1 };
// Null equals Null and is less than everything else; texts compare byte by byte as unsigned
// codes, case-sensitively. Two 8-bit texts are compared in place, without copies.
TCompareResult Compare(const Variant& a, const Variant& b);

// A 32-bit integer: reals, currencies and dates round to the nearest, ties to even.
int32_t ToInteger(const Variant& v);
double ToReal(const Variant& v);
bool ToBoolean(const Variant& v);
// A date-time number: days since 1899-12-30, the fraction being the time of day.
double ToDate(const Variant& v);
// A count of 1/10000 units, as the currency rule converts its operands (reals round to the
// nearest unit, ties to even). Beyond the currency range: EOverflow.
int64_t ToCurrency(const Variant& v);
std::string ToText(const Variant& v);
// Appends ToText(v) to out (out is unchanged when the conversion fails).
void AppendText(std::string& out, const Variant& v);
// ToText(v) without a copy where v already holds 8-bit text; otherwise the text is built in
// `scratch` and the view points there. The view lives as long as v and scratch are unchanged.
std::string_view TextView(const Variant& v, std::string& scratch);
// The empty text for Null, otherwise ToText.
std::string ValueText(const Variant& v);
// ValueText(v), in place where possible (as TextView; Null gives the empty view).
std::string_view ValueTextView(const Variant& v, std::string& scratch);

// Stores a floating-point result as a Double, failing with "Floating point overflow" beyond
// the Double range and "Invalid floating point operation" for NaN.
Variant CheckedDouble(double x);
// The same check on a plain number: x itself when finite.
double CheckedReal(double x);

}  // namespace qz
