// The date and time texts are written by hand, digit pair by digit pair, with the day split and
// the calendar computed inline. They must match texts put together from the calendar functions
// of platform/DateTime.h with the C library's formatting, for every day of the calendar and for
// values at every kind of border: halves of a millisecond, midnight, day 0, before 1899-12-30,
// the first and last days, and beyond them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/Convert.h"
#include "platform/DateText.h"
#include "platform/DateTime.h"

namespace qz {
namespace {

std::string ReferenceTime(int32_t msOfDay) {
    int hour = 0, minute = 0, second = 0, ms = 0;
    DecodeTime(msOfDay, hour, minute, second, ms);
    const int clockHour = hour % 12 == 0 ? 12 : hour % 12;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d:%c%c:%c%c %s", clockHour, '0' + minute / 10, '0' + minute % 10,
                  '0' + second / 10, '0' + second % 10, hour < 12 ? "AM" : "PM");
    return buf;
}

bool ReferenceDate(int64_t day, std::string& out) {
    int year = 0, month = 0, dayOfMonth = 0;
    if (!DecodeDay(day, year, month, dayOfMonth)) return false;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d/%d/%04d", month, dayOfMonth, year);
    out = buf;
    return true;
}

// The text of x, or "(none)"; alwaysTime as for a TimeStamp field.
std::string ReferenceDateTime(double x, bool alwaysTime) {
    DayAndTime split;
    if (!SplitDateTime(x, split)) return "(none)";
    if (split.day == 0) return ReferenceTime(split.ms);
    std::string text;
    if (!ReferenceDate(split.day, text)) return "(none)";
    if (split.ms != 0 || alwaysTime) text += " " + ReferenceTime(split.ms);
    return text;
}

std::string Written(double x, bool alwaysTime) {
    std::string out;
    const bool ok = alwaysTime ? AppendDateTimeTextWithTime(out, x) : AppendDateTimeText(out, x);
    return ok ? out : (out.empty() ? "(none)" : "(text without success: " + out + ")");
}

TEST(DateText, EveryDayOfTheCalendar) {
    std::string mine, theirs;
    for (int64_t day = kMinDay - 2; day <= kMaxDay + 2; ++day) {
        mine.clear();
        const bool ok = AppendShortDate(mine, day);
        ASSERT_EQ(ok, ReferenceDate(day, theirs)) << day;
        if (ok) {
            ASSERT_EQ(mine, theirs) << day;
        }
    }
}

TEST(DateText, TimesOfDayAndNegativeCounts) {
    std::string mine;
    for (int32_t ms = -86400000; ms < 2 * 86400000; ms += 997) {
        mine.clear();
        AppendLongTime(mine, ms);
        ASSERT_EQ(mine, ReferenceTime(ms)) << ms;
    }
    for (int32_t ms : {0, 999, 1000, 43199999, 43200000, 86399999, std::numeric_limits<int32_t>::max(),
                       std::numeric_limits<int32_t>::min()}) {
        mine.clear();
        AppendLongTime(mine, ms);
        EXPECT_EQ(mine, ReferenceTime(ms)) << ms;
    }
}

TEST(DateText, DateTimesAtBordersAndAtRandom) {
    std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 1.0, -1.0, 1.5, -1.5,
                                  static_cast<double>(kMinDay), static_cast<double>(kMinDay) - 0.5,
                                  static_cast<double>(kMinDay) - 1, static_cast<double>(kMinDay) - 1.5,
                                  static_cast<double>(kMaxDay), static_cast<double>(kMaxDay) + 0.99999999,
                                  static_cast<double>(kMaxDay) + 1, static_cast<double>(kMaxDay) + 2,
                                  std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(), 1e300, -1e300};
    std::mt19937_64 random(11);
    std::uniform_int_distribution<int64_t> day(kMinDay - 3, kMaxDay + 3);
    std::uniform_int_distribution<int64_t> ms(0, kMsPerDay);
    for (int i = 0; i < 1000000; ++i) {
        const double d = static_cast<double>(day(random));
        const double m = static_cast<double>(ms(random));
        switch (i % 4) {
            case 0:  // a whole millisecond
                values.push_back(CombineDateTime(static_cast<int64_t>(d), static_cast<int32_t>(m) % 86400000));
                break;
            case 1:  // half a millisecond, and its neighbours
            {
                const double v = d + (d < 0 ? -1 : 1) * (m + 0.5) / static_cast<double>(kMsPerDay);
                values.push_back(v);
                values.push_back(std::nextafter(v, 0.0));
                values.push_back(std::nextafter(v, HUGE_VAL));
                break;
            }
            case 2:  // just before and after midnight
                values.push_back(std::nextafter(d, HUGE_VAL));
                values.push_back(std::nextafter(d, -HUGE_VAL));
                values.push_back(d + (d < 0 ? -1 : 1) * (kMsPerDay - 0.4) / static_cast<double>(kMsPerDay));
                break;
            default:  // any fraction
                values.push_back(d + std::ldexp(static_cast<double>(random() >> 11), -53));
                break;
        }
    }
    // Exact halves of a millisecond occur near day 0, where the fraction keeps all its bits.
    for (int32_t m = 0; m < 86400000; m += 4999) {
        const double half = (m + 0.5) / static_cast<double>(kMsPerDay);
        for (double v : {half, -half, 1 + half, -1 - half}) values.push_back(v);
    }
    int halves = 0;
    for (double x : values) {
        const double y = std::fabs(x - std::trunc(x)) * static_cast<double>(kMsPerDay);
        if (std::isfinite(y) && y - std::trunc(y) == 0.5) ++halves;
    }
    EXPECT_GT(halves, 100) << "exact halves of a millisecond among the values";
    for (double x : values) {
        ASSERT_EQ(Written(x, false), ReferenceDateTime(x, false)) << x;
        ASSERT_EQ(Written(x, true), ReferenceDateTime(x, true)) << x;
    }
}

}  // namespace
}  // namespace qz
