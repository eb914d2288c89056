// Date and time texts with the locale profile: the date-time text of a value, the short date,
// the long time, and the same written at a character pointer.
#pragma once

#include <cstdint>
#include <string>

namespace qz {

// Date text of x: date alone, time alone (day 0) or both. False outside years 1..9999.
bool AppendDateTimeText(std::string& out, double x);
// The date text of x with the time always shown: "12/31/2023 12:00:00 AM" at midnight, where
// AppendDateTimeText writes the date alone; the time alone for day 0, as there. False (out
// unchanged) outside years 1..9999.
bool AppendDateTimeTextWithTime(std::string& out, double x);
// Short date format M/d/yyyy of a day number (relative to 1899-12-30).
bool AppendShortDate(std::string& out, int64_t day);
// Long time format h:nn:ss AMPM of milliseconds since midnight (milliseconds not shown).
void AppendLongTime(std::string& out, int32_t msOfDay);

// The date text of x (AppendDateTimeText) at p, with the time always shown when alwaysTime is
// set (AppendDateTimeTextWithTime); nullptr when x has no text. At most kValueTextRoom
// characters (platform/ValueText.h), and only while DateTimeTextFitsRoom().
char* WriteDateTimeText(char* p, double x, bool alwaysTime);
// The same text for the value that a day (from 30 December 1899) and a time of that day (0 to
// kMsPerDay - 1 milliseconds) make (CombineDateTime in platform/DateTime.h), without the value:
// it splits into that day and time again.
char* WriteDayAndTimeText(char* p, int64_t day, int32_t msOfDay, bool alwaysTime);
// Whether the locale's AM and PM designators are short enough for WriteDateTimeText.
bool DateTimeTextFitsRoom();

}  // namespace qz
