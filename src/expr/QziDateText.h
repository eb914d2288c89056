// Date-time text recognition: reads a date, a time or both out of a free-form text, guided by
// a pattern such as "DD/MM/YYYY HH:NN:SS". The engine behind DATETIMEFROMSTRING.
//
// Pattern letters (the pattern is upper-cased first): D day, M month (a number, or a month
// name when 3 or more characters are collected), Y year, H hour, N minute, S second,
// Z millisecond. Any other pattern character collects nothing.
//
// The recogniser lines the pattern up with the text at the separator characters ("/", ":",
// the space, ".", and the caller's two separators), collects the characters under each
// pattern letter, and builds the date and the time from what it found. A date or time part
// whose fields are missing or out of range is left out; with nothing found the result is 0
// (30 December 1899, midnight).
#pragma once

#include <string_view>

#include "platform/Locale.h"

namespace qz {

// One of "/", ":", " ", "." or the caller's two separators.
bool IsDateTimeSeparator(char c, char separator1, char separator2);

// Reads `text` by `format`. A year below 100 is widened by the two-digit rule
// (ExpandTwoDigitYear: in 2025, 80 is 1980 and 74 is 2074). `separator1` is the text's date separator: a text without it holds
// no date, and the date part of the pattern (everything up to its first space) is dropped.
// Uses the process's locale (month names, AM and PM designators) and the clock's year.
// A field that is not a whole number fails with "'TEXT' is not a valid integer value"; a day
// and month in range that form no date (31 February, a year outside 1 to 9999) fail with
// "Invalid argument to date encode".
double DateTimeFromText(std::string_view text, std::string_view format, char separator1,
                        char separator2);
// The same with the locale data and the current year given.
double DateTimeFromText(std::string_view text, std::string_view format, char separator1,
                        char separator2, const LocaleProfile& locale, int currentYear);

}  // namespace qz
