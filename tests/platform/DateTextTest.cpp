// The date and time texts are written by hand, digit pair by digit pair, with the day split and
// the calendar computed inline. They must match texts put together here independently of the
// product's date code: the calendar by walking day after day from 1 January 0001, the time of
// day by plain division, the split of a date-time number with std::trunc and std::llround, all
// formatted with the C library. Every day of the calendar is compared, and values at every kind
// of border: halves of a millisecond, midnight, day 0, before 1899-12-30, the first and last
// days, and beyond them.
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
#include "platform/ValueText.h"

namespace qz {
namespace {

// 1 January 0001 counted from 30 December 1899 (the day numbers' zero).
constexpr int64_t kFirstDay = -693593;

// Every day from 1 January 0001 to 31 December 9999 as year * 10000 + month * 100 + day,
// indexed by day number - kFirstDay; made by counting the days one by one.
const std::vector<int32_t>& Calendar() {
    static const std::vector<int32_t> days = [] {
        std::vector<int32_t> out;
        out.reserve(3652059);
        const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        for (int year = 1; year <= 9999; ++year) {
            const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
            for (int month = 1; month <= 12; ++month) {
                const int last = lengths[month - 1] + (month == 2 && leap ? 1 : 0);
                for (int day = 1; day <= last; ++day) out.push_back(year * 10000 + month * 100 + day);
            }
        }
        return out;
    }();
    return days;
}

std::string ReferenceTime(int32_t msOfDay) {
    const int hour = msOfDay / 3600000;
    const int minute = msOfDay / 60000 % 60;
    const int second = msOfDay / 1000 % 60;
    const int clockHour = hour % 12 == 0 ? 12 : hour % 12;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d:%c%c:%c%c %s", clockHour, '0' + minute / 10, '0' + minute % 10,
                  '0' + second / 10, '0' + second % 10, hour < 12 ? "AM" : "PM");
    return buf;
}

bool ReferenceDate(int64_t day, std::string& out) {
    const std::vector<int32_t>& calendar = Calendar();
    if (day < kFirstDay || day - kFirstDay >= static_cast<int64_t>(calendar.size())) return false;
    const int32_t ymd = calendar[static_cast<size_t>(day - kFirstDay)];
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d/%d/%04d", ymd / 100 % 100, ymd % 100, ymd / 10000);
    out = buf;
    return true;
}

// The text of x, or "(none)"; alwaysTime as for a TimeStamp field. The day is x truncated toward
// zero; the time is the milliseconds of the fraction |x - day|, rounded half away from zero (a
// half is a half of the fraction as the double product with 86,400,000 gives it); a whole day of
// milliseconds moves the day one away from zero.
std::string ReferenceDateTime(double x, bool alwaysTime) {
    if (!std::isfinite(x) || std::fabs(x) > 1e9) return "(none)";
    const double whole = std::trunc(x);
    const double y = std::fabs(x - whole) * 86400000.0;
    long long ms = std::llround(y);
    long long day = static_cast<long long>(whole);
    if (ms == 86400000) {
        ms = 0;
        day += x < 0 ? -1 : 1;
    }
    std::string text;
    if (!ReferenceDate(day, text)) return "(none)";
    if (day == 0) return ReferenceTime(static_cast<int32_t>(ms));
    if (ms != 0 || alwaysTime) text += " " + ReferenceTime(static_cast<int32_t>(ms));
    return text;
}

TEST(DateText, TheReferenceCalendarHoldsKnownDays) {
    std::string text;
    const struct {
        int64_t day;
        const char* text;
    } known[] = {
        {-693593, "1/1/0001"}, {-1, "12/29/1899"}, {0, "12/30/1899"},  {1, "12/31/1899"},  {2, "1/1/1900"},
        {60, "2/28/1900"},     {61, "3/1/1900"},   {36526, "1/1/2000"}, {36585, "2/29/2000"}, {45291, "12/31/2023"},
        {2958465, "12/31/9999"},
    };
    for (const auto& k : known) {
        ASSERT_TRUE(ReferenceDate(k.day, text)) << k.day;
        EXPECT_EQ(text, k.text) << k.day;
    }
    EXPECT_FALSE(ReferenceDate(-693594, text));
    EXPECT_FALSE(ReferenceDate(2958466, text));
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

// A day and a time of day written as they are, without the date-time number, give the text of
// the number they make: every day of the calendar (and beyond its ends) at a time drawn for it,
// and at midnight, the last millisecond and noon.
TEST(DateText, DayAndTimeAsTheNumberTheyMake) {
    std::mt19937_64 random(17);
    std::uniform_int_distribution<int32_t> anyMs(0, static_cast<int32_t>(kMsPerDay) - 1);
    const auto written = [](int64_t day, int32_t ms, bool alwaysTime) {
        char text[kValueTextRoom];
        const char* end = WriteDayAndTimeText(text, day, ms, alwaysTime);
        return end == nullptr ? std::string("(none)") : std::string(static_cast<const char*>(text), end);
    };
    for (int64_t day = kMinDay - 2; day <= kMaxDay + 2; ++day) {
        for (const int32_t ms : {anyMs(random), 0, 86399999, 43200000}) {
            const double x = CombineDateTime(day, ms);
            ASSERT_EQ(written(day, ms, false), Written(x, false)) << day << " " << ms;
            ASSERT_EQ(written(day, ms, true), Written(x, true)) << day << " " << ms;
        }
    }
}

}  // namespace
}  // namespace qz
