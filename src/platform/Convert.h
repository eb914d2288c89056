// Values as text and text read as values, with the locale profile.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Variant.h"
#include "platform/DateText.h"

namespace qz {

// ---- Values as text (the standard variant conversion) ----

// Text of a value: Empty is empty, integers are their digits, Double 15 significant
// digits, Single 7, Currency exact, Date by the day/time split, Boolean True/False, wide
// text converted to Windows-1252. Throws EVariantError "Invalid variant type conversion" for
// Null, NaN, infinities and dates outside years 1..9999.
std::string VarToText(const Variant& v);
// Appends the text of v to out; returns false (leaving out as it was) where VarToText throws.
bool AppendVarText(std::string& out, const Variant& v);

// General number format with `digits` significant digits (15 for Double, 7 for Single).
// False for NaN and infinities.
bool AppendFloatText(std::string& out, double v, int digits = 15);
std::string FloatToText(double v, int digits = 15);  // throws EVariantError for NaN/inf
void AppendCurrencyText(std::string& out, int64_t units);
// The date and time texts are in platform/DateText.h.

// ---- Text read as values (locale-aware) ----

// Number form: blanks around, sign, digits with thousands separators in the integer part,
// decimal separator, exponent.
bool TextToDouble(std::string_view text, double& out);
// Same form, rounded to the nearest integer, ties to even; false outside 32 bits.
bool TextToInteger(std::string_view text, int32_t& out);
// True/False in any case, or a number (not 0 is True).
bool TextToBoolean(std::string_view text, bool& out);
// M/d/yyyy or M/d/yy with optional time, a time alone, ISO yyyy-mm-dd [hh:nn[:ss]].
bool TextToDateTime(std::string_view text, double& out);

// ---- The built-ins' own grammars ----

// STRTOINT form: optional leading blanks, then [+|-]digits or $hexdigits; 32-bit range.
bool StrToIntStrict(std::string_view text, int32_t& out);
// Throws EConvertError "'TEXT' is not a valid integer value".
int32_t StrToInt(std::string_view text);
// Number form without thousands separators.
bool StrToFloatStrict(std::string_view text, double& out);
// Date forms only, without a time.
bool StrToDateOnly(std::string_view text, double& out);

// Rounds to the nearest integer, ties to even (as the system rounds everywhere).
double RoundHalfEven(double x);

}  // namespace qz
