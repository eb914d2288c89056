// The value rules beyond the class matrix: integer overflow, DIV and MOD signs, the numeric
// faults and their messages, exact currency arithmetic, NOT, comparison and conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "ValuesTestSupport.h"

namespace qz::test {
namespace {

// The int64 limits, used as raw Currency unit counts through Units() to reach the edges of the
// currency range.
constexpr int64_t kMaxUnits = std::numeric_limits<int64_t>::max();
constexpr int64_t kMinUnits = std::numeric_limits<int64_t>::min();
// An infinite operand, used to test faults of operations on infinities and their conversion to
// text.
const double kInfinity = std::numeric_limits<double>::infinity();

// ---- Binary operations ---------------------------------------------------------------------

enum class Op { Add, Subtract, Multiply, Divide, IntDivide, Modulo, And, Or };

// Maps a table Op to the matching free function, so one parameterised test covers all eight binary
// operations.
Variant Apply(Op op, const Variant& a, const Variant& b) {
    switch (op) {
        case Op::Add: return Add(a, b);
        case Op::Subtract: return Subtract(a, b);
        case Op::Multiply: return Multiply(a, b);
        case Op::Divide: return Divide(a, b);
        case Op::IntDivide: return IntDivide(a, b);
        case Op::Modulo: return Modulo(a, b);
        case Op::And: return And(a, b);
        case Op::Or: return Or(a, b);
    }
    // Reached only when op holds a value outside the eight enumerators; a default Variant is
    // returned then.
    return Variant();
}

// name is the test suffix, op the operation, a and b its operands, and expected the typed value or
// fault.
struct BinaryRow {
    const char* name;
    Op op;
    Variant a;
    Variant b;
    Outcome expected;
};

class BinaryCases : public ::testing::TestWithParam<BinaryRow> {};

TEST_P(BinaryCases, GivesExpectedValueOrFault) {
    const BinaryRow& row = GetParam();
    // Apply runs inside the lambda, so a thrown fault is seen by ExpectOutcome rather than
    // escaping the test.
    ExpectOutcome(row.expected, [&] { return Apply(row.op, row.a, row.b); }, row.name);
}

// Passes the row's C string through TestName to build the name of each test.
std::string RowName(const char* name) { return TestName(name); }

// An Integer result outside int32 becomes a Double instead of wrapping: 2147483647 + 1 gives
// 2147483648.0, and -2147483648 DIV -1 gives a Double while MOD gives 0. -46341 * 46340 =
// -2147441940 still fits and stays Integer. DIV truncates toward zero (7 DIV -2 = -3), and MOD
// takes the sign of the dividend (-7 MOD 2 = -1). Reals round first, ties to even: 7.6 becomes 8,
// so 8 DIV 2 = 4, and a divisor of 0.4 rounds to 0, raising DivByZero. AND and OR are bitwise: -2
// AND -3 = -4, and '12' OR '3' = 15.
INSTANTIATE_TEST_SUITE_P(Integers, BinaryCases, ::testing::Values(
    BinaryRow{"OnePlusTwo", Op::Add, I(1), I(2), Is(I(3))},
    BinaryRow{"IntegerPlusDouble", Op::Add, I(1), D(2.5), Is(D(3.5))},
    BinaryRow{"TextsJoin", Op::Add, T("1"), T("2"), Is(T("12"))},
    BinaryRow{"WideAndNarrowTextsJoin", Op::Add, W(u"ab"), T("cd"), Is(T("abcd"))},
    BinaryRow{"SmallintPlusByte", Op::Add, Variant::Smallint(-3), Variant::Byte(200), Is(I(197))},
    BinaryRow{"MaxPlusOneIsDouble", Op::Add, I(2147483647), I(1), Is(D(2147483648.0))},
    BinaryRow{"MinMinusOneIsDouble", Op::Subtract, I(-2147483647 - 1), I(1), Is(D(-2147483649.0))},
    BinaryRow{"MinPlusTrueIsDouble", Op::Add, I(-2147483647 - 1), B(true), Is(D(-2147483649.0))},
    BinaryRow{"ProductBeyond32BitsIsDouble", Op::Multiply, I(65536), I(65536), Is(D(4294967296.0))},
    BinaryRow{"LargestProductIsDouble", Op::Multiply, I(2147483647), I(2147483647), Is(D(4611686014132420609.0))},
    BinaryRow{"ProductWithin32Bits", Op::Multiply, I(-46341), I(46340), Is(I(-2147441940))},
    BinaryRow{"IntegerDivideIsReal", Op::Divide, I(7), I(2), Is(D(3.5))},
    BinaryRow{"DivTruncatesTowardZero", Op::IntDivide, I(7), I(-2), Is(I(-3))},
    BinaryRow{"DivNegativeDividend", Op::IntDivide, I(-7), I(2), Is(I(-3))},
    BinaryRow{"ModSignOfDividend", Op::Modulo, I(-7), I(2), Is(I(-1))},
    BinaryRow{"ModPositiveDividend", Op::Modulo, I(7), I(-2), Is(I(1))},
    BinaryRow{"DivRoundsRealFirst", Op::IntDivide, D(7.6), I(2), Is(I(4))},
    BinaryRow{"ModRoundsRealFirst", Op::Modulo, D(7.6), D(2.5), Is(I(0))},
    BinaryRow{"DivByZero", Op::IntDivide, I(7), I(0), Fails(Fault::DivByZero)},
    BinaryRow{"ModByZero", Op::Modulo, I(7), I(0), Fails(Fault::DivByZero)},
    BinaryRow{"DivByRealRoundingToZero", Op::IntDivide, I(7), D(0.4), Fails(Fault::DivByZero)},
    BinaryRow{"DivByFalse", Op::IntDivide, I(7), B(false), Fails(Fault::DivByZero)},
    BinaryRow{"DivOfMinByMinusOneIsDouble", Op::IntDivide, I(-2147483647 - 1), I(-1), Is(D(2147483648.0))},
    BinaryRow{"ModOfMinByMinusOne", Op::Modulo, I(-2147483647 - 1), I(-1), Is(I(0))},
    BinaryRow{"DivOfTextThatIsNoNumber", Op::IntDivide, T("abc"), I(2), Fails(Fault::Conversion)},
    BinaryRow{"DivOfRealBeyond32Bits", Op::IntDivide, D(3e9), I(1), Fails(Fault::InvalidOp)},
    BinaryRow{"AndIsBitwise", Op::And, I(12), I(10), Is(I(8))},
    BinaryRow{"OrIsBitwise", Op::Or, I(12), I(10), Is(I(14))},
    BinaryRow{"AndOfNegatives", Op::And, I(-2), I(-3), Is(I(-4))},
    BinaryRow{"AndOfRealsIsBitwise", Op::And, D(2.5), I(3), Is(I(2))},
    BinaryRow{"OrOfTextsIsBitwise", Op::Or, T("12"), T("3"), Is(I(15))},
    BinaryRow{"OrOfTextsThatAreNoNumbers", Op::Or, T("x"), T("y"), Fails(Fault::Conversion)}),
    [](const ::testing::TestParamInfo<BinaryRow>& info) { return RowName(info.param.name); });

// A Boolean with a Boolean or a text gives a Boolean, with 'true' and '0' read as Booleans.
// Integer 6 AND True is bitwise, 6 AND -1 = 6. False AND 'yes' still raises Conversion, so the
// second operand is converted even when the first already decides the result. Null with False
// gives Null, but Empty is refused.
INSTANTIATE_TEST_SUITE_P(Logic, BinaryCases, ::testing::Values(
    BinaryRow{"TrueAndFalse", Op::And, B(true), B(false), Is(B(false))},
    BinaryRow{"TrueAndTrue", Op::And, B(true), B(true), Is(B(true))},
    BinaryRow{"FalseOrFalse", Op::Or, B(false), B(false), Is(B(false))},
    BinaryRow{"FalseOrTrue", Op::Or, B(false), B(true), Is(B(true))},
    BinaryRow{"BooleanWordAndBoolean", Op::And, T("true"), B(true), Is(B(true))},
    BinaryRow{"ZeroTextOrFalse", Op::Or, T("0"), B(false), Is(B(false))},
    BinaryRow{"WordThatIsNoBoolean", Op::And, B(true), T("yes"), Fails(Fault::Conversion)},
    BinaryRow{"FalseAndWordThatIsNoBoolean", Op::And, B(false), T("yes"), Fails(Fault::Conversion)},
    BinaryRow{"IntegerAndBooleanIsBitwise", Op::And, I(6), B(true), Is(I(6))},
    BinaryRow{"NullAndFalse", Op::And, N(), B(false), Is(N())},
    BinaryRow{"EmptyOrTrue", Op::Or, E(), B(true), Fails(Fault::Operation)}),
    [](const ::testing::TestParamInfo<BinaryRow>& info) { return RowName(info.param.name); });

// A nonzero dividend over zero (or False) is ZeroDivide, while 0/0, as Doubles or as Integers, is
// InvalidOp, and so is infinity minus infinity. A finite operation whose result passes the double
// range, such as 1e200 * 1e200, is Overflow. A result too small to hold, 1e-200 * 1e-200, becomes
// 0. Int64 and Single operands compute as Double. Text is read with grouping commas: '1,234.5' * 2
// = 2469.
INSTANTIATE_TEST_SUITE_P(RealFaults, BinaryCases, ::testing::Values(
    BinaryRow{"OneByZero", Op::Divide, I(1), I(0), Fails(Fault::ZeroDivide)},
    BinaryRow{"MinusOneByZero", Op::Divide, D(-1), D(0), Fails(Fault::ZeroDivide)},
    BinaryRow{"ZeroByZero", Op::Divide, D(0), D(0), Fails(Fault::InvalidOp)},
    BinaryRow{"IntegerZeroByZero", Op::Divide, I(0), I(0), Fails(Fault::InvalidOp)},
    BinaryRow{"TextByZeroText", Op::Divide, T("5"), T("0"), Fails(Fault::ZeroDivide)},
    BinaryRow{"ByFalse", Op::Divide, D(2), B(false), Fails(Fault::ZeroDivide)},
    BinaryRow{"ProductOverflow", Op::Multiply, D(1e200), D(1e200), Fails(Fault::Overflow)},
    BinaryRow{"SumOverflow", Op::Add, D(1.7e308), D(1.7e308), Fails(Fault::Overflow)},
    BinaryRow{"DifferenceOverflow", Op::Subtract, D(-1.7e308), D(1.7e308), Fails(Fault::Overflow)},
    BinaryRow{"QuotientOverflow", Op::Divide, D(1e300), D(1e-300), Fails(Fault::Overflow)},
    BinaryRow{"InfinityMinusInfinity", Op::Subtract, D(kInfinity), D(kInfinity), Fails(Fault::InvalidOp)},
    BinaryRow{"UnderflowIsZero", Op::Multiply, D(1e-200), D(1e-200), Is(D(0))},
    BinaryRow{"TextThatIsNoNumber", Op::Subtract, T("abc"), I(1), Fails(Fault::Conversion)},
    BinaryRow{"NumberMinusText", Op::Subtract, I(10), T("2.5"), Is(D(7.5))},
    BinaryRow{"ThousandsSeparatorsRead", Op::Multiply, T("1,234.5"), I(2), Is(D(2469))},
    BinaryRow{"Int64IsReal", Op::Add, I64(5), I(1), Is(D(6))},
    BinaryRow{"Int64TimesInt64IsReal", Op::Multiply, I64(3), I64(4), Is(D(12))},
    BinaryRow{"SingleIsReal", Op::Add, Variant::Single(0.5f), I(1), Is(D(1.5))}),
    [](const ::testing::TestParamInfo<BinaryRow>& info) { return RowName(info.param.name); });

// A Date minus a Date is a Double count of days (45000.75 - 45000.25 = 0.5). A Date with a number
// on either side of + or - stays a Date, and numeric text counts as days. Multiply gives a Double,
// and DIV first rounds the date, 10.5 to 10 (ties to even), so 10 DIV 3 = 3.
INSTANTIATE_TEST_SUITE_P(Dates, BinaryCases, ::testing::Values(
    BinaryRow{"DateMinusDateIsDays", Op::Subtract, Dt(45000.75), Dt(45000.25), Is(D(0.5))},
    BinaryRow{"DatePlusOneIsNextDay", Op::Add, Dt(45291), I(1), Is(Dt(45292))},
    BinaryRow{"OnePlusDateIsDate", Op::Add, D(1), Dt(45291), Is(Dt(45292))},
    BinaryRow{"DateMinusOneIsDate", Op::Subtract, Dt(45292), D(1), Is(Dt(45291))},
    BinaryRow{"DatePlusNumericText", Op::Add, Dt(45291), T("0.5"), Is(Dt(45291.5))},
    BinaryRow{"DatePlusText", Op::Add, Dt(45291), T("x"), Fails(Fault::Conversion)},
    BinaryRow{"DateSumOverflow", Op::Add, Dt(1.7e308), D(1.7e308), Fails(Fault::Overflow)},
    BinaryRow{"DateTimesTwoIsDouble", Op::Multiply, Dt(2.25), I(2), Is(D(4.5))},
    BinaryRow{"DateDivRoundsDays", Op::IntDivide, Dt(10.5), I(3), Is(I(3))}),
    [](const ::testing::TestParamInfo<BinaryRow>& info) { return RowName(info.param.name); });

// Currencies are 1/10000 units; sums and integer products are exact, products and quotients
// with reals round to the nearest unit, ties to even.
INSTANTIATE_TEST_SUITE_P(Currencies, BinaryCases, ::testing::Values(
    BinaryRow{"SumIsExactBeyondDoublePrecision", Op::Add, Units(9007199254740993), I(0), Is(Units(9007199254740993))},
    BinaryRow{"ProductWithIntegerIsExact", Op::Multiply, Units(9007199254740993), I(1), Is(Units(9007199254740993))},
    BinaryRow{"LargestSum", Op::Add, Units(kMaxUnits - 7), Units(7), Is(Units(kMaxUnits))},
    BinaryRow{"SumOverflow", Op::Add, Units(kMaxUnits), Units(1), Fails(Fault::Overflow)},
    BinaryRow{"DifferenceOverflow", Op::Subtract, Units(kMinUnits), Units(1), Fails(Fault::Overflow)},
    BinaryRow{"ProductOverflow", Op::Multiply, Units(kMaxUnits), I(2), Fails(Fault::Overflow)},
    BinaryRow{"SumWithHugeReal", Op::Add, Cur(1), D(1e300), Fails(Fault::Overflow)},
    BinaryRow{"SumWithInt64", Op::Add, Cur(1), I64(9000000000000), Is(Units(90000000000010000))},
    BinaryRow{"SumWithInt64BeyondRange", Op::Add, Cur(1), I64(1000000000000000), Fails(Fault::Overflow)},
    BinaryRow{"SumWithRealRoundsToUnit", Op::Add, Units(1), D(0.00004), Is(Units(1))},
    BinaryRow{"HalfUnitTiesDownToEven", Op::Multiply, Units(5), D(0.5), Is(Units(2))},
    BinaryRow{"HalfUnitTiesUpToEven", Op::Multiply, Units(7), D(0.5), Is(Units(4))},
    BinaryRow{"NegativeHalfUnitTiesToEven", Op::Multiply, Units(-5), D(0.5), Is(Units(-2))},
    BinaryRow{"CurrencyTimesCurrency", Op::Multiply, Cur(1.5), Cur(1.5), Is(Cur(2.25))},
    BinaryRow{"CurrencyTimesCurrencyTiesToEven", Op::Multiply, Units(5), Cur(0.5), Is(Units(2))},
    BinaryRow{"CurrencyTimesCurrencyBeyond64BitsIntermediate", Op::Multiply, Cur(900000000000), Cur(10000), Fails(Fault::Overflow)},
    BinaryRow{"CurrencyTimesCurrencyLarge", Op::Multiply, Cur(90000000000), Cur(10), Is(Cur(900000000000))},
    BinaryRow{"CurrencyTimesText", Op::Multiply, Cur(2), T("1.25"), Is(Cur(2.5))},
    BinaryRow{"CurrencyTimesTrue", Op::Multiply, Cur(2), B(true), Is(Cur(-2))},
    BinaryRow{"QuotientByIntegerTiesToEven", Op::Divide, Units(5), I(2), Is(Units(2))},
    BinaryRow{"QuotientByIntegerRoundsUp", Op::Divide, Units(7), I(2), Is(Units(4))},
    BinaryRow{"NegativeQuotientByInteger", Op::Divide, Units(-7), I(2), Is(Units(-4))},
    BinaryRow{"QuotientByRealRoundsDown", Op::Divide, Units(1), D(3), Is(Units(0))},
    BinaryRow{"QuotientByRealRoundsUp", Op::Divide, Units(2), D(3), Is(Units(1))},
    BinaryRow{"QuotientByZero", Op::Divide, Cur(5), I(0), Fails(Fault::ZeroDivide)},
    BinaryRow{"QuotientByRealZero", Op::Divide, Cur(5), D(0), Fails(Fault::ZeroDivide)},
    BinaryRow{"ZeroByZero", Op::Divide, Cur(0), I(0), Fails(Fault::InvalidOp)},
    BinaryRow{"NumberByZeroCurrency", Op::Divide, I(5), Cur(0), Fails(Fault::ZeroDivide)},
    BinaryRow{"SmallestByMinusOne", Op::Divide, Units(kMinUnits), B(true), Fails(Fault::Overflow)},
    BinaryRow{"CurrencyByCurrencyIsDouble", Op::Divide, Cur(1), Cur(4), Is(D(0.25))},
    BinaryRow{"CurrencyDivRoundsToInteger", Op::IntDivide, Cur(7.5), Cur(2.5), Is(I(4))},
    BinaryRow{"CurrencyBeyond32BitsInDiv", Op::IntDivide, Cur(3000000000), I(1), Fails(Fault::InvalidOp)}),
    [](const ::testing::TestParamInfo<BinaryRow>& info) { return RowName(info.param.name); });

// ---- NOT --------------------------------------------------------------------------------

struct UnaryRow {
    // The single operand of NOT and the typed value or fault expected from it.
    const char* name;
    Variant a;
    Outcome expected;
};

class NotCases : public ::testing::TestWithParam<UnaryRow> {};

TEST_P(NotCases, GivesExpectedValueOrFault) {
    // Not is run inside the lambda, so ExpectOutcome can catch its fault.
    ExpectOutcome(GetParam().expected, [&] { return Not(GetParam().a); }, GetParam().name);
}

// For numbers NOT is the bitwise complement of the int32 value, so NOT n = -n - 1: NOT 0 = -1 and
// NOT 255 = -256, always as Integer. Reals, Currency and Dates round first, ties to even: 2.5 → 2
// → -3, 3.5 → 4 → -5, 1.5 → 2 → -3. Booleans stay Boolean and Null stays Null. Empty is refused,
// and values that round outside int32 raise InvalidOp.
INSTANTIATE_TEST_SUITE_P(Codes, NotCases, ::testing::Values(
    UnaryRow{"Null", N(), Is(N())},
    UnaryRow{"True", B(true), Is(B(false))},
    UnaryRow{"False", B(false), Is(B(true))},
    UnaryRow{"Zero", I(0), Is(I(-1))},
    UnaryRow{"Five", I(5), Is(I(-6))},
    UnaryRow{"MinusOneSmallint", Variant::Smallint(-1), Is(I(0))},
    UnaryRow{"Byte", Variant::Byte(255), Is(I(-256))},
    UnaryRow{"DoubleRoundsFirst", D(2.5), Is(I(-3))},
    UnaryRow{"SingleRoundsFirst", Variant::Single(3.5f), Is(I(-5))},
    UnaryRow{"CurrencyRoundsFirst", Cur(3.5), Is(I(-5))},
    UnaryRow{"DateRoundsFirst", Dt(1.5), Is(I(-3))},
    UnaryRow{"Int64", I64(7), Is(I(-8))},
    UnaryRow{"NumericText", T("5"), Is(I(-6))},
    UnaryRow{"NumericWideText", W(u"5"), Is(I(-6))},
    UnaryRow{"Empty", E(), Fails(Fault::Operation)},
    UnaryRow{"TextThatIsNoNumber", T("abc"), Fails(Fault::Conversion)},
    UnaryRow{"DoubleBeyond32Bits", D(3e9), Fails(Fault::InvalidOp)},
    UnaryRow{"Int64Beyond32Bits", I64(5000000000), Fails(Fault::InvalidOp)}),
    [](const ::testing::TestParamInfo<UnaryRow>& info) { return std::string(info.param.name); });

// ---- Compare ------------------------------------------------------------------------------

struct CompareRow {
    // fault is the fault Compare must raise, or None; expected is the order checked when fault is
    // None.
    const char* name;
    Variant a;
    Variant b;
    Fault fault;
    TCompareResult expected;
};
// These are local to this file's unnamed namespace, so they do not clash with the Cmp constants of
// the same names in the matrix test.
constexpr TCompareResult kLess = TCompareResult::Less;
constexpr TCompareResult kEqual = TCompareResult::Equal;
constexpr TCompareResult kGreater = TCompareResult::Greater;

class CompareCases : public ::testing::TestWithParam<CompareRow> {};

TEST_P(CompareCases, GivesExpectedOrderOrFault) {
    const CompareRow& row = GetParam();
    // Compare returns a TCompareResult, so ExpectResult checks it against the row's order and
    // fault.
    ExpectResult<TCompareResult>(row.fault, row.expected, [&] { return Compare(row.a, row.b); }, row.name);
}

// Null equals Null and is below any other value, even empty text. Texts compare as unsigned bytes,
// case-sensitive ('a' 0x61 > 'B' 0x42, byte 0xE9 > 'z'), with a prefix first and never as numbers
// ('10' < '9'). A number against text compares numerically, or raises Conversion. True is -1.
// Against Currency the other value rounds to a whole unit: 1.00001 gives 10000 units, equal to
// Cur(1), while 1.0001 gives 10001. Values beyond the currency range still order without a fault.
// Int64 compares exactly: 2^53+1 > 2^53, even against a Double.
INSTANTIATE_TEST_SUITE_P(Cases, CompareCases, ::testing::Values(
    CompareRow{"NullNull", N(), N(), Fault::None, kEqual},
    CompareRow{"NullZero", N(), I(0), Fault::None, kLess},
    CompareRow{"ZeroNull", I(0), N(), Fault::None, kGreater},
    CompareRow{"NullEmptyText", N(), T(""), Fault::None, kLess},
    CompareRow{"AbcAbd", T("abc"), T("abd"), Fault::None, kLess},
    CompareRow{"AbAbc", T("ab"), T("abc"), Fault::None, kLess},
    CompareRow{"AbcAb", T("abc"), T("ab"), Fault::None, kGreater},
    CompareRow{"LowerAUpperB", T("a"), T("B"), Fault::None, kGreater},
    CompareRow{"CaseMatters", T("a"), T("A"), Fault::None, kGreater},
    CompareRow{"EmptyTexts", T(""), T(""), Fault::None, kEqual},
    CompareRow{"BytesAreUnsigned", T("\xE9"), T("z"), Fault::None, kGreater},
    CompareRow{"WideAndNarrowEqual", W(u"caf\u00E9"), T("caf\xE9"), Fault::None, kEqual},
    CompareRow{"TextsAreNotNumbers", T("10"), T("9"), Fault::None, kLess},
    CompareRow{"NumberAndTextThatIsNoNumber", I(5), T("x"), Fault::Conversion, kEqual},
    CompareRow{"NumberAndNumericText", I(5), T("7"), Fault::None, kLess},
    CompareRow{"NumericTextAndNumber", T("10"), I(9), Fault::None, kGreater},
    CompareRow{"EmptyAndNumber", E(), I(0), Fault::Operation, kEqual},
    CompareRow{"NumberAndEmpty", I(0), E(), Fault::Operation, kEqual},
    CompareRow{"FalseTrue", B(false), B(true), Fault::None, kLess},
    CompareRow{"BooleanWordAndBoolean", T("false"), B(true), Fault::None, kLess},
    CompareRow{"TrueCountsMinusOne", B(true), I(0), Fault::None, kLess},
    CompareRow{"TrueEqualsMinusOne", B(true), I(-1), Fault::None, kEqual},
    CompareRow{"IntegerAndDouble", I(2), D(2.5), Fault::None, kLess},
    CompareRow{"IntegersByValue", I(-3), Variant::Byte(1), Fault::None, kLess},
    CompareRow{"DateAndInteger", Dt(2), I(2), Fault::None, kEqual},
    CompareRow{"DateAndNumericText", Dt(2.5), T("2.5"), Fault::None, kEqual},
    CompareRow{"CurrencyRoundsOtherOperand", Cur(1), D(1.00001), Fault::None, kEqual},
    CompareRow{"CurrencyUnitDiffers", Cur(1), D(1.0001), Fault::None, kLess},
    CompareRow{"CurrencyAndHugeReal", Cur(1), D(1e300), Fault::None, kLess},
    CompareRow{"CurrencyAndHugeNegativeReal", Cur(1), D(-1e300), Fault::None, kGreater},
    CompareRow{"HugeRealAndCurrency", D(1e300), Cur(1), Fault::None, kGreater},
    CompareRow{"CurrencyAndInt64BeyondRange", Cur(1), I64(1000000000000000), Fault::None, kLess},
    CompareRow{"CurrencyAndTextThatIsNoNumber", Cur(1), T("x"), Fault::Conversion, kEqual},
    CompareRow{"Int64sExact", I64(9007199254740993), I64(9007199254740992), Fault::None, kGreater},
    CompareRow{"Int64AndDoubleExact", I64(9007199254740993), D(9007199254740992.0), Fault::None, kGreater},
    CompareRow{"Int64AndIntegerEqual", I64(5), I(5), Fault::None, kEqual},
    CompareRow{"Int64BeyondIntegers", I64(3000000000), I(5), Fault::None, kGreater}),
    [](const ::testing::TestParamInfo<CompareRow>& info) { return std::string(info.param.name); });

// ---- Conversions --------------------------------------------------------------------------

template <typename T>
struct ConversionRow {
    // T is the converter's return type; expected is compared only in the form ExpectResult<T>
    // applies, and fault names the fault the conversion must raise, or None.
    const char* name;
    Variant input;
    Fault fault;
    T expected;
};

// A gtest name generator, instantiated once per T and passed as the last argument of each
// conversion suite.
template <typename T>
std::string ConversionName(const ::testing::TestParamInfo<ConversionRow<T>>& info) {
    return info.param.name;
}

using IntegerRow = ConversionRow<int32_t>;
class ToIntegerCases : public ::testing::TestWithParam<IntegerRow> {};
// ToInteger returns a plain int32, so the row's fault and value are checked through
// ExpectResult<int32_t>.
TEST_P(ToIntegerCases, Converts) {
    const IntegerRow& row = GetParam();
    ExpectResult<int32_t>(row.fault, row.expected, [&] { return ToInteger(row.input); }, row.name);
}
// Rounding is half to even before the range check: 2.5 → 2 and 3.5 → 4. 2147483647.5 → 2147483648
// is past int32 and raises InvalidOp, while -2147483648.5 → -2147483648 still fits. Currency units
// round the same way: 25001 units = 2.5001 → 3. Text may have blanks on both sides and grouping
// commas, but text beyond int32 raises Conversion rather than InvalidOp. Empty gives 0; Null
// fails.
INSTANTIATE_TEST_SUITE_P(Values, ToIntegerCases, ::testing::Values(
    IntegerRow{"Integer", I(5), Fault::None, 5},
    IntegerRow{"Smallint", Variant::Smallint(-3), Fault::None, -3},
    IntegerRow{"Byte", Variant::Byte(255), Fault::None, 255},
    IntegerRow{"TwoAndAHalfIsTwo", D(2.5), Fault::None, 2},
    IntegerRow{"MinusTwoAndAHalfIsMinusTwo", D(-2.5), Fault::None, -2},
    IntegerRow{"ThreeAndAHalfIsFour", D(3.5), Fault::None, 4},
    IntegerRow{"BelowHalfRoundsDown", D(2.4999), Fault::None, 2},
    IntegerRow{"LargestInteger", D(2147483647.4), Fault::None, 2147483647},
    IntegerRow{"RoundsBeyondLargest", D(2147483647.5), Fault::InvalidOp, 0},
    IntegerRow{"SmallestIntegerTie", D(-2147483648.5), Fault::None, -2147483647 - 1},
    IntegerRow{"BelowSmallest", D(-2147483649.0), Fault::InvalidOp, 0},
    IntegerRow{"Infinity", D(kInfinity), Fault::InvalidOp, 0},
    IntegerRow{"Single", Variant::Single(1.5f), Fault::None, 2},
    IntegerRow{"CurrencyTieToEven", Cur(2.5), Fault::None, 2},
    IntegerRow{"CurrencyTieUp", Cur(3.5), Fault::None, 4},
    IntegerRow{"NegativeCurrencyTie", Cur(-2.5), Fault::None, -2},
    IntegerRow{"CurrencyAboveHalf", Units(25001), Fault::None, 3},
    IntegerRow{"CurrencyBeyond32Bits", Units(kMaxUnits), Fault::InvalidOp, 0},
    IntegerRow{"True", B(true), Fault::None, -1},
    IntegerRow{"False", B(false), Fault::None, 0},
    IntegerRow{"Empty", E(), Fault::None, 0},
    IntegerRow{"Text", T("42"), Fault::None, 42},
    IntegerRow{"TextWithBlanksAndGrouping", T(" 1,234 "), Fault::None, 1234},
    IntegerRow{"TextTieToEven", T("2.5"), Fault::None, 2},
    IntegerRow{"WideText", W(u"17"), Fault::None, 17},
    IntegerRow{"TextThatIsNoNumber", T("abc"), Fault::Conversion, 0},
    IntegerRow{"EmptyText", T(""), Fault::Conversion, 0},
    IntegerRow{"TextBeyond32Bits", T("3000000000"), Fault::Conversion, 0},
    IntegerRow{"DateRoundsDayCount", Dt(45000.5), Fault::None, 45000},
    IntegerRow{"DateRoundsUp", Dt(45001.75), Fault::None, 45002},
    IntegerRow{"Int64Smallest", I64(-2147483648LL), Fault::None, -2147483647 - 1},
    IntegerRow{"Int64Beyond32Bits", I64(2147483648LL), Fault::InvalidOp, 0},
    IntegerRow{"Null", N(), Fault::Conversion, 0}),
    ConversionName<int32_t>);

using RealRow = ConversionRow<double>;
class ToRealCases : public ::testing::TestWithParam<RealRow> {};
TEST_P(ToRealCases, Converts) {
    const RealRow& row = GetParam();
    ExpectResult<double>(row.fault, row.expected, [&] { return ToReal(row.input); }, row.name);
}
// Int64 2^53+1 becomes the nearest double, 2^53, and Currency divides its units by 10000 (12345 →
// 1.2345). Text may have surrounding blanks, grouping commas, an exponent and a point at either
// end. A '$', an inner blank, a bare exponent or a value beyond the double range raise Conversion,
// although NumericOperand strips a '$'.
INSTANTIATE_TEST_SUITE_P(Values, ToRealCases, ::testing::Values(
    RealRow{"Integer", I(3), Fault::None, 3},
    RealRow{"Double", D(2.5), Fault::None, 2.5},
    RealRow{"Single", Variant::Single(0.25f), Fault::None, 0.25},
    RealRow{"Currency", Units(12345), Fault::None, 1.2345},
    RealRow{"NegativeCurrency", Cur(-0.5), Fault::None, -0.5},
    RealRow{"Date", Dt(45000.25), Fault::None, 45000.25},
    RealRow{"True", B(true), Fault::None, -1},
    RealRow{"False", B(false), Fault::None, 0},
    RealRow{"Empty", E(), Fault::None, 0},
    RealRow{"Int64", I64(9007199254740993), Fault::None, 9007199254740992.0},
    RealRow{"TextWithGrouping", T("1,234.5"), Fault::None, 1234.5},
    RealRow{"TextWithExponentAndBlanks", T(" -2.5e1 "), Fault::None, -25},
    RealRow{"TextEndingInPoint", T("5."), Fault::None, 5},
    RealRow{"TextStartingWithPoint", T(".5"), Fault::None, 0.5},
    RealRow{"WideText", W(u"0.75"), Fault::None, 0.75},
    RealRow{"TextWithBareExponent", T("1e"), Fault::Conversion, 0},
    RealRow{"TextWithCurrencySign", T("$5"), Fault::Conversion, 0},
    RealRow{"TextWithInnerBlank", T("5 5"), Fault::Conversion, 0},
    RealRow{"TextBeyondDoubleRange", T("1e999"), Fault::Conversion, 0},
    RealRow{"Null", N(), Fault::Conversion, 0}),
    ConversionName<double>);

using BooleanRow = ConversionRow<bool>;
class ToBooleanCases : public ::testing::TestWithParam<BooleanRow> {};
TEST_P(ToBooleanCases, Converts) {
    const BooleanRow& row = GetParam();
    ExpectResult<bool>(row.fault, row.expected, [&] { return ToBoolean(row.input); }, row.name);
}
// Any nonzero number is true, down to one currency unit. Text reads as True or False in any case
// with blanks around it, or else as a number, where '0' is false and '2.5' true. Any other word
// fails, and so does Null, while Empty is false.
INSTANTIATE_TEST_SUITE_P(Values, ToBooleanCases, ::testing::Values(
    BooleanRow{"True", B(true), Fault::None, true},
    BooleanRow{"False", B(false), Fault::None, false},
    BooleanRow{"Zero", I(0), Fault::None, false},
    BooleanRow{"MinusThree", I(-3), Fault::None, true},
    BooleanRow{"DoubleZero", D(0), Fault::None, false},
    BooleanRow{"SmallDouble", D(0.1), Fault::None, true},
    BooleanRow{"CurrencyZero", Cur(0), Fault::None, false},
    BooleanRow{"CurrencyOneUnit", Units(1), Fault::None, true},
    BooleanRow{"DateZero", Dt(0), Fault::None, false},
    BooleanRow{"DateOne", Dt(1), Fault::None, true},
    BooleanRow{"Int64Zero", I64(0), Fault::None, false},
    BooleanRow{"Empty", E(), Fault::None, false},
    BooleanRow{"WordTrue", T("True"), Fault::None, true},
    BooleanRow{"WordFalseLowerCase", T("false"), Fault::None, false},
    BooleanRow{"WordWithBlanks", T(" TRUE "), Fault::None, true},
    BooleanRow{"ZeroText", T("0"), Fault::None, false},
    BooleanRow{"NumericText", T("2.5"), Fault::None, true},
    BooleanRow{"OtherWord", T("yes"), Fault::Conversion, false},
    BooleanRow{"Null", N(), Fault::Conversion, false}),
    ConversionName<bool>);

using DateRow = ConversionRow<double>;
class ToDateCases : public ::testing::TestWithParam<DateRow> {};
TEST_P(ToDateCases, Converts) {
    const DateRow& row = GetParam();
    ExpectResult<double>(row.fault, row.expected, [&] { return ToDate(row.input); }, row.name);
}
// Numbers pass through as day counts, with True as -1 and Empty as 0. Text is read as a date with
// an optional time: '12/31/2023' gives day 45291, and noon on 1/1/2000 gives 36526.5. The '-' form
// is read here, although IsDateText refuses it.
INSTANTIATE_TEST_SUITE_P(Values, ToDateCases, ::testing::Values(
    DateRow{"Date", Dt(45000.5), Fault::None, 45000.5},
    DateRow{"Integer", I(2), Fault::None, 2},
    DateRow{"Double", D(2.5), Fault::None, 2.5},
    DateRow{"Currency", Cur(1.5), Fault::None, 1.5},
    DateRow{"True", B(true), Fault::None, -1},
    DateRow{"Empty", E(), Fault::None, 0},
    DateRow{"ShortDate", T("12/31/2023"), Fault::None, 45291},
    DateRow{"DateAndTime", T("1/1/2000 12:00 PM"), Fault::None, 36526.5},
    DateRow{"IsoDate", T("2023-12-31"), Fault::None, 45291},
    DateRow{"TextThatIsNoDate", T("abc"), Fault::Conversion, 0},
    DateRow{"Null", N(), Fault::Conversion, 0}),
    ConversionName<double>);

using CurrencyRow = ConversionRow<int64_t>;
class ToCurrencyCases : public ::testing::TestWithParam<CurrencyRow> {};
TEST_P(ToCurrencyCases, Converts) {
    const CurrencyRow& row = GetParam();
    ExpectResult<int64_t>(row.fault, row.expected, [&] { return ToCurrency(row.input); }, row.name);
}
// Results are raw 1/10000 units: Integer 2 → 20000, and 1.23456 → 12345.6 units → 12346.
// 922337203685477 * 10000 = 9223372036854770000 fits under the int64 maximum 9223372036854775807,
// but 922337203685478 * 10000 = 9223372036854780000 does not, so that row raises Overflow.
INSTANTIATE_TEST_SUITE_P(Values, ToCurrencyCases, ::testing::Values(
    CurrencyRow{"Currency", Units(-12345), Fault::None, -12345},
    CurrencyRow{"Integer", I(2), Fault::None, 20000},
    CurrencyRow{"DoubleRoundsToUnit", D(1.23456), Fault::None, 12346},
    CurrencyRow{"True", B(true), Fault::None, -10000},
    CurrencyRow{"NumericText", T("2.5"), Fault::None, 25000},
    CurrencyRow{"Date", Dt(1), Fault::None, 10000},
    CurrencyRow{"Empty", E(), Fault::None, 0},
    CurrencyRow{"LargestInt64Amount", I64(922337203685477), Fault::None, 9223372036854770000},
    CurrencyRow{"Int64BeyondRange", I64(922337203685478), Fault::Overflow, 0},
    CurrencyRow{"DoubleBeyondRange", D(1e300), Fault::Overflow, 0},
    CurrencyRow{"TextThatIsNoNumber", T("x"), Fault::Conversion, 0},
    CurrencyRow{"Null", N(), Fault::Conversion, 0}),
    ConversionName<int64_t>);

using TextRow = ConversionRow<std::string>;
class ToTextCases : public ::testing::TestWithParam<TextRow> {};
// Checks that three routes give the same text and the same fault: ToText, TextView with a scratch
// buffer, and AppendText onto an existing '<'.
TEST_P(ToTextCases, Converts) {
    const TextRow& row = GetParam();
    ExpectResult<std::string>(row.fault, row.expected, [&] { return ToText(row.input); }, row.name);
    // scratch must outlive the view, since TextView may return a view into it (see
    // OtherValuesAreBuiltInScratch).
    std::string scratch;
    ExpectResult<std::string>(row.fault, row.expected,
                              [&] { return std::string(TextView(row.input, scratch)); },
                              std::string(row.name) + " TextView");
    // The leading '<' lets the check tell appending apart from overwriting.
    std::string appended = "<";
    ExpectResult<std::string>(row.fault, "<" + row.expected,
                              [&] { AppendText(appended, row.input); return appended; },
                              std::string(row.name) + " AppendText");
}
// Doubles are rounded for printing, so 0.1 + 0.2 shows as '0.3' and Single 0.1f as '0.1', and 1e15
// prints as '1E+15'. Currency prints its units with no trailing zeros: 12345 → '1.2345', 12 →
// '12'. Dates print as a date, date and time, or for day 0 just the time of midnight. Null, a day
// count with no date, and infinity raise Conversion. The expected text of the wide row holds one
// byte per character.
INSTANTIATE_TEST_SUITE_P(Values, ToTextCases, ::testing::Values(
    TextRow{"Text", T("abc"), Fault::None, "abc"},
    TextRow{"WideText", W(u"caf\u00E9 \u20AC"), Fault::None, "caf\xE9 \x80"},
    TextRow{"NegativeInteger", I(-42), Fault::None, "-42"},
    TextRow{"Smallint", Variant::Smallint(-3), Fault::None, "-3"},
    TextRow{"Byte", Variant::Byte(200), Fault::None, "200"},
    TextRow{"SmallestInt64", I64(std::numeric_limits<int64_t>::min()), Fault::None, "-9223372036854775808"},
    TextRow{"Empty", E(), Fault::None, ""},
    TextRow{"Double", D(3.5), Fault::None, "3.5"},
    TextRow{"DoubleFifteenDigits", D(0.1 + 0.2), Fault::None, "0.3"},
    TextRow{"LargeDouble", D(1e15), Fault::None, "1E+15"},
    TextRow{"Single", Variant::Single(0.1f), Fault::None, "0.1"},
    TextRow{"Currency", Units(12345), Fault::None, "1.2345"},
    TextRow{"NegativeCurrency", Cur(-0.5), Fault::None, "-0.5"},
    TextRow{"WholeCurrency", Cur(12), Fault::None, "12"},
    TextRow{"Date", Dt(45291), Fault::None, "12/31/2023"},
    TextRow{"TimeAlone", Dt(0), Fault::None, "12:00:00 AM"},
    TextRow{"DateAndTime", Dt(45291.5), Fault::None, "12/31/2023 12:00:00 PM"},
    TextRow{"True", B(true), Fault::None, "True"},
    TextRow{"False", B(false), Fault::None, "False"},
    TextRow{"Null", N(), Fault::Conversion, ""},
    TextRow{"DateBeforeYearOne", Dt(-700000), Fault::Conversion, ""},
    TextRow{"InfiniteDouble", D(kInfinity), Fault::Conversion, ""}),
    ConversionName<std::string>);

// Unlike ToText, which raises Conversion for Null, ValueText gives ''. ValueTextView returns ''
// whatever stale text the scratch held.
TEST(ValueText, NullIsEmptyText) {
    EXPECT_EQ(ValueText(N()), "");
    std::string scratch = "stale";
    EXPECT_EQ(ValueTextView(N(), scratch), "");
}

// For values other than Null the result is their ToText form, with Empty as ''.
TEST(ValueText, OtherValuesAreTheirText) {
    EXPECT_EQ(ValueText(I(5)), "5");
    EXPECT_EQ(ValueText(B(false)), "False");
    EXPECT_EQ(ValueText(E()), "");
    std::string scratch;
    EXPECT_EQ(ValueTextView(D(2.5), scratch), "2.5");
}

// The text is long enough to live outside any small-string buffer, so equal data pointers show the
// view points into the Variant's own string, and the empty scratch shows nothing was built.
TEST(TextView, EightBitTextIsNotCopied) {
    const Variant v = T("a text longer than any small-string buffer");
    std::string scratch;
    const std::string_view view = TextView(v, scratch);
    EXPECT_EQ(view.data(), v.StringValue().data());
    EXPECT_TRUE(scratch.empty());
}

// For values that are not eight-bit text, the text is built in scratch, replacing what was there,
// and the view points into scratch. The view is then valid only while scratch lives unchanged.
TEST(TextView, OtherValuesAreBuiltInScratch) {
    std::string scratch = "stale text";
    const std::string_view view = TextView(I(-7), scratch);
    EXPECT_EQ(view, "-7");
    EXPECT_EQ(view.data(), scratch.data());
}

// Adding two wide texts still yields an eight-bit varString holding the joined text.
TEST(Concatenation, ResultIsAnEightBitText) {
    const Variant joined = Add(W(u"x"), W(u"y"));
    EXPECT_EQ(joined.Type(), varString);
    EXPECT_EQ(joined.StringValue(), "xy");
}

// CheckedDouble wraps a finite double into an equal Variant; CheckedReal makes the same check but
// returns the double itself.
TEST(CheckedDouble, FiniteValuesPass) {
    EXPECT_EQ(CheckedDouble(1.5), D(1.5));
    // Variant equality takes -0 for +0: the sign of zero is checked apart.
    const Variant negativeZero = CheckedDouble(-0.0);
    EXPECT_EQ(negativeZero, D(-0.0));
    // ASSERT stops the test on a wrong type, so DoubleValue is read only from a Variant of the
    // Double type.
    ASSERT_EQ(negativeZero.Type(), D(-0.0).Type());
    EXPECT_TRUE(std::signbit(negativeZero.DoubleValue()));
    EXPECT_FALSE(std::signbit(CheckedDouble(0.0).DoubleValue()));
    EXPECT_EQ(CheckedReal(1e308), 1e308);
}

// Either infinity raises Overflow and NaN raises InvalidOp, the same faults the RealFaults rows
// expect from arithmetic.
TEST(CheckedDouble, InfinityAndNaNFail) {
    ExpectFails(Fault::Overflow, [] { return CheckedDouble(kInfinity); }, "+inf");
    ExpectFails(Fault::Overflow, [] { return CheckedDouble(-kInfinity); }, "-inf");
    ExpectFails(Fault::InvalidOp, [] { return CheckedDouble(std::numeric_limits<double>::quiet_NaN()); }, "NaN");
}

}  // namespace
}  // namespace qz::test
