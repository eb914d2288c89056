/*
 * Converts between calendar dates, times of day and the day-count double. DaysFromCivil counts
 * days from 1 March of year 0, and DayNumber shifts that count to the 1899-12-30 origin.
 * TryEncodeDate checks the range before encoding, and EncodeDate throws when that check fails.
 * TryEncodeTime gives the fraction of a day, and CombineDateTime joins a day and a time of day
 * with the sign rule SplitDateTime expects. Now and CurrentYear read the local clock.
 */
#include "platform/DateTime.h"

#include <cmath>
#include <ctime>

#include "platform/Errors.h"

namespace qz {

namespace {

// Days from 1 March of year 0 (proleptic Gregorian) to 30 December 1899.
constexpr int64_t kEpochShift = 693899;

// Day count since 1 March of year 0 of a civil date (months 1..12).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // January and February count as the last months of the year before, so a leap day falls at the
    // end of its counted year.
    y -= m <= 2 ? 1 : 0;
    // Floors the division for negative years: y = -1 gives era -1, not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // The day in the year from 1 March: March 1 gives 0, and January 1 gives (153 * 10 + 2) / 5 =
    // 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

}  // namespace

int64_t DayNumber(int64_t year, int64_t month, int64_t day) {
    return DaysFromCivil(year, month, day) - kEpochShift;
}

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, double& out) {
    if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
    if (day < 1 || day > DaysInMonth(year, month)) return false;
    out = static_cast<double>(DayNumber(year, month, day));
    return true;
}

double EncodeDate(int year, int month, int day) {
    double out = 0;
    if (!TryEncodeDate(year, month, day, out)) throw EConvertError(msg::kInvalidDateEncode);
    return out;
}

bool TryEncodeTime(int hour, int minute, int second, int ms, double& out) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        ms < 0 || ms > 999) {
        return false;
    }
    const int64_t total = ((hour * 60LL + minute) * 60 + second) * 1000 + ms;
    // For example, 12:00:00.000 is 43200000 ms, which gives 0.5 of a day.
    out = static_cast<double>(total) / static_cast<double>(kMsPerDay);
    return true;
}

void DecodeTime(int32_t msOfDay, int& hour, int& minute, int& second, int& ms) {
    ms = msOfDay % 1000;
    int32_t s = msOfDay / 1000;
    second = s % 60;
    s /= 60;
    minute = s % 60;
    hour = s / 60;
}

double CombineDateTime(int64_t day, int32_t msOfDay) {
    const double fraction = static_cast<double>(msOfDay) / static_cast<double>(kMsPerDay);
    const double d = static_cast<double>(day);
    // Before the origin the time is subtracted, so day -1 at 06:00 gives -1.25; SplitDateTime
    // truncates that to day -1 and reads 0.25 as the time.
    return day < 0 ? d - fraction : d + fraction;
}

int ExpandTwoDigitYear(int year, int currentYear) {
    if (year < 0 || year >= 100) return year;
    const int pivot = currentYear - 50;
    // For currentYear 2060 the pivot is 2010, so year 30 becomes 2030, while year 5 becomes 2005,
    // which is below the pivot, and then 2105.
    year += (pivot / 100) * 100;
    if (year < pivot) year += 100;
    return year;
}

int ExpandTwoDigitYear(int year) { return ExpandTwoDigitYear(year, CurrentYear()); }

double Now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    const time_t seconds = ts.tv_sec;
    localtime_r(&seconds, &local);
    double date = 0;
    // The result is not checked, so date stays 0 if the local year lies outside 1..9999.
    TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date);
    // A leap second (tm_sec 60) counts as the last second of its minute.
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    // tv_nsec / 1000000 adds the truncated milliseconds of the current second.
    const int32_t ms = static_cast<int32_t>(
        ((local.tm_hour * 60 + local.tm_min) * 60 + second) * 1000 + ts.tv_nsec / 1000000);
    return CombineDateTime(static_cast<int64_t>(date), ms);
}

int CurrentYear() {
    const time_t seconds = std::time(nullptr);
    std::tm local{};
    localtime_r(&seconds, &local);
    return local.tm_year + 1900;
}

}  // namespace qz
