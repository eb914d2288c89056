// Dates as the system holds them: a double counting days since 30 December 1899, the
// fraction being the time of day. Years 1 to 9999 only.
#pragma once

#include <cmath>
#include <cstdint>

namespace qz {

inline constexpr int64_t kMsPerDay = 86400000;
// Day number of 0001-01-01 and 9999-12-31 relative to 1899-12-30.
inline constexpr int64_t kMinDay = -693593;
inline constexpr int64_t kMaxDay = 2958465;

// A date-time number split once into a whole day d (truncated toward zero) and the
// milliseconds t of |x - d|, rounded half away from zero; t reaching a whole day moves d one
// day away from zero. Every date text is made from this split.
struct DayAndTime {
    int64_t day = 0;
    int32_t ms = 0;
};
// Fails (returns false) for NaN, infinities and values whose day is outside kMinDay..kMaxDay.
// Inline: every date text of the converter's hot path starts here.
inline bool SplitDateTime(double x, DayAndTime& out) {
    if (!std::isfinite(x)) return false;
    // Far outside the calendar: refuse before converting to an integer.
    if (x < static_cast<double>(kMinDay - 1) || x > static_cast<double>(kMaxDay + 1)) return false;
    const int64_t whole = static_cast<int64_t>(x);  // toward zero
    // y - trunc(y) is exact below 2^52, so this rounds halves away from zero as std::round.
    const double y = std::fabs(x - static_cast<double>(whole)) * static_cast<double>(kMsPerDay);
    int64_t ms = static_cast<int64_t>(y);
    if (y - static_cast<double>(ms) >= 0.5) ++ms;
    int64_t day = whole;
    if (ms >= kMsPerDay) {
        ms = 0;
        day += x < 0 ? -1 : 1;
    }
    if (day < kMinDay || day > kMaxDay) return false;
    out.day = day;
    out.ms = static_cast<int32_t>(ms);
    return true;
}

// The calendar date of a day number of years 1..9999 (kMinDay..kMaxDay; DecodeDay checks the
// range). Counted from 1 March of year 0, where a year starts after its February, every such day
// is a positive number below 2^22; the year, the day in the year and the month follow from it by
// multiplications and shifts (the Euclidean affine forms of Neri and Schneider, "Euclidean
// affine functions and their application to calendar algorithms", 2022):
//   four times the day plus 3, divided by the 146097 days of 400 years: the century and the day
//   in it; the same with the 1461 days of four years, done as one 64-bit product: the year in
//   the century (high half) and the day in the year (low half); five times the day in the year,
//   divided by the 153 days of five months, done as 2141 / 65536: the month (high half) and
//   the day in the month (low half).
// January and February belong to the year before in this count: they move to the next one.
inline void CivilFromDay(int64_t day, int& year, int& month, int& dayOfMonth) {
    constexpr int64_t kDaysFromMarchOfYear0 = 693899;  // to 30 December 1899
    const uint32_t n = static_cast<uint32_t>(day + kDaysFromMarchOfYear0);
    const uint32_t n1 = 4 * n + 3;
    const uint32_t century = n1 / 146097;
    const uint32_t n2 = (n1 % 146097) | 3;  // 4 * (day in the century) + 3
    const uint64_t p2 = uint64_t{2939745} * n2;
    const uint32_t yearOfCentury = static_cast<uint32_t>(p2 >> 32);
    const uint32_t dayOfYear = static_cast<uint32_t>(p2) / 11758980;  // from 1 March
    const uint32_t n3 = 2141 * dayOfYear + 197913;
    const uint32_t monthFromMarch = n3 >> 16;  // 3 (March) to 14 (February)
    const bool nextYear = dayOfYear >= 306;    // January or February
    dayOfMonth = static_cast<int>((n3 & 0xFFFF) / 2141 + 1);
    month = static_cast<int>(nextYear ? monthFromMarch - 12 : monthFromMarch);
    year = static_cast<int>(100 * century + yearOfCentury + (nextYear ? 1 : 0));
}

// The calendar date of a day number; false outside years 1..9999 (kMinDay..kMaxDay).
inline bool DecodeDay(int64_t day, int& year, int& month, int& dayOfMonth) {
    if (day < kMinDay || day > kMaxDay) return false;
    CivilFromDay(day, year, month, dayOfMonth);
    return true;
}

// The day number (relative to 1899-12-30) of a date of the proleptic Gregorian calendar (months
// 1..12), without a range check.
int64_t DayNumber(int64_t year, int64_t month, int64_t day);
// The day number of 1970-01-01.
inline constexpr int64_t kDayOfUnixEpoch = 25569;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// False when the year is outside 1..9999 or the day does not exist.
bool TryEncodeDate(int year, int month, int day, double& out);
// Throws EConvertError "Invalid argument to date encode".
double EncodeDate(int year, int month, int day);
// False when hour/min/sec/ms are out of range.
bool TryEncodeTime(int hour, int minute, int second, int ms, double& out);
// The hour, minute, second and millisecond of milliseconds since midnight.
void DecodeTime(int32_t msOfDay, int& hour, int& minute, int& second, int& ms);

// The date-time number of a day and a time of day kept apart as SplitDateTime reads them:
// day + ms / kMsPerDay for days from 30 December 1899 on, day - ms / kMsPerDay before it.
double CombineDateTime(int64_t day, int32_t msOfDay);

// A year below 100 widened by the two-digit rule: with pivot = currentYear - 50 the result
// lies in pivot .. pivot + 99 (in 2025, 80 is 1980 and 74 is 2074). Other years are unchanged.
int ExpandTwoDigitYear(int year, int currentYear);
int ExpandTwoDigitYear(int year);  // with CurrentYear()

// The current local date and time.
double Now();
// The calendar year of the local clock.
int CurrentYear();

}  // namespace qz
