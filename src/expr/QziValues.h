// The value rules of the expression engine: arithmetic, comparison, logic and conversion of
// Variant values. Each operand falls into a value class; a class matrix picks the rule for a
// pair of operands, and each class has one rule per operation.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Variant.h"

namespace qz {

enum class TValueClass : uint8_t { Empty, Null, Integer, Real, Currency, Text, Boolean, Date };
TValueClass ValueClass(const Variant& v);

Variant Add(const Variant& a, const Variant& b);
Variant Subtract(const Variant& a, const Variant& b);
Variant Multiply(const Variant& a, const Variant& b);
Variant Divide(const Variant& a, const Variant& b);
Variant IntDivide(const Variant& a, const Variant& b);
Variant Modulo(const Variant& a, const Variant& b);
Variant And(const Variant& a, const Variant& b);
Variant Or(const Variant& a, const Variant& b);
Variant Not(const Variant& a);

enum class TCompareResult : int8_t { Less = -1, Equal = 0, Greater = 1 };
TCompareResult Compare(const Variant& a, const Variant& b);

int32_t ToInteger(const Variant& v);
double ToReal(const Variant& v);
bool ToBoolean(const Variant& v);
double ToDate(const Variant& v);
std::string ToText(const Variant& v);
// The empty text for Null, otherwise ToText.
std::string ValueText(const Variant& v);

// Stores a floating-point result as a Double, failing with "Floating point overflow" beyond
// the Double range and "Invalid floating point operation" for NaN.
Variant CheckedDouble(double x);

}  // namespace qz
