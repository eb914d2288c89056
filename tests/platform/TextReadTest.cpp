// Text read as numbers, Booleans and dates, and the built-ins' stricter grammars.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Convert.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"

namespace qz {
namespace {

std::string NameOf(const char* text) {
    std::string name = text;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
}

// Adapts NameOf to the name-generator form that INSTANTIATE_TEST_SUITE_P expects, for any case
// struct with a name field.
template <typename T>
std::string CaseName(const ::testing::TestParamInfo<T>& info) {
    return NameOf(info.param.name);
}

// ---- Numbers ----

struct NumberCase {
    const char* name;
    const char* text;
    std::optional<double> value;  // empty: does not read
};

class NumberReading : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberReading, ReadsTheLocaleNumberForm) {
    const NumberCase& c = GetParam();
    // Preset to an odd value so that a failed read can be shown to leave the output untouched. The
    // signbit check is needed because EXPECT_EQ treats -0.0 and 0.0 as equal.
    double out = -12345.678;
    const bool ok = TextToDouble(c.text, out);
    ASSERT_EQ(ok, c.value.has_value()) << c.text;
    if (ok) {
        EXPECT_EQ(out, *c.value) << c.text;
        EXPECT_EQ(std::signbit(out), std::signbit(*c.value)) << c.text;
    } else {
        EXPECT_EQ(out, -12345.678) << "output changed on failure";
    }
}

// A comma is taken as a thousands separator only between digits of the integer part, in any
// grouping, so "1,2,3" reads as 123. Leading, trailing and doubled commas, a comma before the
// point and a comma in the fraction all fail. Underflow gives a zero with the text's sign, while
// overflow fails.
const NumberCase kNumberCases[] = {
    {"Integer", "42", 42.0},
    {"TrailingPoint", "5.", 5.0},
    {"LeadingPoint", ".5", 0.5},
    {"Thousands", "1,234.5", 1234.5},
    {"OddGrouping", "1,2,3", 123.0},
    {"ManyGroups", "-1,234,567.25", -1234567.25},
    {"PlusSign", "+7", 7.0},
    {"BlanksAround", " \t-12.5e2\r\n ", -1250.0},
    {"ExponentPlus", "1E+3", 1000.0},
    {"ExponentMinus", "1e-3", 0.001},
    {"ExponentLeadingZeros", "1e0003", 1000.0},
    {"PointBeforeExponent", "2.e2", 200.0},
    {"NegativeZero", "-0", -0.0},
    {"ManyDigitsRoundCorrectly", "0.1000000000000000055511151231257827", 0.1},
    {"LongInteger", "123456789012345678901234567890", 1.2345678901234568e29},
    {"Underflow", "1e-400", 0.0},
    {"NegativeUnderflow", "-1e-400", -0.0},
    {"LargestDouble", "1.7976931348623157e308", 1.7976931348623157e308},
    {"ZeroWithHugeExponent", "0e999999999999", 0.0},
    {"HugeNegativeExponent", "1e-99999999999999", 0.0},
    {"SmallMantissaLargeExponent", "0.000001e310", 1e304},
    {"Overflow", "1e400", std::nullopt},
    {"HugeExponent", "1e99999999999999", std::nullopt},
    {"ExponentWithoutDigits", "1e", std::nullopt},
    {"ExponentSignWithoutDigits", "1e+", std::nullopt},
    {"PointAlone", ".", std::nullopt},
    {"CurrencySign", "$5", std::nullopt},
    {"InnerBlank", "5 5", std::nullopt},
    {"Empty", "", std::nullopt},
    {"BlanksOnly", "   ", std::nullopt},
    {"SignAlone", "-", std::nullopt},
    {"TrailingSeparator", "1,", std::nullopt},
    {"LeadingSeparator", ",1", std::nullopt},
    {"DoubleSeparator", "1,,2", std::nullopt},
    {"SeparatorBeforePoint", "1,.5", std::nullopt},
    {"SeparatorInFraction", "1.2,3", std::nullopt},
    {"TwoPoints", "1.2.3", std::nullopt},
    {"ExponentAlone", "e5", std::nullopt},
    {"Hex", "0x10", std::nullopt},
    {"Infinity", "inf", std::nullopt},
    {"NotANumber", "nan", std::nullopt},
    {"FractionalExponent", "1e2.5", std::nullopt},
    {"DoubleSign", "--1", std::nullopt},
    {"Letters", "12a", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Texts, NumberReading, ::testing::ValuesIn(kNumberCases),
                         CaseName<NumberCase>);

TEST(NumberReading, StrictFormHasNoThousandsSeparators) {
    double out = 0;
    // The strict form still trims blanks and takes a leading point with an exponent, here -0.5e1 =
    // -5. It rejects any comma and an exponent without digits.
    EXPECT_TRUE(StrToFloatStrict(" 1234.5 ", out));
    EXPECT_EQ(out, 1234.5);
    EXPECT_TRUE(StrToFloatStrict("-.5e1", out));
    EXPECT_EQ(out, -5.0);
    EXPECT_FALSE(StrToFloatStrict("1,234.5", out));
    EXPECT_FALSE(StrToFloatStrict("1,2,3", out));
    EXPECT_FALSE(StrToFloatStrict("1e", out));
}

TEST(NumberReading, BlanksAreCodesOneToThirtyTwo) {
    double out = 0;
    // Any byte from 0x01 to 0x20 counts as a blank and is trimmed. A NUL byte, whether inside the
    // text or before it, makes the read fail, and so does 0xA0. The integer and Boolean readers
    // are checked for the same blank rule.
    EXPECT_TRUE(TextToDouble("\x01\x1F 5 \x01", out));
    EXPECT_EQ(out, 5.0);
    EXPECT_FALSE(TextToDouble(std::string_view("5\0", 2), out));
    EXPECT_FALSE(TextToDouble(std::string_view("\0" "5", 2), out));
    EXPECT_FALSE(TextToDouble("\xA0" "5", out));
    int32_t i = 0;
    EXPECT_TRUE(StrToIntStrict("\x01\t 5", i));
    EXPECT_FALSE(StrToIntStrict(std::string_view("\0" "5", 2), i));
    bool b = false;
    EXPECT_FALSE(TextToBoolean(std::string_view("True\0", 5), b));
}

TEST(NumberReading, LongTextReadsLikeShortOne) {
    // The mantissa is 1 followed by 250 zeros, so 1e250, plus 0.5 with 200 more fraction zeros.
    // Times 1e-240 this is 1e10 + 5e-241, which rounds to exactly 1e10. Long inputs must not lose
    // digits or overflow partway.
    const std::string text = std::string(300, ' ') + "1" + std::string(250, '0') + ".5" +
                             std::string(200, '0') + "e-240";
    double out = 0;
    ASSERT_TRUE(TextToDouble(text, out));
    EXPECT_EQ(out, 1e10);
}

// ---- Integers (rounded, ties to even) ----

struct IntegerCase {
    const char* name;
    const char* text;
    std::optional<int32_t> value;
};

class IntegerReading : public ::testing::TestWithParam<IntegerCase> {};

// TextToInteger reads the text as a number first and then rounds it to the nearest integer, taking
// the even neighbour on an exact half, and fails when the result does not fit in 32 bits. The
// value 77 is a sentinel for the failure check.
TEST_P(IntegerReading, RoundsTiesToEven) {
    const IntegerCase& c = GetParam();
    int32_t out = 77;
    const bool ok = TextToInteger(c.text, out);
    ASSERT_EQ(ok, c.value.has_value()) << c.text;
    if (ok) {
        EXPECT_EQ(out, *c.value);
    } else {
        EXPECT_EQ(out, 77);
    }
}

// -2147483648.5 rounds to the even -2147483648, which fits, but 2147483647.5 rounds to 2147483648,
// which does not, so it fails. Values more than half a unit inside the range, such as
// 2147483647.4, round normally.
const IntegerCase kIntegerCases[] = {
    {"Plain", "42", 42},
    {"TieDownToEven", "2.5", 2},
    {"TieUpToEven", "3.5", 4},
    {"NegativeTie", "-2.5", -2},
    {"NegativeTieAway", "-3.5", -4},
    {"AboveTie", "2.51", 3},
    {"Thousands", "1,000", 1000},
    {"Exponent", "1e3", 1000},
    {"Largest", "2147483647", 2147483647},
    {"Smallest", "-2147483648", -2147483647 - 1},
    {"SmallestByTieToEven", "-2147483648.5", -2147483647 - 1},
    {"LargestRoundedDown", "2147483647.4", 2147483647},
    {"TieAboveLargest", "2147483647.5", std::nullopt},
    {"AboveLargest", "2147483648", std::nullopt},
    {"BelowSmallest", "-2147483649", std::nullopt},
    {"NotANumber", "abc", std::nullopt},
    {"Empty", "", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Texts, IntegerReading, ::testing::ValuesIn(kIntegerCases),
                         CaseName<IntegerCase>);

// ---- Booleans ----

struct BooleanCase {
    const char* name;
    const char* text;
    std::optional<bool> value;
};

class BooleanReading : public ::testing::TestWithParam<BooleanCase> {};

// Accepts True or False in any letter case, with blanks trimmed, or any text the number reader
// accepts, with non-zero meaning true. So "-0.5" and "1,000" are true, while "0.000" is false.
TEST_P(BooleanReading, WordsOrNumbers) {
    const BooleanCase& c = GetParam();
    bool out = false;
    const bool ok = TextToBoolean(c.text, out);
    ASSERT_EQ(ok, c.value.has_value()) << c.text;
    if (ok) {
        EXPECT_EQ(out, *c.value) << c.text;
    }
}

const BooleanCase kBooleanCases[] = {
    {"True", "True", true},
    {"LowerTrue", "true", true},
    {"UpperTrue", "TRUE", true},
    {"MixedFalse", " fAlSe ", false},
    {"Zero", "0", false},
    {"ZeroFraction", "0.000", false},
    {"One", "1", true},
    {"NegativeFraction", "-0.5", true},
    {"Grouped", "1,000", true},
    {"Yes", "yes", std::nullopt},
    {"Partial", "Tru", std::nullopt},
    {"Longer", "Truee", std::nullopt},
    {"Empty", "", std::nullopt},
    {"InnerBlank", "Tr ue", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Texts, BooleanReading, ::testing::ValuesIn(kBooleanCases),
                         CaseName<BooleanCase>);

// ---- Dates ----

constexpr double kMs = 1.0 / 86400000.0;
// Converts a clock time to a fraction of a day, counting milliseconds: Clock(12, 0, 0) is 43200000
// ms / 86400000 = 0.5.
double Clock(int h, int m, int s, int ms = 0) {
    return (((h * 60.0 + m) * 60.0 + s) * 1000.0 + ms) * kMs;
}

struct DateCase {
    const char* name;
    const char* text;
    std::optional<double> value;
};

class DateReading : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateReading, ReadsDateAndTimeForms) {
    const DateCase& c = GetParam();
    double out = 999.0;
    // A date is a whole day count and a time adds a fraction of a day. The value 999.0 is a
    // sentinel, so a failed read can be shown to leave the output unchanged.
    const bool ok = TextToDateTime(c.text, out);
    ASSERT_EQ(ok, c.value.has_value()) << c.text;
    if (ok) {
        EXPECT_DOUBLE_EQ(out, *c.value) << c.text;
    } else {
        EXPECT_EQ(out, 999.0);
    }
}

// Day counts step by calendar days: 12/31/2023 is 45291, so 1/5/2024 is 45291 + 5 and 2/29/2024 is
// 45292 + 31 + 28 = 45351. Before day 0 the time fraction is subtracted, so 2:30 PM on -18095
// gives -18095.604166…
const DateCase kDateCases[] = {
    {"ShortDate", "12/31/2023", 45291.0},
    {"NoLeadingZeros", "1/5/2024", 45296.0},
    {"LeadingZeros", "01/05/2024", 45296.0},
    {"BlanksAround", "  12/31/2023\t", 45291.0},
    {"FourDigitSmallYear", "3/1/0050", -675637.0},
    {"LeapDay", "2/29/2024", 45351.0},
    {"DateAndTime", "12/31/2023 13:05:09", 45291.0 + Clock(13, 5, 9)},
    {"DateAndTimePm", "12/31/2023 1:05:09 PM", 45291.0 + Clock(13, 5, 9)},
    {"DateAndShortTimeLowerPm", "12/31/2023 1:05 pm", 45291.0 + Clock(13, 5, 0)},
    {"DateAndMilliseconds", "12/31/2023 1:05:09.250 AM", 45291.0 + Clock(1, 5, 9, 250)},
    {"ShortMilliseconds", "12/31/2023 1:05:09.5", 45291.0 + Clock(1, 5, 9, 500)},
    {"TimeAlone", "13:05", Clock(13, 5, 0)},
    {"MidnightAm", "12:15 AM", Clock(0, 15, 0)},
    {"NoonPm", "12:15 PM", Clock(12, 15, 0)},
    {"TimeAloneWithSeconds", "23:59:59", Clock(23, 59, 59)},
    {"Iso", "2023-12-31", 45291.0},
    {"IsoWithTime", "2023-12-31 13:05:09", 45291.0 + Clock(13, 5, 9)},
    {"IsoWithShortTime", "2023-12-31 13:05", 45291.0 + Clock(13, 5, 0)},
    {"Before1899WithTime", "6/15/1850 2:30 PM", -18095.0 - Clock(14, 30, 0)},
    {"ImpossibleDay", "2/29/2023", std::nullopt},
    {"MonthThirteen", "13/1/2023", std::nullopt},
    {"MissingYear", "12/31", std::nullopt},
    {"ThreeDigitYear", "12/31/202", std::nullopt},
    {"OneDigitYear", "12/31/2", std::nullopt},
    {"FiveDigitYear", "12/31/20233", std::nullopt},
    {"YearZero", "1/1/0000", std::nullopt},
    {"TwoSpacesBeforeTime", "1/5/2024  1:05", std::nullopt},
    {"HourTwentyFour", "24:00", std::nullopt},
    {"MinuteSixty", "10:60", std::nullopt},
    {"PmOnTwentyFourHourClock", "13:05 PM", std::nullopt},
    {"ZeroHourAm", "0:30 AM", std::nullopt},
    {"IsoTimeTakesNoPm", "2023-12-31 1:05 PM", std::nullopt},
    {"IsoImpossibleDay", "2023-02-30", std::nullopt},
    {"TrailingText", "12/31/2023x", std::nullopt},
    {"Number", "45291", std::nullopt},
    {"Empty", "", std::nullopt},
    {"HourAlone", "13", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Texts, DateReading, ::testing::ValuesIn(kDateCases),
                         CaseName<DateCase>);

TEST(DateReading, TwoDigitYearUsesTheCurrentCentury) {
    double out = 0;
    ASSERT_TRUE(TextToDateTime("12/31/23", out));
    // The expected value is built by the same expansion from today's year, so this checks that
    // two-digit years go through ExpandTwoDigitYear, not which century results.
    EXPECT_EQ(out, EncodeDate(ExpandTwoDigitYear(23, CurrentYear()), 12, 31));
    ASSERT_TRUE(StrToDateOnly("1/2/99", out));
    EXPECT_EQ(out, EncodeDate(ExpandTwoDigitYear(99, CurrentYear()), 1, 2));
}

TEST(DateReading, DateOnlyFormTakesNoTime) {
    double out = 0;
    // StrToDateOnly takes both the slash form and the ISO form with blanks around them. It fails
    // on any time part, on a time alone, and on an impossible day.
    EXPECT_TRUE(StrToDateOnly("12/31/2023", out));
    EXPECT_EQ(out, 45291.0);
    EXPECT_TRUE(StrToDateOnly(" 2023-12-31 ", out));
    EXPECT_EQ(out, 45291.0);
    EXPECT_FALSE(StrToDateOnly("12/31/2023 1:00", out));
    EXPECT_FALSE(StrToDateOnly("13:05", out));
    EXPECT_FALSE(StrToDateOnly("2/30/2024", out));
}

// ---- STRTOINT form ----

struct StrToIntCase {
    const char* name;
    const char* text;
    std::optional<int32_t> value;
};

class StrictIntegerReading : public ::testing::TestWithParam<StrToIntCase> {};

TEST_P(StrictIntegerReading, ReadsDecimalOrHex) {
    const StrToIntCase& c = GetParam();
    // StrToIntStrict and StrToInt must agree on every case. Where the strict form fails, StrToInt
    // throws EConvertError quoting the text, and the output keeps its sentinel 55.
    int32_t out = 55;
    const bool ok = StrToIntStrict(c.text, out);
    ASSERT_EQ(ok, c.value.has_value()) << c.text;
    if (ok) {
        EXPECT_EQ(out, *c.value);
        EXPECT_EQ(StrToInt(c.text), *c.value);
    } else {
        EXPECT_EQ(out, 55);
        try {
            StrToInt(c.text);
            ADD_FAILURE() << "read " << c.text;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), std::string("'") + c.text + "' is not a valid integer value");
        }
    }
}

// Allows leading blanks but no trailing ones, any number of leading zeros, and '$' hex of up to 32
// bits, read as a bit pattern so $FFFFFFFF is -1 and $80000000 is the smallest value. A sign
// before '$', a C-style 0x prefix, a fraction and a comma all fail.
const StrToIntCase kStrToIntCases[] = {
    {"Plain", "42", 42},
    {"LeadingBlanks", "  \t42", 42},
    {"Plus", "+5", 5},
    {"Minus", "-17", -17},
    {"MinusZero", "-0", 0},
    {"LeadingZeros", "00000000000000000000042", 42},
    {"Largest", "2147483647", 2147483647},
    {"Smallest", "-2147483648", -2147483647 - 1},
    {"HexUpper", "$1F", 31},
    {"HexLower", "$ff", 255},
    {"HexComma", "$2C", 44},
    {"HexAllOnes", "$FFFFFFFF", -1},
    {"HexSignBit", "$80000000", -2147483647 - 1},
    {"HexLeadingZeros", "$000000001F", 31},
    {"AboveLargest", "2147483648", std::nullopt},
    {"BelowSmallest", "-2147483649", std::nullopt},
    {"HexTooWide", "$100000000", std::nullopt},
    {"TrailingLetter", "12a", std::nullopt},
    {"TrailingBlank", "42 ", std::nullopt},
    {"Empty", "", std::nullopt},
    {"BlanksOnly", "   ", std::nullopt},
    {"SignAlone", "-", std::nullopt},
    {"DollarAlone", "$", std::nullopt},
    {"SignedHex", "-$10", std::nullopt},
    {"CPrefix", "0x10", std::nullopt},
    {"Fraction", "1.0", std::nullopt},
    {"Thousands", "1,000", std::nullopt},
    {"BadHexDigit", "$1G", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Texts, StrictIntegerReading, ::testing::ValuesIn(kStrToIntCases),
                         CaseName<StrToIntCase>);

}  // namespace
}  // namespace qz
