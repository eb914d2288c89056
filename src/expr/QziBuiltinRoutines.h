// The routines the built-in functions are made of, and the functions themselves, grouped as
// the table in QziBuiltins.cpp lists them. Each function reads its arguments through
// TCallArgs in the order its table row gives.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "expr/QziBuiltins.h"
#include "platform/Variant.h"

namespace qz {

// One row of the built-in table: the name in upper case, the argument positions the function
// reads in the order it reads them, and the function.
struct TBuiltinRow {
    std::string_view name;
    std::string_view reads;
    TBuiltinFunction function;
    bool bare = false;  // recognised also when written without parentheses
    // Its results depend on the calls before it in the run (RANDOM draws from one sequence):
    // records must be filtered one after another, in record order.
    bool drawsInOrder = false;
};
// Every built-in, in the order of the table.
std::span<const TBuiltinRow> BuiltinTable();

// ---- Routines ----

// S with OldPattern replaced by NewPattern: the first occurrence only, or every occurrence
// left to right without overlap when replaceAll. With ignoreCase both texts are compared after
// full Windows-1252 upper-casing. An empty OldPattern leaves S unchanged.
std::string ReplaceText(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                        bool replaceAll, bool ignoreCase);
// Digits, a "+" or "-" in the first position and at most one decimal separator, after
// trimming characters of codes 0 to 32. The empty text passes.
bool IsNumericText(std::string_view s);
// Not empty, and every character a Windows-1252 letter.
bool IsAlphaText(std::string_view s);

// MAX's step: keeps `current` unless it compares less than `candidate`.
const Variant& GreaterValue(const Variant& current, const Variant& candidate);
// MIN's step: takes `candidate` when `current` is Null or compares greater than it.
const Variant& LesserValue(const Variant& current, const Variant& candidate);
// The first character of a text value with at least one character; a space otherwise.
char CharOfValue(const Variant& v);

// The date-time parts that YEAR ... SECOND give.
enum class TDatePart { Year, Month, Day, Hour, Minute, Second };
// The part of a date: a text value is read as a date alone (failing with "'TEXT' is not a
// valid date"), any other value as a date-time number.
int32_t DatePartOf(TDatePart part, const Variant& v);

// A text value that takes over the buffer of `s`.
Variant TextValue(std::string&& s);

// ---- Text functions ----
Variant BiSubstr(TCallArgs& args);
Variant BiReplaceStr(TCallArgs& args);
Variant BiPadL(TCallArgs& args);
Variant BiPadR(TCallArgs& args);
Variant BiChr(TCallArgs& args);
Variant BiUpper(TCallArgs& args);
Variant BiLower(TCallArgs& args);
Variant BiTrim(TCallArgs& args);
Variant BiTrimLeft(TCallArgs& args);
Variant BiTrimRight(TCallArgs& args);
Variant BiPos(TCallArgs& args);
Variant BiStrToFloat(TCallArgs& args);
Variant BiVarToStr(TCallArgs& args);
Variant BiCoalesce(TCallArgs& args);
Variant BiStrToInt(TCallArgs& args);
Variant BiLength(TCallArgs& args);
Variant BiOrd(TCallArgs& args);
Variant BiIntToStr(TCallArgs& args);
Variant BiFloatToStr(TCallArgs& args);
Variant BiIsNumeric(TCallArgs& args);
Variant BiIsAlpha(TCallArgs& args);
Variant BiIsContain(TCallArgs& args);
Variant BiIsStartsWith(TCallArgs& args);
Variant BiIsEndsWith(TCallArgs& args);

// ---- Clock, random numbers, aggregates, arithmetic, logic ----
Variant BiNow(TCallArgs& args);
Variant BiRandom(TCallArgs& args);
Variant BiMax(TCallArgs& args);
Variant BiMin(TCallArgs& args);
Variant BiSum(TCallArgs& args);
Variant BiAvg(TCallArgs& args);
Variant BiCount(TCallArgs& args);
Variant BiFrac(TCallArgs& args);
Variant BiInt(TCallArgs& args);
Variant BiRound(TCallArgs& args);
Variant BiDiv(TCallArgs& args);
Variant BiMod(TCallArgs& args);
Variant BiAbs(TCallArgs& args);
Variant BiPower(TCallArgs& args);
Variant BiExp(TCallArgs& args);
Variant BiLn(TCallArgs& args);
Variant BiLog(TCallArgs& args);
Variant BiSqr(TCallArgs& args);
Variant BiSqrt(TCallArgs& args);
Variant BiPercent(TCallArgs& args);
Variant BiIif(TCallArgs& args);
Variant BiIsNull(TCallArgs& args);

// ---- Dates ----
Variant BiStrToDate(TCallArgs& args);
Variant BiDateTimeFromString(TCallArgs& args);
Variant BiDateToStr(TCallArgs& args);
Variant BiDatePart(TCallArgs& args);
Variant BiTimePart(TCallArgs& args);
Variant BiYear(TCallArgs& args);
Variant BiMonth(TCallArgs& args);
Variant BiDay(TCallArgs& args);
Variant BiHour(TCallArgs& args);
Variant BiMinute(TCallArgs& args);
Variant BiSecond(TCallArgs& args);

}  // namespace qz
