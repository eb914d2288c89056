// The clock, random numbers, aggregates, rounding and arithmetic, powers and logarithms, and
// the logic functions.
#include <gtest/gtest.h>

#include <cmath>

#include "BuiltinTestArgs.h"
#include "expr/QziRandom.h"
#include "platform/DateTime.h"

namespace qz::test {
namespace {

// Message for a value that cannot convert to the type a function needs, most often null.
const std::string kConversion = "Invalid variant type conversion";
// These three messages come from floating point faults: an invalid operation (square root or
// logarithm of a negative, ROUND past 32 bits), overflow (EXP(1000), SQR(1e200)) and division by
// zero (LN(0), LOG(0), 0 to a negative power).
const std::string kInvalidOp = "Invalid floating point operation";
const std::string kOverflow = "Floating point overflow";
const std::string kFloatZeroDivide = "Floating point division by zero";
// Message for a read past the last argument; n is the position asked for.
std::string OutOfBounds(int n) { return "List index out of bounds (" + std::to_string(n) + ")"; }

// Each row runs through CheckCase; CaseName names the test after the row's label.
class NumberBuiltins : public testing::TestWithParam<BuiltinCase> {};
TEST_P(NumberBuiltins, Call) { CheckCase(GetParam()); }

// MAX starts from 0, so only a value above 0 replaces it: two negatives or a lone null give 0.
// Values compare as numbers yet the winner keeps its type (text "10" beats 2 and stays text), and
// a tie keeps the earlier value. MIN lets a later null win, and a null then gives way to the next
// value: {3, null, 5} gives 5. SUM and AVG turn any null into null but still read every argument.
// COUNT evaluates nothing and gives the count minus one. Text that is not a number stops the
// aggregate at that position.
INSTANTIATE_TEST_SUITE_P(Aggregates, NumberBuiltins, testing::Values(
    Gives("max_never_below_zero", "MAX", {I(-5), I(-3)}, I(0), {0, 1}),
    Gives("max_null_never_wins", "MAX", {Nul()}, I(0), {0}),
    Gives("max_keeps_type_of_winner", "MAX", {I(2), S("10")}, S("10"), {0, 1}),
    Gives("max_real", "MAX", {I(1), R(2.5), I(2)}, R(2.5), {0, 1, 2}),
    Gives("max_equal_keeps_first", "MAX", {R(3), I(3)}, R(3), {0, 1}),
    Fails("max_text_against_number", "MAX", {I(3), S("abc"), Failing()}, kConversion, {0, 1}),
    Gives("min_least", "MIN", {I(3), I(1), I(2)}, I(1), {0, 1, 2}),
    Gives("min_later_null_wins", "MIN", {I(3), Nul()}, Nul(), {0, 1}),
    Gives("min_after_null_taken_again", "MIN", {I(3), Nul(), I(5)}, I(5), {0, 1, 2}),
    Gives("min_first_null_replaced", "MIN", {Nul(), I(2)}, I(2), {0, 1}),
    Gives("min_second_null", "MIN", {I(2), Nul()}, Nul(), {0, 1}),
    Gives("min_texts", "MIN", {S("b"), S("a")}, S("a"), {0, 1}),
    Gives("min_negative", "MIN", {I(-5), I(-3)}, I(-5), {0, 1}),
    Fails("min_text_against_number", "MIN", {I(1), S("a")}, kConversion, {0, 1}),
    Gives("sum_integer_and_real", "SUM", {I(1), R(2.5)}, R(3.5), {0, 1}),
    Gives("sum_integers", "SUM", {I(1), I(2), I(3)}, I(6), {0, 1, 2}),
    Gives("sum_null_makes_null", "SUM", {I(1), Nul(), I(2)}, Nul(), {0, 1, 2}),
    Fails("sum_non_numeric_text", "SUM", {I(1), S("abc"), Failing()}, kConversion, {0, 1}),
    Fails("sum_empty_value", "SUM", {I(1), Emp()}, "Invalid variant operation", {0, 1}),
    Gives("avg_two_integers", "AVG", {I(1), I(2)}, R(1.5), {0, 1}),
    Gives("avg_with_null", "AVG", {I(1), Nul()}, Nul(), {0, 1}),
    Fails("avg_non_numeric_text", "AVG", {S("abc")}, kConversion, {0}),
    Gives("count_one_less", "COUNT", {I(1), I(2), I(3)}, I(2), {}),
    Gives("count_evaluates_nothing", "COUNT", {Failing()}, I(0), {})), CaseName);

// ROUND rounds ties to even (2.5 to 2, 3.5 to 4, -2.5 to -2) and needs the result to fit in 32
// bits: 3e9 fails. INT cuts toward zero and returns a double, so -2.75 gives -2; FRAC keeps the
// sign. DIV rounds real operands first: 7.6 becomes 8, and 8 div 2 is 4. MOD takes the dividend's
// sign: -7 mod 2 is -1. A null operand makes DIV, MOD and PERCENT null; PERCENT(200, 15) is 200 *
// 15 / 100 = 30. ABS returns a double even for an integer.
INSTANTIATE_TEST_SUITE_P(RoundingAndArithmetic, NumberBuiltins, testing::Values(
    Gives("frac_positive", "FRAC", {R(2.75)}, R(0.75), {0}),
    Gives("frac_negative", "FRAC", {R(-2.75)}, R(-0.75), {0}),
    Gives("frac_integer", "FRAC", {I(4)}, R(0), {0}),
    Fails("frac_null", "FRAC", {Nul()}, kConversion, {0}),
    Gives("int_positive", "INT", {R(2.75)}, R(2), {0}),
    Gives("int_negative", "INT", {R(-2.75)}, R(-2), {0}),
    Gives("int_is_double", "INT", {R(7.9)}, R(7), {0}),
    Gives("int_numeric_text", "INT", {S("7.9")}, R(7), {0}),
    Fails("int_null", "INT", {Nul()}, kConversion, {0}),
    Gives("round_tie_down", "ROUND", {R(2.5)}, I(2), {0}),
    Gives("round_tie_up", "ROUND", {R(3.5)}, I(4), {0}),
    Gives("round_negative_tie", "ROUND", {R(-2.5)}, I(-2), {0}),
    Gives("round_half", "ROUND", {R(0.5)}, I(0), {0}),
    Gives("round_one_and_half", "ROUND", {R(1.5)}, I(2), {0}),
    Gives("round_not_tie", "ROUND", {R(2.5000001)}, I(3), {0}),
    Gives("round_largest", "ROUND", {R(2147483647.4)}, I(2147483647), {0}),
    Gives("round_least", "ROUND", {R(-2147483648.0)}, I(-2147483647 - 1), {0}),
    Fails("round_beyond_32_bits", "ROUND", {R(3e9)}, kInvalidOp, {0}),
    Fails("round_null", "ROUND", {Nul()}, kConversion, {0}),
    Gives("div_integers", "DIV", {I(7), I(2)}, I(3), {0, 1}),
    Gives("div_real_rounds", "DIV", {R(7.6), I(2)}, I(4), {0, 1}),
    Fails("div_by_zero", "DIV", {I(1), I(0)}, "Division by zero", {0, 1}),
    Fails("div_missing_divisor", "DIV", {I(7)}, OutOfBounds(1), {0, 1}),
    Gives("div_null", "DIV", {Nul(), I(2)}, Nul(), {0, 1}),
    Gives("mod_integers", "MOD", {I(7), I(2)}, I(1), {0, 1}),
    Gives("mod_negative_dividend", "MOD", {I(-7), I(2)}, I(-1), {0, 1}),
    Fails("mod_by_zero", "MOD", {I(7), I(0)}, "Division by zero", {0, 1}),
    Gives("mod_null", "MOD", {I(7), Nul()}, Nul(), {0, 1}),
    Gives("abs_real", "ABS", {R(-2.5)}, R(2.5), {0}),
    Gives("abs_integer_gives_double", "ABS", {I(-3)}, R(3), {0}),
    Fails("abs_null", "ABS", {Nul()}, kConversion, {0}),
    Gives("percent", "PERCENT", {I(200), I(15)}, R(30), {0, 1}),
    Gives("percent_null", "PERCENT", {Nul(), I(15)}, Nul(), {0, 1}),
    Fails("percent_missing", "PERCENT", {I(200)}, OutOfBounds(1), {0, 1})), CaseName);

// POWER always gives a double and treats 0 to the power 0 as 1. A null base fails on position 0,
// so the exponent is never read. LOG is base 10: LOG(0.01) is -2. SQR squares, so -3 gives 9.
INSTANTIATE_TEST_SUITE_P(PowersAndLogarithms, NumberBuiltins, testing::Values(
    Gives("power_integral", "POWER", {I(2), I(10)}, R(1024), {0, 1}),
    Gives("power_zero_zero", "POWER", {I(0), I(0)}, R(1), {0, 1}),
    Gives("power_negative_exponent", "POWER", {I(2), I(-1)}, R(0.5), {0, 1}),
    Gives("power_numeric_text", "POWER", {S("3"), S("2")}, R(9), {0, 1}),
    Fails("power_negative_base_fraction", "POWER", {I(-8), R(1.0 / 3.0)}, kInvalidOp, {0, 1}),
    Fails("power_zero_negative", "POWER", {I(0), I(-1)}, kFloatZeroDivide, {0, 1}),
    Fails("power_missing_exponent", "POWER", {I(2)}, OutOfBounds(1), {0, 1}),
    Fails("power_null_base", "POWER", {Nul(), I(2)}, kConversion, {0}),
    Gives("exp_zero", "EXP", {I(0)}, R(1), {0}),
    Fails("exp_overflow", "EXP", {I(1000)}, kOverflow, {0}),
    Fails("exp_null", "EXP", {Nul()}, kConversion, {0}),
    Gives("ln_one", "LN", {I(1)}, R(0), {0}),
    Fails("ln_zero", "LN", {I(0)}, kFloatZeroDivide, {0}),
    Fails("ln_negative", "LN", {I(-1)}, kInvalidOp, {0}),
    Fails("ln_null", "LN", {Nul()}, kConversion, {0}),
    Gives("log_thousand", "LOG", {I(1000)}, R(3), {0}),
    Gives("log_hundredth", "LOG", {R(0.01)}, R(-2), {0}),
    Fails("log_zero", "LOG", {I(0)}, kFloatZeroDivide, {0}),
    Fails("log_negative", "LOG", {R(-0.5)}, kInvalidOp, {0}),
    Fails("log_null", "LOG", {Nul()}, kConversion, {0}),
    Gives("sqr", "SQR", {I(-3)}, R(9), {0}),
    Fails("sqr_overflow", "SQR", {R(1e200)}, kOverflow, {0}),
    Fails("sqr_null", "SQR", {Nul()}, kConversion, {0}),
    Gives("sqrt", "SQRT", {I(9)}, R(3), {0}),
    Fails("sqrt_negative", "SQRT", {I(-1)}, kInvalidOp, {0}),
    Fails("sqrt_null", "SQRT", {Nul()}, kConversion, {0})), CaseName);

// IIF evaluates the condition, then only the branch it picks: a Failing() in the other branch
// never raises, and a missing branch fails only when chosen. Text "true" serves as a condition; a
// null condition fails. ISNULL is true for null, empty and empty text, false for a space or 0; a
// date too far out for a text form fails rather than giving false.
INSTANTIATE_TEST_SUITE_P(Logic, NumberBuiltins, testing::Values(
    Gives("iif_true_skips_else", "IIF", {I(1), I(5), Failing()}, I(5), {0, 1}),
    Gives("iif_false_skips_then", "IIF", {I(0), Failing(), I(7)}, I(7), {0, 2}),
    Gives("iif_boolean_text", "IIF", {S("true"), S("a"), S("b")}, S("a"), {0, 1}),
    Gives("iif_null_result_passes", "IIF", {Bool(true), Nul(), I(1)}, Nul(), {0, 1}),
    Fails("iif_null_condition", "IIF", {Nul(), I(1), I(2)}, kConversion, {0}),
    Fails("iif_missing_then", "IIF", {I(1)}, OutOfBounds(1), {0, 1}),
    Fails("iif_missing_else", "IIF", {I(0), I(5)}, OutOfBounds(2), {0, 2}),
    Gives("isnull_null", "ISNULL", {Nul()}, Bool(true), {0}),
    Gives("isnull_empty", "ISNULL", {Emp()}, Bool(true), {0}),
    Gives("isnull_empty_text", "ISNULL", {S("")}, Bool(true), {0}),
    Gives("isnull_space", "ISNULL", {S(" ")}, Bool(false), {0}),
    Gives("isnull_zero", "ISNULL", {I(0)}, Bool(false), {0}),
    Fails("isnull_value_without_text", "ISNULL", {Dt(1e9)}, kConversion, {0}),
    Fails("isnull_no_argument", "ISNULL", {}, OutOfBounds(0), {0})), CaseName);

// Kept out of the tables because the result is compared within 1e-15 of sqrt(2), not exactly.
TEST(NumberBuiltinsInexact, PowerFractionalExponentIsSquareRoot) {
    const CallOutcome outcome = CallBuiltin("POWER", {I(2), R(0.5)});
    ASSERT_FALSE(outcome.error.has_value()) << *outcome.error;
    // The type check comes first so DoubleValue is read from a double.
    ASSERT_EQ(varDouble, outcome.value.Type());
    EXPECT_NEAR(std::sqrt(2.0), outcome.value.DoubleValue(), 1e-15);
}

// Each name is looked up in several letter cases and called bare and with two Failing() arguments;
// an empty read list proves the arguments are never evaluated.
TEST(Clock, GetDateAndNowIgnoreTheirArguments) {
    for (const char* name : {"GETDATE", "NOW", "getdate", "Now"}) {
        SCOPED_TRACE(name);
        // before and after bracket both calls, so each result must fall inside that one window of
        // the clock.
        const double before = Now();
        const CallOutcome bare = CallBuiltin(name, {});
        const CallOutcome called = CallBuiltin(name, {Failing(), Failing()});
        const double after = Now();
        for (const CallOutcome* outcome : {&bare, &called}) {
            ASSERT_FALSE(outcome->error.has_value()) << *outcome->error;
            EXPECT_EQ(varDate, outcome->value.Type());
            EXPECT_GE(outcome->value.DoubleValue(), before);
            EXPECT_LE(outcome->value.DoubleValue(), after);
            EXPECT_TRUE(outcome->reads.empty());
        }
    }
}

// RANDOM keeps state between calls; resetting in SetUp and TearDown makes every test start from
// state 0 and leaves none behind for later tests, which the exact sequences below depend on.
class RandomBuiltin : public testing::Test {
protected:
    void SetUp() override { ResetRandomState(); }
    void TearDown() override { ResetRandomState(); }

    // Uses EXPECT rather than ASSERT because gtest's fatal assertions need a function returning
    // void; on error the value returned is the default-constructed Variant that CallBuiltin left
    // in place.
    Variant Draw(std::vector<TestArg> args) {
        const CallOutcome outcome = CallBuiltin("RANDOM", std::move(args));
        EXPECT_FALSE(outcome.error.has_value()) << *outcome.error;
        return outcome.value;
    }
};

// From state 0 the draws for range 100 follow the states 1, 134775814, and so on: 1 * 100 / 2^32
// gives 0 and 134775814 * 100 / 2^32, about 3.14, gives 3.
TEST_F(RandomBuiltin, FirstDrawsOfAFreshProcess) {
    for (const int32_t expected : {0, 3, 86, 20, 27, 67}) EXPECT_EQ(I(expected), Draw({I(100)}));
}

// The states advance as for a positive range, and only the sign of the result flips.
TEST_F(RandomBuiltin, NegativeRangeGivesMinusTheDrawOfItsMagnitude) {
    for (const int32_t expected : {0, -3, -86, -20, -27, -67}) EXPECT_EQ(I(expected), Draw({I(-100)}));
}

TEST_F(RandomBuiltin, ExtremeRanges) {
    // States 1, 134775814, 3698175007 (each state * 134775813 + 1, modulo 2^32).
    EXPECT_EQ(I(0), Draw({I(0)}));
    // The draw keeps the whole part of state times range over 2^32: 134775814 * 2147483647 / 2^32
    // is about 67387906.97, so 67387906.
    EXPECT_EQ(I(67387906), Draw({I(2147483647)}));
    // 3698175007 * 2^31 / 2^32 = 1849087503.5, whose whole part, negated, gives -1849087503.
    EXPECT_EQ(I(-1849087503), Draw({I(-2147483647 - 1)}));
    // Three draws moved the state three steps, the draw with range 0 included.
    EXPECT_EQ(3698175007u, RandomState());
}

// With no argument the result is the new state over 2^32, using the same states 1 and 134775814 as
// ranged draws.
TEST_F(RandomBuiltin, BareGivesARealBelowOne) {
    EXPECT_EQ(R(1.0 / 4294967296.0), Draw({}));
    EXPECT_EQ(R(134775814.0 / 4294967296.0), Draw({}));
}

// Called through TRecordingArgs directly, found by its lowercase name, so the reads can be
// checked: only position 0 is read and the Failing() second argument never raises. From state 1
// the draw is 0.
TEST_F(RandomBuiltin, RangeIsRoundedAndReadOnce) {
    TRecordingArgs args({R(99.5), Failing()});
    EXPECT_EQ(I(0), FindBuiltin("random")(args));
    EXPECT_EQ(std::vector<int>{0}, args.Reads());
}

// A null range fails conversion before any step of the state, which stays at the reset value 0.
TEST_F(RandomBuiltin, FailedRangeDoesNotAdvanceTheState) {
    const CallOutcome outcome = CallBuiltin("RANDOM", {Nul()});
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(kConversion, *outcome.error);
    EXPECT_EQ(0u, RandomState());
}

}  // namespace
}  // namespace qz::test
