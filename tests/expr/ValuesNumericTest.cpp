// The numeric helpers: number text, the operand coercion of the arithmetic operators,
// powers and factorials.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ValuesTestSupport.h"
#include "expr/QziNumeric.h"

namespace qz::test {
namespace {

// ---- IsNumberText -------------------------------------------------------------------------

struct NumberTextRow {
    // name becomes the test suffix, so it must be unique within its instantiation. DateTextCases
    // reuses this row type, with expected meaning "reads as a date".
    const char* name;
    const char* text;
    bool expected;
};

class NumberTextCases : public ::testing::TestWithParam<NumberTextRow> {};

// On failure the text is printed between quotes, so leading or trailing blanks stay visible.
TEST_P(NumberTextCases, ReadsCompletelyOrNot) {
    EXPECT_EQ(IsNumberText(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

// IsNumberText must accept the whole text. Leading blanks are allowed ('  -1.5e+3'), but a
// trailing blank and a leading tab are not. Digits may be missing on either side of the point, or
// missing entirely ('.', 'E5', '-E5' all pass). A lone sign, a lone 'e' and an exponent marker
// without digits fail. A comma fails too; CleanNumberText is what removes commas.
INSTANTIATE_TEST_SUITE_P(Texts, NumberTextCases, ::testing::Values(
    NumberTextRow{"Digits", "12", true},
    NumberTextRow{"TrailingPoint", "1.", true},
    NumberTextRow{"LeadingPoint", ".5", true},
    NumberTextRow{"PointAlone", ".", true},
    NumberTextRow{"ExponentAlone", "E5", true},
    NumberTextRow{"SignAndExponent", "-E5", true},
    NumberTextRow{"SignAndPoint", "+.5", true},
    NumberTextRow{"LeadingSpacesSignExponent", "  -1.5e+3", true},
    NumberTextRow{"SmallExponentForm", "1.5E-7", true},
    NumberTextRow{"LetterEAlone", "e", false},
    NumberTextRow{"PlusAlone", "+", false},
    NumberTextRow{"MinusAlone", "-", false},
    NumberTextRow{"ExponentWithoutDigits", "1e", false},
    NumberTextRow{"ExponentSignWithoutDigits", "1e+", false},
    NumberTextRow{"TrailingSpace", "5 ", false},
    NumberTextRow{"EmptyText", "", false},
    NumberTextRow{"SpacesOnly", "   ", false},
    NumberTextRow{"LeadingTab", "\t5", false},
    NumberTextRow{"Comma", "1,5", false},
    NumberTextRow{"TwoPoints", "1.2.3", false},
    NumberTextRow{"TrailingLetter", "12a", false},
    NumberTextRow{"TwoSigns", "+-1", false}),
    [](const ::testing::TestParamInfo<NumberTextRow>& info) { return std::string(info.param.name); });

// ---- CleanNumberText ----------------------------------------------------------------------

struct CleanRow {
    const char* name;
    const char* text;
    const char* expected;
};

class CleanNumberTextCases : public ::testing::TestWithParam<CleanRow> {};

// The output must equal expected exactly, so any character that is not removed stays in place.
TEST_P(CleanNumberTextCases, RemovesSeparatorsAndOneCurrencySign) {
    EXPECT_EQ(CleanNumberText(GetParam().text), GetParam().expected);
}

// Every comma is removed, but only the first '$' wherever it stands: '5$$' keeps its second sign.
// Text without a number and empty text pass through unchanged.
INSTANTIATE_TEST_SUITE_P(Texts, CleanNumberTextCases, ::testing::Values(
    CleanRow{"Grouping", "1,234", "1234"},
    CleanRow{"EveryComma", "1,2,3", "123"},
    CleanRow{"CurrencySign", "$5", "5"},
    CleanRow{"SignAndGrouping", "$1,234.50", "1234.50"},
    CleanRow{"OnlyFirstSign", "5$$", "5$"},
    CleanRow{"NoNumber", "abc", "abc"},
    CleanRow{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<CleanRow>& info) { return std::string(info.param.name); });

// ---- IsDateText ---------------------------------------------------------------------------

class DateTextCases : public ::testing::TestWithParam<NumberTextRow> {};

// The same row layout as IsNumberText: the text and whether IsDateText must accept it, quoted on
// failure.
TEST_P(DateTextCases, NeedsSeparatorAndReading) {
    EXPECT_EQ(IsDateText(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

// A date text needs a date separator and must be readable. '45291' has no separator, 'a/b' has one
// but no date, and month and day alone ('1/2') are refused. The '-' form '2023-12-31' is refused
// here, although ToDate in the rules tests reads it.
INSTANTIATE_TEST_SUITE_P(Texts, DateTextCases, ::testing::Values(
    NumberTextRow{"ShortDate", "12/31/2023", true},
    NumberTextRow{"DateAndTime", "12/31/2023 1:05:09 PM", true},
    NumberTextRow{"TimeAlone", "13:30", true},
    NumberTextRow{"Midnight", "12:00:00 AM", true},
    NumberTextRow{"NoSeparator", "45291", false},
    NumberTextRow{"IsoDateHasNoLocaleSeparator", "2023-12-31", false},
    NumberTextRow{"MonthAndDayOnly", "1/2", false},
    NumberTextRow{"SeparatorButNoDate", "a/b", false},
    NumberTextRow{"Empty", "", false}),
    [](const ::testing::TestParamInfo<NumberTextRow>& info) { return std::string(info.param.name); });

// ---- NumericOperand -----------------------------------------------------------------------

struct OperandRow {
    // name is the test suffix, value the operand, and expected the Variant NumericOperand must
    // return or the fault it must raise.
    const char* name;
    Variant value;
    Outcome expected;
};

class NumericOperandCases : public ::testing::TestWithParam<OperandRow> {};

TEST_P(NumericOperandCases, Coerces) {
    // NumericOperand returns a Variant, so ExpectOutcome checks both the value and its type.
    ExpectOutcome(GetParam().expected, [&] { return NumericOperand(GetParam().value); }, GetParam().name);
}

// Numbers become their text: 1e-6 becomes '1E-6', and Int64 is written in plain digits. Text loses
// commas and a '$' as CleanNumberText does, and leading spaces are kept because IsNumberText
// allows them. Text that is not a number afterwards, Null, Empty and Boolean all give Integer 0.
// Dates stay Dates, except a day count that has no date text, which raises a Conversion fault.
INSTANTIATE_TEST_SUITE_P(Values, NumericOperandCases, ::testing::Values(
    OperandRow{"NullIsZero", N(), Is(I(0))},
    OperandRow{"EmptyIsZero", E(), Is(I(0))},
    OperandRow{"IntegerBecomesItsText", I(5), Is(T("5"))},
    OperandRow{"NegativeInteger", I(-5), Is(T("-5"))},
    OperandRow{"DoubleBecomesItsText", D(2.5), Is(T("2.5"))},
    OperandRow{"SmallDoubleInExponentForm", D(1e-6), Is(T("1E-6"))},
    OperandRow{"CurrencyBecomesItsText", Cur(1234.5), Is(T("1234.5"))},
    OperandRow{"Int64BecomesItsDigits", I64(12345678901234), Is(T("12345678901234"))},
    OperandRow{"GroupedTextIsCleaned", T("1,234"), Is(T("1234"))},
    OperandRow{"CurrencySignRemoved", T("$5"), Is(T("5"))},
    OperandRow{"LeadingSpacesKept", T(" 5"), Is(T(" 5"))},
    OperandRow{"TrailingSpaceIsNoNumber", T("5 "), Is(I(0))},
    OperandRow{"WordIsZero", T("abc"), Is(I(0))},
    OperandRow{"EmptyTextIsZero", T(""), Is(I(0))},
    OperandRow{"BooleanWordIsZero", B(true), Is(I(0))},
    OperandRow{"WideText", W(u"7"), Is(T("7"))},
    OperandRow{"DateStaysDate", Dt(45291), Is(Dt(45291))},
    OperandRow{"DateTimeStaysDate", Dt(45291.5), Is(Dt(45291.5))},
    OperandRow{"DayZeroStaysDate", Dt(0), Is(Dt(0))},
    OperandRow{"DateWithoutText", Dt(-700000), Fails(Fault::Conversion)}),
    [](const ::testing::TestParamInfo<OperandRow>& info) { return std::string(info.param.name); });

// ---- Power and IntPower -------------------------------------------------------------------

struct PowerRow {
    // fault is the fault Power must raise, or None; expected is the double result when there is no
    // fault.
    const char* name;
    double base;
    double exponent;
    Fault fault;
    double expected;
};

class PowerCases : public ::testing::TestWithParam<PowerRow> {};

// Power takes and returns plain doubles, so the whole result is compared through
// ExpectResult<double>.
TEST_P(PowerCases, Raises) {
    const PowerRow& row = GetParam();
    ExpectResult<double>(row.fault, row.expected, [&] { return Power(row.base, row.exponent); }, row.name);
}

// 0^0 is 1. A negative base with a fractional exponent is InvalidOp, and a zero base with a
// negative exponent is ZeroDivide. A result past the double range is Overflow, even when it would
// fit a wider type (1e300^2 = 1e600). A result below the smallest denormal (10^-400) gives 0
// without a fault. With int32-sized exponents, 2^-2147483648 underflows to 0 but 0.5^-2147483648
// overflows. For base -1 the parity of a huge whole exponent is kept: 3e9 gives 1 and 3000000001
// gives -1.
INSTANTIATE_TEST_SUITE_P(Values, PowerCases, ::testing::Values(
    PowerRow{"TwoToTen", 2, 10, Fault::None, 1024},
    PowerRow{"TwoToMinusOne", 2, -1, Fault::None, 0.5},
    PowerRow{"ZeroToZero", 0, 0, Fault::None, 1},
    PowerRow{"AnythingToZero", -7.5, 0, Fault::None, 1},
    PowerRow{"ZeroToPositive", 0, 5, Fault::None, 0},
    PowerRow{"ZeroToFraction", 0, 0.5, Fault::None, 0},
    PowerRow{"SquareRootOfTwo", 2, 0.5, Fault::None, 1.4142135623730951},
    PowerRow{"SquareRootOfFour", 4, 0.5, Fault::None, 2},
    PowerRow{"NegativeCubed", -2, 3, Fault::None, -8},
    PowerRow{"NegativeToMinusTwo", -2, -2, Fault::None, 0.25},
    PowerRow{"TenTo308", 10, 308, Fault::None, 1e308},
    PowerRow{"SmallestDenormal", 2, -1074, Fault::None, 4.9406564584124654e-324},
    PowerRow{"UnderflowIsZero", 10, -400, Fault::None, 0},
    PowerRow{"NegativeBaseFraction", -8, 1.0 / 3.0, Fault::InvalidOp, 0},
    PowerRow{"ZeroToMinusOne", 0, -1, Fault::ZeroDivide, 0},
    PowerRow{"ZeroToMinusFraction", 0, -0.5, Fault::ZeroDivide, 0},
    PowerRow{"BeyondDouble", 10, 309, Fault::Overflow, 0},
    PowerRow{"BeyondDoubleWithinExtended", 1e300, 2, Fault::Overflow, 0},
    PowerRow{"TwoTo1024", 2, 1024, Fault::Overflow, 0},
    PowerRow{"LargestIntegerExponent", 2, 2147483647, Fault::Overflow, 0},
    PowerRow{"SmallestIntegerExponent", 2, -2147483648.0, Fault::None, 0},
    PowerRow{"HalfToSmallestIntegerExponent", 0.5, -2147483648.0, Fault::Overflow, 0},
    PowerRow{"FractionBeyondDouble", 10, 400.5, Fault::Overflow, 0},
    PowerRow{"MinusOneToHugeEvenExponent", -1, 3e9, Fault::None, 1},
    PowerRow{"MinusOneToHugeOddExponent", -1, 3000000001.0, Fault::None, -1},
    PowerRow{"NegativeToHugeExponent", -2, 1e10, Fault::Overflow, 0},
    PowerRow{"OneToHugeExponent", 1, 1e300, Fault::None, 1}),
    [](const ::testing::TestParamInfo<PowerRow>& info) { return std::string(info.param.name); });

// IntPower returns a long double, compared here against L literals; a negative exponent gives the
// reciprocal, so 2^-2 = 0.25.
TEST(IntPower, SquareAndMultiply) {
    EXPECT_EQ(IntPower(2, 10), 1024.0L);
    EXPECT_EQ(IntPower(3, 0), 1.0L);
    EXPECT_EQ(IntPower(-3, 3), -27.0L);
    EXPECT_EQ(IntPower(2, -2), 0.25L);
    EXPECT_EQ(IntPower(1.5L, 2), 2.25L);
}

// A zero base with any negative exponent is ZeroDivide, including -2147483648, whose negation does
// not fit in int32.
TEST(IntPower, ZeroBaseWithNegativeExponentFails) {
    ExpectFails(Fault::ZeroDivide, [] { return IntPower(0, -1); }, "0 ^ -1");
    ExpectFails(Fault::ZeroDivide, [] { return IntPower(0, -2147483647 - 1); }, "0 ^ -2147483648");
}

// ---- Factorial ----------------------------------------------------------------------------

struct FactorialRow {
    // n is an int32 argument; expected holds either the typed Variant result or the fault.
    const char* name;
    int32_t n;
    Outcome expected;
};

class FactorialCases : public ::testing::TestWithParam<FactorialRow> {};

TEST_P(FactorialCases, Computes) {
    ExpectOutcome(GetParam().expected, [&] { return Factorial(GetParam().n); }, GetParam().name);
}

// Factorial returns Integer up to 12! = 479001600, the last one under 2147483647 (13! =
// 6227020800), and Double from then on. Negative n is InvalidOp. 171! is Overflow because 170! ≈
// 7.26e306 times 171 ≈ 1.24e309, which passes the largest double.
INSTANTIATE_TEST_SUITE_P(Values, FactorialCases, ::testing::Values(
    FactorialRow{"Zero", 0, Is(I(1))},
    FactorialRow{"One", 1, Is(I(1))},
    FactorialRow{"Five", 5, Is(I(120))},
    FactorialRow{"TwelveIsLastInteger", 12, Is(I(479001600))},
    FactorialRow{"ThirteenIsDouble", 13, Is(D(6227020800.0))},
    FactorialRow{"Twenty", 20, Is(D(2432902008176640000.0))},
    FactorialRow{"TwentyTwo", 22, Is(D(1124000727777607680000.0))},
    FactorialRow{"MinusOne", -1, Fails(Fault::InvalidOp)},
    FactorialRow{"SmallestInteger", -2147483647 - 1, Fails(Fault::InvalidOp)},
    FactorialRow{"OneHundredSeventyOne", 171, Fails(Fault::Overflow)},
    FactorialRow{"LargestInteger", 2147483647, Fails(Fault::Overflow)}),
    [](const ::testing::TestParamInfo<FactorialRow>& info) { return std::string(info.param.name); });

// 170! must still come back as a varDouble. Its value is checked as a ratio within 1e-13 rather
// than exactly, since repeated Double products can differ in the last bits.
TEST(Factorial, OneHundredSeventyIsTheLargestDouble) {
    const Variant f = Factorial(170);
    ASSERT_EQ(f.Type(), varDouble);
    // 170! = 7.257415615307998967...E306; the product of Doubles may differ in its last bits.
    EXPECT_NEAR(f.DoubleValue() / 7.257415615307998967e306, 1.0, 1e-13);
}

}  // namespace
}  // namespace qz::test
