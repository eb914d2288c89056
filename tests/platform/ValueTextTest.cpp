// Values as text: currency, dates, and the standard variant conversion of every type.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/Convert.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "platform/Variant.h"

namespace qz {
namespace {

// Builds a gtest parameter name by replacing every byte that is not an ASCII letter or digit with
// an underscore.
std::string NameOf(const char* text) {
    std::string name = text;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
}

// ---- Currency ----

struct CurrencyCase {
    const char* name;
    // The amount in ten-thousandths, so 12345 stands for 1.2345.
    int64_t units;
    const char* text;
};

class CurrencyText : public ::testing::TestWithParam<CurrencyCase> {};

// Appending to an empty string and converting a currency variant must give the same text.
TEST_P(CurrencyText, IsExactDecimal) {
    std::string out;
    AppendCurrencyText(out, GetParam().units);
    EXPECT_EQ(out, GetParam().text);
    EXPECT_EQ(VarToText(Variant::Currency(GetParam().units)), GetParam().text);
}

// Trailing zeros of the fraction are dropped, and a whole amount has no decimal point, so 120000
// prints "12" and 10 prints "0.001". The int64 extremes give 15 integer digits and 4 fraction
// digits. The Smallest row covers the one value whose magnitude exceeds the int64 maximum.
// NegativeWhole multiplies as long long so the product does not overflow int.
const CurrencyCase kCurrencyCases[] = {
    {"Zero", 0, "0"},
    {"FourDecimals", 12345, "1.2345"},
    {"Whole", 120000, "12"},
    {"One", 10000, "1"},
    {"NegativeHalf", -5000, "-0.5"},
    {"SmallestUnit", 1, "0.0001"},
    {"NegativeSmallestUnit", -1, "-0.0001"},
    {"Thousandth", 10, "0.001"},
    {"InnerZeros", 10203, "1.0203"},
    {"Largest", std::numeric_limits<int64_t>::max(), "922337203685477.5807"},
    {"Smallest", std::numeric_limits<int64_t>::min(), "-922337203685477.5808"},
    {"NegativeWhole", -2147483648LL * 10000, "-2147483648"},
};

INSTANTIATE_TEST_SUITE_P(Amounts, CurrencyText, ::testing::ValuesIn(kCurrencyCases),
                         [](const auto& info) { return NameOf(info.param.name); });

// ---- Date-time texts ----

constexpr double kMs = 1.0 / 86400000.0;
// Gives a fraction of a day. The clock time becomes milliseconds since midnight, then is scaled by
// kMs; for example Clock(12, 0, 0) is 43200000 ms, which is 0.5.
double Clock(int h, int m, int s, int ms = 0) {
    return (((h * 60.0 + m) * 60.0 + s) * 1000.0 + ms) * kMs;
}

struct DateCase {
    const char* name;
    double value;
    const char* text;  // nullptr: no text
};

class DateText : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateText, UsesDayAndTimeSplit) {
    const DateCase& c = GetParam();
    std::string out = "x";
    // A value with no text must make both the direct append and the variant append return false
    // and leave the earlier text untouched.
    if (c.text == nullptr) {
        EXPECT_FALSE(AppendDateTimeText(out, c.value));
        EXPECT_EQ(out, "x");
        std::string viaVariant = "y";
        EXPECT_FALSE(AppendVarText(viaVariant, Variant::Date(c.value)));
        EXPECT_EQ(viaVariant, "y");
    } else {
        EXPECT_TRUE(AppendDateTimeText(out, c.value));
        EXPECT_EQ(out, std::string("x") + c.text);
        EXPECT_EQ(VarToText(Variant::Date(c.value)), c.text);
    }
}

// Day 0 is 12/30/1899, so day 1 is 12/31/1899 and day 2 is 1/1/1900. The whole part picks the date
// and the fraction the time of day. The date is omitted on day 0 and the time when the fraction is
// zero. For negative values the fraction's magnitude is the time, so −1.25 is 12/29/1899 6 AM. The
// time rounds to whole milliseconds, half away, then shows whole seconds; a carry can reach the
// next day. Days −693593 to 2958465 (1/1/0001 to 12/31/9999) convert; beyond them, and NaN or
// infinity, fail.
const DateCase kDateCases[] = {
    {"DateAlone", 45291.0, "12/31/2023"},
    {"DateAndAfternoon", 45291.0 + Clock(13, 5, 9), "12/31/2023 1:05:09 PM"},
    {"DateAndMorning", 45296.0 + Clock(9, 30, 0), "1/5/2024 9:30:00 AM"},
    {"DateAndNoon", 45291.0 + Clock(12, 0, 0), "12/31/2023 12:00:00 PM"},
    {"DateAndMinuteAfterMidnight", 45291.0 + Clock(0, 1, 0), "12/31/2023 12:01:00 AM"},
    {"ZeroIsMidnight", 0.0, "12:00:00 AM"},
    {"TimeAloneOnDayZero", Clock(13, 5, 9), "1:05:09 PM"},
    {"MillisecondsNotShown", Clock(13, 5, 9, 999), "1:05:09 PM"},
    {"HalfMillisecondRoundsAway", Clock(13, 5, 9, 999) + 0.5 * kMs, "1:05:10 PM"},
    {"NoonOnDayZero", 0.5, "12:00:00 PM"},
    {"LastMillisecondOnDayZeroRoundsToNextDay", 86399999.5 / 86400000.0, "12/31/1899"},
    {"AlmostMidnightRoundsToNextDay", 45291.0 + 86399999.5 / 86400000.0, "1/1/2024"},
    {"DayOne", 1.0, "12/31/1899"},
    {"FirstOfJanuary1900", 2.0, "1/1/1900"},
    {"DayBeforeEpoch", -1.0, "12/29/1899"},
    {"DayBeforeEpochWithTime", -1.25, "12/29/1899 6:00:00 AM"},
    {"NegativeFractionIsTimeAlone", -0.25, "6:00:00 AM"},
    {"NegativeDayRoundsAwayFromZero", -1.0 - 86399999.5 / 86400000.0, "12/28/1899"},
    {"Before1899KeepsDayAndTimeApart", -18095.0 - Clock(14, 30, 0), "6/15/1850 2:30:00 PM"},
    {"YearFiftyPadded", -675637.0, "3/1/0050"},
    {"FirstDay", -693593.0, "1/1/0001"},
    {"LastDay", 2958465.0, "12/31/9999"},
    {"LastSecond", 2958465.0 + Clock(23, 59, 59), "12/31/9999 11:59:59 PM"},
    {"Year10000", 2958466.0, nullptr},
    {"LastDayRoundingIntoYear10000", 2958465.0 + 86399999.9 / 86400000.0, nullptr},
    {"BeforeYearOne", -693594.0, nullptr},
    {"FarOut", 1e300, nullptr},
    {"NaN", std::numeric_limits<double>::quiet_NaN(), nullptr},
    {"Infinity", std::numeric_limits<double>::infinity(), nullptr},
    {"NegativeInfinity", -std::numeric_limits<double>::infinity(), nullptr},
};

INSTANTIATE_TEST_SUITE_P(Values, DateText, ::testing::ValuesIn(kDateCases),
                         [](const auto& info) { return NameOf(info.param.name); });

TEST(DatePieces, ShortDateAndLongTime) {
    std::string out;
    EXPECT_TRUE(AppendShortDate(out, 45296));
    EXPECT_EQ(out, "1/5/2024");
    out.clear();
    // A day number outside kMinDay..kMaxDay returns false and appends nothing, as the empty check
    // after both calls shows.
    EXPECT_FALSE(AppendShortDate(out, kMaxDay + 1));
    EXPECT_FALSE(AppendShortDate(out, kMinDay - 1));
    EXPECT_EQ(out, "");
    // Takes milliseconds since midnight and writes a 12-hour clock. Hour 0 shows as 12 AM and hour
    // 12 as 12 PM, the hour is not padded, and minutes and seconds take two digits.
    AppendLongTime(out, 0);
    EXPECT_EQ(out, "12:00:00 AM");
    out.clear();
    AppendLongTime(out, 86399999);
    EXPECT_EQ(out, "11:59:59 PM");
    out.clear();
    // 43200000 + 3540000 + 1000 = 46741000 ms, which is 12:59:01 in the afternoon.
    AppendLongTime(out, 12 * 3600000 + 59 * 60000 + 1000);
    EXPECT_EQ(out, "12:59:01 PM");
    out.clear();
    AppendLongTime(out, 1 * 3600000 + 5 * 60000 + 9000);
    EXPECT_EQ(out, "1:05:09 AM");
}

// ---- The standard conversion of every type ----

struct VarCase {
    const char* name;
    Variant value;
    const char* text;  // nullptr: the conversion fails
};

class VariantText : public ::testing::TestWithParam<VarCase> {};

TEST_P(VariantText, ConvertsOrFails) {
    const VarCase& c = GetParam();
    std::string out = "before|";
    if (c.text == nullptr) {
        // On failure the appending form returns false without writing. The throwing form must
        // raise EVariantError with the fixed message, and ADD_FAILURE is reached only if no
        // exception comes.
        EXPECT_FALSE(AppendVarText(out, c.value));
        EXPECT_EQ(out, "before|");
        try {
            VarToText(c.value);
            ADD_FAILURE() << "a text for " << DebugString(c.value);
        } catch (const EVariantError& e) {
            EXPECT_STREQ(e.what(), "Invalid variant type conversion");
        }
    } else {
        EXPECT_TRUE(AppendVarText(out, c.value));
        EXPECT_EQ(out, std::string("before|") + c.text);
        EXPECT_EQ(VarToText(c.value), c.text);
    }
}

// Empty converts to empty text while Null fails. A single shows at most seven significant digits,
// 1/3 becoming 0.3333333. The double 0.1 + 0.2 prints as 0.3, not its full binary value, and small
// values use the "1E-6" exponent form. NaN, infinity and an out-of-range date fail. Wide text
// passes through the code page, so the CJK character becomes '?'.
const VarCase kVarCases[] = {
    {"Empty", Variant(), ""},
    {"Null", Variant::Null(), nullptr},
    {"Smallint", Variant::Smallint(-32768), "-32768"},
    {"Integer", Variant::Integer(-2147483647 - 1), "-2147483648"},
    {"Byte", Variant::Byte(255), "255"},
    {"Int64", Variant::Int64(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
    {"Int64Max", Variant::Int64(std::numeric_limits<int64_t>::max()), "9223372036854775807"},
    {"Single", Variant::Single(0.1f), "0.1"},
    {"SingleSevenDigits", Variant::Single(1.0f / 3.0f), "0.3333333"},
    {"Double", Variant::Double(0.1 + 0.2), "0.3"},
    {"DoubleExponent", Variant::Double(1e-6), "1E-6"},
    {"DoubleNaN", Variant::Double(std::numeric_limits<double>::quiet_NaN()), nullptr},
    {"SingleInfinity", Variant::Single(std::numeric_limits<float>::infinity()), nullptr},
    {"Currency", Variant::Currency(12345), "1.2345"},
    {"Date", Variant::Date(45291.0 + 0.5), "12/31/2023 12:00:00 PM"},
    {"DateOutOfRange", Variant::Date(3e6), nullptr},
    {"True", Variant::Boolean(true), "True"},
    {"False", Variant::Boolean(false), "False"},
    {"String", Variant::String("abc\xE9"), "abc\xE9"},
    {"EmptyString", Variant::String(""), ""},
    {"Wide", Variant::Wide(u"caf\u00E9 \u20AC \u4E2D"), "caf\xE9 \x80 ?"},
};

INSTANTIATE_TEST_SUITE_P(Types, VariantText, ::testing::ValuesIn(kVarCases),
                         [](const auto& info) { return NameOf(info.param.name); });

TEST(VariantText, AppendsWithoutDisturbingEarlierText) {
    std::string line = "a;";
    ASSERT_TRUE(AppendVarText(line, Variant::Integer(5)));
    line += ';';
    ASSERT_TRUE(AppendVarText(line, Variant::Double(2.5)));
    line += ';';
    // A failed append of Null leaves the line unchanged, so the next value follows directly after
    // the last ';'.
    ASSERT_FALSE(AppendVarText(line, Variant::Null()));
    // Day 0 with no fraction prints only the time, midnight.
    ASSERT_TRUE(AppendVarText(line, Variant::Date(0)));
    EXPECT_EQ(line, "a;5;2.5;12:00:00 AM");
}

// ---- Rounding ----

struct RoundCase {
    const char* name;
    double value;
    double rounded;
};

class RoundHalfEvenTable : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundHalfEvenTable, TiesGoToEven) {
    // Compares the doubles exactly, so a result off by one unit in the last place fails.
    EXPECT_EQ(RoundHalfEven(GetParam().value), GetParam().rounded);
}

// Ties go to the even neighbour for both signs. The neighbouring doubles of 2.5 show that only an
// exact tie counts as one. 4503599627370497 is 2^52 + 1; every double from 2^52 up is whole, so it
// comes back unchanged. 4503599627370495.5 is a tie just below 2^52 and goes to the even 2^52.
// 2147483646.5 is a tie next to the 32-bit integer limit.
const RoundCase kRoundCases[] = {
    {"TwoAndHalf", 2.5, 2.0},
    {"ThreeAndHalf", 3.5, 4.0},
    {"MinusTwoAndHalf", -2.5, -2.0},
    {"MinusThreeAndHalf", -3.5, -4.0},
    {"Half", 0.5, 0.0},
    {"OneAndHalf", 1.5, 2.0},
    {"BelowTie", 2.4999999999999996, 2.0},
    {"AboveTie", 2.5000000000000004, 3.0},
    {"MinusBelowTie", -0.4, 0.0},
    {"Whole", 7.0, 7.0},
    {"Large", 1e300, 1e300},
    {"LargeOdd", 4503599627370497.0, 4503599627370497.0},
    {"HalfAtBinaryLimit", 4503599627370495.5, 4503599627370496.0},
    {"Int32Tie", 2147483646.5, 2147483646.0},
};

INSTANTIATE_TEST_SUITE_P(Values, RoundHalfEvenTable, ::testing::ValuesIn(kRoundCases),
                         [](const auto& info) { return NameOf(info.param.name); });

}  // namespace
}  // namespace qz
