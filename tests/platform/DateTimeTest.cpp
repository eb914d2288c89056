// The calendar behind date values: encoding, decoding, the day/time split, two-digit years.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <string>

#include "platform/DateTime.h"
#include "platform/Errors.h"

namespace qz {
namespace {

// Turns a case name into a test parameter name by replacing every byte that is not a letter or
// digit with '_', since parameter names may hold only letters, digits and underscores.
std::string NameOf(const char* text) {
    std::string name = text;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
}

TEST(Calendar, KnownDays) {
    // Day numbers count from 30 December 1899 as day 0. For example, 1 January 1900 is day 2, and
    // 1 March 1900 is day 2 + 31 + 28 = 61, because 1900 is not a leap year.
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1899, 12, 29), -1.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(1900, 3, 1), 61.0);
    EXPECT_EQ(EncodeDate(2023, 12, 31), 45291.0);
    EXPECT_EQ(EncodeDate(2024, 2, 29), 45351.0);
    EXPECT_EQ(EncodeDate(1850, 6, 15), -18095.0);
    EXPECT_EQ(EncodeDate(50, 3, 1), -675637.0);
    EXPECT_EQ(EncodeDate(1, 1, 1), static_cast<double>(kMinDay));
    EXPECT_EQ(EncodeDate(9999, 12, 31), static_cast<double>(kMaxDay));
}

TEST(Calendar, LeapYears) {
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_TRUE(IsLeapYear(4));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_FALSE(IsLeapYear(2023));
    EXPECT_FALSE(IsLeapYear(2100));
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2023, 4), 30);
    EXPECT_EQ(DaysInMonth(2023, 12), 31);
    // A month outside 1..12 gives 0 rather than an error.
    EXPECT_EQ(DaysInMonth(2023, 13), 0);
}

struct BadDate {
    const char* name;
    int year, month, day;
};

class ImpossibleDates : public ::testing::TestWithParam<BadDate> {};

TEST_P(ImpossibleDates, AreRefused) {
    const BadDate& d = GetParam();
    // The output starts at 123.0 so the test can check that a refused date leaves it untouched.
    // EncodeDate must instead throw EConvertError with exactly this message.
    double out = 123.0;
    EXPECT_FALSE(TryEncodeDate(d.year, d.month, d.day, out));
    EXPECT_EQ(out, 123.0);
    try {
        EncodeDate(d.year, d.month, d.day);
        ADD_FAILURE() << "encoded";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Invalid argument to date encode");
    }
}

// Each field is tried one past its lower and upper bound, along with the leap rule: 2023 is not
// divisible by 4, and 1900 is divisible by 100 but not by 400.
const BadDate kBadDates[] = {
    {"NotALeapYear", 2023, 2, 29},
    {"CenturyNotLeap", 1900, 2, 29},
    {"ThirtyFirstOfApril", 2023, 4, 31},
    {"YearZero", 0, 1, 1},
    {"Year10000", 10000, 1, 1},
    {"NegativeYear", -5, 1, 1},
    {"MonthZero", 2024, 0, 1},
    {"MonthThirteen", 2024, 13, 1},
    {"DayZero", 2024, 1, 0},
    {"DayThirtyTwo", 2024, 1, 32},
};

INSTANTIATE_TEST_SUITE_P(Dates, ImpossibleDates, ::testing::ValuesIn(kBadDates),
                         [](const auto& info) { return NameOf(info.param.name); });

// Walks every day from 1 January 0001 to 31 December 9999 with a calendar kept by hand and
// checks decoding and encoding of each.
TEST(Calendar, EveryDayDecodesAndEncodes) {
    // The hand-kept date starts at 1/1/0001, which matches kMinDay, and moves forward one day
    // after each check. It ends at 1/1/10000 only if the loop covered exactly the days up to 31
    // December 9999.
    int year = 1, month = 1, day = 1;
    for (int64_t n = kMinDay; n <= kMaxDay; ++n) {
        int y = 0, m = 0, d = 0;
        ASSERT_TRUE(DecodeDay(n, y, m, d)) << n;
        ASSERT_EQ(y, year) << n;
        ASSERT_EQ(m, month) << n;
        ASSERT_EQ(d, day) << n;
        double encoded = 0;
        ASSERT_TRUE(TryEncodeDate(year, month, day, encoded));
        ASSERT_EQ(encoded, static_cast<double>(n));
        if (++day > DaysInMonth(year, month)) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
    EXPECT_EQ(year, 10000);
    int y = 0, m = 0, d = 0;
    // One day past either end must be refused.
    EXPECT_FALSE(DecodeDay(kMaxDay + 1, y, m, d));
    EXPECT_FALSE(DecodeDay(kMinDay - 1, y, m, d));
}

// The calendar date of a day number by the division forms of the days-to-civil conversion (days
// counted from 1 March of year 0, era, day of era, year of era): the way dates were computed
// before the multiplication forms of CivilFromDay, kept as the reference it must agree with.
void CivilByDivisions(int64_t day, int64_t& y, int& m, int& d) {
    // The offset 693899 counts days from 1 March of year 0 to 30 December 1899. At kMinDay, z is
    // 306, which is the 306 days from 1 March 0000 to 1 January 0001.
    const int64_t z = day + 693899;
    // An era is 400 years, or 146097 days. For negative z, subtracting 146096 makes the division
    // floor instead of truncating toward zero. Over kMinDay..kMaxDay, z is never below 306.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Subtracting the leap days of the 4-, 100- and 400-year cycles before dividing by 365 gives
    // the year of the era, 0..399.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // The month is counted from March as 0..11, using 153 days per five months (31+30+31+30+31).
    // Traced at kMinDay: doy 306 gives mp = 1532/153 = 10, d = 306 - 1532/5 + 1 = 1, and m = 1, so
    // the date is 1/1/0001.
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February count into the next year, because the counted year begins in March.
    y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

// CivilFromDay returns no success flag, so it is called only on days inside the calendar.
TEST(Calendar, EveryDayAgreesWithTheDivisionForms) {
    for (int64_t n = kMinDay; n <= kMaxDay; ++n) {
        int year = 0, month = 0, day = 0;
        CivilFromDay(n, year, month, day);
        int64_t y = 0;
        int m = 0, d = 0;
        CivilByDivisions(n, y, m, d);
        ASSERT_EQ(year, y) << n;
        ASSERT_EQ(month, m) << n;
        ASSERT_EQ(day, d) << n;
    }
}

TEST(Calendar, Times) {
    double out = 0;
    ASSERT_TRUE(TryEncodeTime(12, 0, 0, 0, out));
    // A time is a fraction of a day: 12:00 is 0.5, and the last millisecond is the double quotient
    // 86399999/86400000.
    EXPECT_EQ(out, 0.5);
    ASSERT_TRUE(TryEncodeTime(23, 59, 59, 999, out));
    EXPECT_EQ(out, 86399999.0 / 86400000.0);
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, out));
    EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, out));
    EXPECT_FALSE(TryEncodeTime(0, 0, 60, 0, out));
    EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, out));
    EXPECT_FALSE(TryEncodeTime(-1, 0, 0, 0, out));
    int h = 0, m = 0, s = 0, ms = 0;
    // DecodeTime takes milliseconds of the day, here 47109250.
    DecodeTime(13 * 3600000 + 5 * 60000 + 9 * 1000 + 250, h, m, s, ms);
    EXPECT_EQ(h, 13);
    EXPECT_EQ(m, 5);
    EXPECT_EQ(s, 9);
    EXPECT_EQ(ms, 250);
}

struct SplitCase {
    const char* name;
    double value;
    bool ok;
    int64_t day;
    int32_t ms;
};

class Split : public ::testing::TestWithParam<SplitCase> {};

// The day is truncated toward zero, and the milliseconds come from the absolute fraction rounded
// half away from zero. After a refusal, the output is not read.
TEST_P(Split, DayTruncatedTimeRounded) {
    const SplitCase& c = GetParam();
    DayAndTime out;
    ASSERT_EQ(SplitDateTime(c.value, out), c.ok);
    if (c.ok) {
        EXPECT_EQ(out.day, c.day);
        EXPECT_EQ(out.ms, c.ms);
    }
}

// As worked cases: -1.25 gives day -1 with 0.25 × 86400000 = 21600000 ms. -0.75 truncates to day 0
// with 64800000 ms. 1.5 ms rounds to 2. 86399999.5 ms rounds to a whole day, which moves the day
// one away from zero with 0 ms. A carry past kMaxDay is refused.
const SplitCase kSplitCases[] = {
    {"Zero", 0.0, true, 0, 0},
    {"NegativeZero", -0.0, true, 0, 0},
    {"Noon", 0.5, true, 0, 43200000},
    {"DateAndQuarter", 45291.25, true, 45291, 21600000},
    {"NegativeDayTimeAbsolute", -1.25, true, -1, 21600000},
    {"NegativeFraction", -0.75, true, 0, 64800000},
    {"HalfMillisecondAwayFromZero", 1.5 / 86400000.0, true, 0, 2},
    {"LastHalfMillisecondNextDay", 86399999.5 / 86400000.0, true, 1, 0},
    {"NegativeLastHalfMillisecond", -1.0 - 86399999.5 / 86400000.0, true, -2, 0},
    {"FirstDay", static_cast<double>(kMinDay), true, kMinDay, 0},
    {"LastDayEnd", kMaxDay + 86399999.0 / 86400000.0, true, kMaxDay, 86399999},
    {"PastLastDay", static_cast<double>(kMaxDay + 1), false, 0, 0},
    {"RoundingPastLastDay", kMaxDay + 86399999.9 / 86400000.0, false, 0, 0},
    {"BeforeFirstDay", static_cast<double>(kMinDay - 1), false, 0, 0},
    {"Huge", 1e19, false, 0, 0},
    {"HugeNegative", -1e19, false, 0, 0},
    {"NaN", std::numeric_limits<double>::quiet_NaN(), false, 0, 0},
    {"Infinity", std::numeric_limits<double>::infinity(), false, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Values, Split, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return NameOf(info.param.name); });

// Splitting what CombineDateTime builds must give back each day and time. For a negative day the
// time is subtracted, as the -18095 case shows, so the fraction always lies away from zero.
TEST(Split, CombineIsTheInverse) {
    const int64_t days[] = {kMinDay, -18095, -1, 0, 1, 45291, kMaxDay};
    const int32_t times[] = {0, 1, 999, 43200000, 52200000, 86399999};
    for (int64_t day : days) {
        for (int32_t ms : times) {
            DayAndTime out;
            ASSERT_TRUE(SplitDateTime(CombineDateTime(day, ms), out)) << day << " " << ms;
            EXPECT_EQ(out.day, day);
            EXPECT_EQ(out.ms, ms);
        }
    }
    EXPECT_EQ(CombineDateTime(-18095, 52200000), -18095.0 - 52200000.0 / 86400000.0);
    EXPECT_EQ(CombineDateTime(45291, 43200000), 45291.5);
}

// The expanded year falls within fifty years before and forty-nine after the current year. With
// 2025 that is 1975..2074, with 2051 it is 2001..2100, and with 2000 it is 1950..2049. Values of
// 100 and above are returned unchanged.
TEST(TwoDigitYears, WindowAroundTheCurrentYear) {
    EXPECT_EQ(ExpandTwoDigitYear(80, 2025), 1980);
    EXPECT_EQ(ExpandTwoDigitYear(75, 2025), 1975);
    EXPECT_EQ(ExpandTwoDigitYear(74, 2025), 2074);
    EXPECT_EQ(ExpandTwoDigitYear(5, 2025), 2005);
    EXPECT_EQ(ExpandTwoDigitYear(0, 2051), 2100);
    EXPECT_EQ(ExpandTwoDigitYear(1, 2051), 2001);
    EXPECT_EQ(ExpandTwoDigitYear(99, 2000), 1999);
    EXPECT_EQ(ExpandTwoDigitYear(50, 2000), 1950);
    EXPECT_EQ(ExpandTwoDigitYear(49, 2000), 2049);
    EXPECT_EQ(ExpandTwoDigitYear(2024, 2025), 2024);
    EXPECT_EQ(ExpandTwoDigitYear(100, 2025), 100);
}

// Now is bracketed by two whole-second clock readings taken in local time. The time of day is
// compared only when both readings fall on the same day. The 1.001 s slack covers the truncation
// of the after reading to whole seconds.
TEST(Clock, NowIsTodayOnTheLocalClock) {
    const time_t before = std::time(nullptr);
    const double now = Now();
    const time_t after = std::time(nullptr);
    std::tm a{}, b{};
    localtime_r(&before, &a);
    localtime_r(&after, &b);
    const double dayBefore = EncodeDate(a.tm_year + 1900, a.tm_mon + 1, a.tm_mday);
    const double dayAfter = EncodeDate(b.tm_year + 1900, b.tm_mon + 1, b.tm_mday);
    EXPECT_GE(std::trunc(now), dayBefore);
    EXPECT_LE(std::trunc(now), dayAfter);
    const double secondsBefore = a.tm_hour * 3600.0 + a.tm_min * 60.0 + a.tm_sec;
    const double secondsNow = (now - std::trunc(now)) * 86400.0;
    if (dayBefore == dayAfter) {
        EXPECT_GE(secondsNow, secondsBefore - 0.001);
        EXPECT_LE(secondsNow, b.tm_hour * 3600.0 + b.tm_min * 60.0 + b.tm_sec + 1.001);
    }
    EXPECT_EQ(CurrentYear(), b.tm_year + 1900);
}

}  // namespace
}  // namespace qz
