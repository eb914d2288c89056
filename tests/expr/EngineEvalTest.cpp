// Evaluating trees: leaves, every operator, the one-operand operators, built-in calls and the
// evaluation errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "expr/QziParseError.h"
#include "platform/Errors.h"

namespace qz {
namespace {

using test::Eval;
using test::EvalError;

// One expression and the Variant it must evaluate to. name becomes the generated test name, so it
// must be unique and made only of letters, digits and underscores.
struct ValueCase {
    const char* name;
    const char* text;
    Variant value;
};

class EngineValues : public testing::TestWithParam<ValueCase> {};

TEST_P(EngineValues, Evaluates) { EXPECT_EQ(Eval(GetParam().text), GetParam().value); }

// Number leaves evaluate to doubles. A name with no handler, a quoted name or a lone unlisted
// operator evaluates to its own text, with quotes kept. '+' joins as text when either side is
// text, and '-' reads text that is no number as 0. Chains group right, so 10-5-2 is 10-(5-2) = 7
// and 2^3^2 is 2^9 = 512. Factorials up to 12! (479001600) stay Integer, while 13! (6227020800,
// above the 32-bit integer range) is a Double. A fractional operand rounds half to even first, so
// 2.5! is 2! and 3.5! is 4! = 24.
const ValueCase kValues[] = {
    // Leaves
    {"empty_text_is_null", "", Variant::Null()},
    {"number_is_a_double", "7", Variant::Double(7)},
    {"number_with_fraction", "2.25", Variant::Double(2.25)},
    {"number_with_trailing_point", "5.", Variant::Double(5)},
    {"number_with_leading_point", ".5", Variant::Double(0.5)},
    {"number_with_leading_zeros", "007", Variant::Double(7)},
    {"number_reads_up_to_second_point", "1.2.3", Variant::Double(1.2)},
    {"number_of_points_only", "..", Variant::Double(0)},
    {"point_alone_is_zero", ".", Variant::Double(0)},
    {"name_without_owner_is_its_text", "abc", Variant::String("abc")},
    {"quoted_name_keeps_quotes", "'abc'", Variant::String("'abc'")},
    {"comma_leaf_is_its_text", "((,))", Variant::String(",")},
    {"unlisted_operator_alone_is_its_text", "*-", Variant::String("*-")},
    // "+"
    {"plus_of_numbers", "1 + 2", Variant::Double(3)},
    {"plus_joins_number_and_text", "1 + 'a'", Variant::String("1'a'")},
    {"plus_joins_text_and_number", "'a'+2.5", Variant::String("'a'2.5")},
    {"plus_joins_texts", "'a'+'b'", Variant::String("'a''b'")},
    {"plus_with_empty_operand_is_null", "5 +", Variant::Null()},
    // "-", "*", "/"
    {"minus", "5 - 2", Variant::Double(3)},
    {"minus_with_empty_left", "-5", Variant::Double(-5)},
    {"minus_groups_right", "10-5-2", Variant::Double(7)},
    {"minus_of_text_that_is_no_number", "abc - 1", Variant::Double(-1)},
    {"times", "4 * 2.5", Variant::Double(10)},
    {"divide", "7 / 2", Variant::Double(3.5)},
    {"divide_groups_right", "8/4/2", Variant::Double(4)},
    {"precedence_of_plus", "1+2*3", Variant::Double(7)},
    {"spaced_minus_splits_before_the_comparison", "1 = -1", Variant::Double(-1)},
    // "^"
    {"power", "2 ^ 10", Variant::Double(1024)},
    {"power_negative_exponent", "2 ^ (-1)", Variant::Double(0.5)},
    {"power_zero_zero", "0 ^ 0", Variant::Double(1)},
    {"power_groups_right", "2^3^2", Variant::Double(512)},
    // "!"
    {"factorial", "5!", Variant::Integer(120)},
    {"factorial_of_zero", "0!", Variant::Integer(1)},
    {"factorial_of_one", "1!", Variant::Integer(1)},
    {"factorial_of_twelve_is_integer", "12!", Variant::Integer(479001600)},
    {"factorial_of_thirteen_is_double", "13!", Variant::Double(6227020800.0)},
    {"factorial_rounds_half_to_even_down", "2.5!", Variant::Integer(2)},
    {"factorial_rounds_half_to_even_up", "3.5!", Variant::Integer(24)},
    {"factorial_in_sum", "1+3!", Variant::Double(7)},
    {"factorial_of_empty_parentheses", "()!", Variant::Integer(1)},
    // Comparisons
    {"equal_texts_case_sensitive", "'a' = 'A'", Variant::Boolean(false)},
    {"greater_text", "'b' > 'a'", Variant::Boolean(true)},
    {"equal_numbers", "2=2", Variant::Boolean(true)},
    {"less", "1<2", Variant::Boolean(true)},
    {"less_false", "2<1", Variant::Boolean(false)},
    {"greater", "2>1", Variant::Boolean(true)},
    {"less_equal_on_equal", "1<=1", Variant::Boolean(true)},
    {"less_equal_false", "2<=1", Variant::Boolean(false)},
    {"greater_equal_false", "1>=2", Variant::Boolean(false)},
    {"greater_equal_on_equal", "2>=2", Variant::Boolean(true)},
    {"not_equal", "1<>2", Variant::Boolean(true)},
    {"not_equal_false", "1<>1", Variant::Boolean(false)},
    {"bang_equal", "1!=2", Variant::Boolean(true)},
    {"bang_equal_false", "1!=1", Variant::Boolean(false)},
    {"null_is_less", "()<1", Variant::Boolean(true)},
    // Logic
    {"and_true", "(1=1)AND(2=2)", Variant::Boolean(true)},
    {"and_false_lower_case", "(1=1)and(1=2)", Variant::Boolean(false)},
    {"or_true", "(1=2)OR(2=2)", Variant::Boolean(true)},
    {"or_false", "(1=2)Or(2=3)", Variant::Boolean(false)},
    {"not_false", "NOT(1=1)", Variant::Boolean(false)},
    {"not_true", "not(1=2)", Variant::Boolean(true)},
    {"not_inside_and", "(NOT(1=2))AND(1=1)", Variant::Boolean(true)},
    {"and_looser_than_or", "(1=2)OR(1=1)AND(1=2)", Variant::Boolean(false)},
    {"or_chain", "(1=2)OR(1=3)OR(1=1)", Variant::Boolean(true)},
};

// The lambda turns each row's name into the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(Cases, EngineValues, testing::ValuesIn(kValues),
                         [](const testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// An expression and the exact message EvalError must return for it.
struct ErrorCase {
    const char* name;
    const char* text;
    const char* message;
};

class EngineErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(EngineErrors, Raises) { EXPECT_EQ(EvalError(GetParam().text), GetParam().message); }

// '!' takes only a left operand and NOT only a right one, so either with the other side filled is
// a syntax tree fault. So is an operator with nothing on either side, or an unlisted run such as
// '=<' between operands. 171! is past the largest finite double, and SUBSTR with two arguments
// reports its missing argument as index 2.
const ErrorCase kErrors[] = {
    {"prefix_factorial", "!5", "Calculate error: syntax tree fault."},
    {"factorial_with_both_operands", "4!5", "Calculate error: syntax tree fault."},
    {"not_with_left_operand", "(1)NOT(2)", "Calculate error: syntax tree fault."},
    {"not_with_left_operand_only", "(1)NOT", "Calculate error: syntax tree fault."},
    {"operator_alone", "+", "Calculate error: syntax tree fault."},
    {"not_alone", "NOT", "Calculate error: syntax tree fault."},
    {"unlisted_operator_with_operands", "1=<2", "Calculate error: syntax tree fault."},
    {"unlisted_operator_run", "2*-3", "Calculate error: syntax tree fault."},
    {"factorial_of_negative", "(0-1)!", "Invalid floating point operation"},
    {"factorial_overflows", "171!", "Floating point overflow"},
    {"divide_by_zero", "1 / 0", "Floating point division by zero"},
    {"power_of_negative_base", "(0-8) ^ (1/3)", "Invalid floating point operation"},
    {"syntax_fault", "1 2", "Compile error: syntax fault."},
    {"parenthesis_mismatch", "(1))", "Compile error: parenthesis mismatch."},
    {"function_parse_error", "F(1)(2)", "Function parse error."},
    {"too_few_arguments", "SUBSTR('abc', 1)", "List index out of bounds (2)"},
};

INSTANTIATE_TEST_SUITE_P(Cases, EngineErrors, testing::ValuesIn(kErrors),
                         [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// A 401-digit integer is past the largest double and raises when evaluated, while a value 401
// decimal places down underflows to 0 without an error.
TEST(EngineNumbers, NumberBeyondTheDoubleRangeOverflowsWhenEvaluated) {
    const std::string huge = "1" + std::string(400, '0');
    EXPECT_EQ(EvalError(huge), "Floating point overflow");
    const std::string tiny = "0." + std::string(400, '0') + "1";
    EXPECT_EQ(Eval(tiny), Variant::Double(0));
}

// The handler counts every name it is asked about. The fault comes from the tree's shape before
// either operand is evaluated, so the handler is never called.
TEST(EngineOperators, SyntaxTreeFaultEvaluatesNoOperand) {
    int asked = 0;
    const TOnEvaluate count = [&](TQziParser&, std::string_view, const TArgumentSlots&, int, bool, Variant&, bool&) {
        ++asked;
    };
    EXPECT_EQ(EvalError("(A)NOT(B)", count), "Calculate error: syntax tree fault.");
    EXPECT_EQ(EvalError("A!B", count), "Calculate error: syntax tree fault.");
    EXPECT_EQ(asked, 0);
}

// A side made only of parentheses, however deeply nested, counts as empty, so each text on the
// left must evaluate like the one on its right. The handler gives AGE 5 and QTY 0, so AGE!() is 5!
// = 120.
TEST(EngineOperators, SideOfOnlyEnclosingParenthesesIsAnEmptySide) {
    const TOnEvaluate fields = [](TQziParser&, std::string_view name, const TArgumentSlots&, int, bool,
                                  Variant& value, bool& done) {
        if (name == "AGE") value = Variant::Integer(5);
        if (name == "QTY") value = Variant::Integer(0);
        done = true;
    };
    struct Case {
        const char* text;
        const char* sameAs;
    };
    for (const Case c : {Case{"AGE!()", "AGE!"}, Case{"AGE!(())", "AGE!"}, 
                         Case{"(())NOT(AGE=4)", "NOT(AGE=4)"}, Case{"(QTY)OR!()", "(QTY)OR!"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Eval(c.text, fields), Eval(c.sameAs, fields));
    }
    EXPECT_EQ(Eval("AGE!()", fields), Variant::Integer(120));
    // Evaluates, where the empty parentheses used to fail the whole filter.
    EXPECT_EQ(EvalError("LENGTH(VARTOSTR((QTY)OR!()))<6", fields), "no error");
    // A side that holds something inside its parentheses is still a second operand.
    EXPECT_EQ(EvalError("AGE!(1)", fields), "Calculate error: syntax tree fault.");
}

// AND splits before OR, so (F)AND(T)OR(T) is F AND (T OR T) = false. The recorded order shows that
// all three leaves are still evaluated, left first, even though F already settles the AND.
TEST(EngineOperators, OperandsEvaluateLeftFirstAndBothAlways) {
    std::vector<std::string> order;
    const TOnEvaluate record = [&](TQziParser&, std::string_view eval, const TArgumentSlots&, int, bool, Variant& value,
                                   bool& done) {
        order.emplace_back(eval);
        value = Variant::Boolean(eval == "T");
        done = true;
    };
    EXPECT_EQ(Eval("(F)AND(T)OR(T)", record), Variant::Boolean(false));
    EXPECT_EQ(order, (std::vector<std::string>{"F", "T", "T"}));
}

// Names the handler leaves with done false fall back to their own text, so unquoted abc equals
// TEXT while the quoted 'abc' keeps its quotes and does not. Integer operands stay Integer under
// '+' and '!', but '*' gives a Double, and '-' reads the text "10" as a number.
TEST(EngineOperators, FieldValuesThroughAHandler) {
    const TOnEvaluate fields = [](TQziParser&, std::string_view eval, const TArgumentSlots&, int, bool, Variant& value,
                                  bool& done) {
        done = true;
        if (eval == "TEXT") value = Variant::String("abc");
        else if (eval == "TEN") value = Variant::String("10");
        else if (eval == "I") value = Variant::Integer(2);
        else if (eval == "J") value = Variant::Integer(3);
        else done = false;
    };
    EXPECT_EQ(Eval("TEXT + 1", fields), Variant::String("abc1"));
    EXPECT_EQ(Eval("TEN - 1", fields), Variant::Double(9));
    EXPECT_EQ(Eval("I + J", fields), Variant::Integer(5));
    EXPECT_EQ(Eval("I * J", fields), Variant::Double(6));
    EXPECT_EQ(Eval("J!", fields), Variant::Integer(6));
    EXPECT_EQ(Eval("TEXT = 'abc'", fields), Variant::Boolean(false));
    EXPECT_EQ(Eval("TEXT = abc", fields), Variant::Boolean(true));
}

// UPPER reads only its first argument, so the handler is asked once, for a, and the 1/0 in the
// third argument is never evaluated.
TEST(EngineBuiltins, CalledBuiltinEvaluatesOnlyTheArgumentsItReads) {
    int asked = 0;
    const TOnEvaluate count = [&](TQziParser&, std::string_view, const TArgumentSlots&, int, bool, Variant& value,
                                  bool& done) {
        ++asked;
        value = Variant::String("x");
        done = true;
    };
    EXPECT_EQ(Eval("UPPER(a, b, 1/0)", count), Variant::String("X"));
    EXPECT_EQ(asked, 1);
}

// The missing third argument raises EListError. With 1/0 as the first argument, the reported error
// is still the missing-argument one, not division by zero.
TEST(EngineBuiltins, MissingArgumentIsTheListIndexError) {
    EXPECT_THROW(Eval("SUBSTR('abc', 1)"), EListError);
    // The arguments before the missing one are read first, in the built-in's order.
    EXPECT_EQ(EvalError("SUBSTR(1/0, 1)"), "List index out of bounds (2)");
}

// The handler sets neither value nor done, so the bare name UPPER is not called as a built-in. It
// is offered to the handler and then evaluates to its own text.
TEST(EngineBuiltins, BareBuiltinNameGoesToTheOwner) {
    std::vector<std::string> asked;
    const TOnEvaluate record = [&](TQziParser&, std::string_view eval, const TArgumentSlots&, int, bool, Variant&,
                                   bool&) { asked.emplace_back(eval); };
    EXPECT_EQ(Eval("UPPER", record), Variant::String("UPPER"));
    EXPECT_EQ(asked, (std::vector<std::string>{"UPPER"}));
}

// Both names match in any case. With or without arguments the handler is never asked, so X and 1/0
// are not evaluated.
TEST(EngineBuiltins, NowAndGetDateNeedNoParenthesesAndIgnoreArguments) {
    int asked = 0;
    const TOnEvaluate count = [&](TQziParser&, std::string_view, const TArgumentSlots&, int, bool, Variant&, bool&) {
        ++asked;
    };
    EXPECT_EQ(Eval("NOW", count).Type(), varDate);
    EXPECT_EQ(Eval("getdate", count).Type(), varDate);
    EXPECT_EQ(Eval("NOW(X, 1/0)", count).Type(), varDate);
    EXPECT_EQ(asked, 0);
}

// RANDOM without parentheses still runs the built-in and gives a double in [0, 1).
TEST(EngineBuiltins, BareRandomIsARealBelowOne) {
    const Variant r = Eval("RANDOM");
    ASSERT_EQ(r.Type(), varDouble);
    EXPECT_GE(r.DoubleValue(), 0.0);
    EXPECT_LT(r.DoubleValue(), 1.0);
}

// The inner result feeds the outer call: the quotes survive both case changes, and LENGTH of the
// one-character text "X" is 1, to which '+' adds 1 as a Double.
TEST(EngineBuiltins, NestedBuiltinCalls) {
    EXPECT_EQ(Eval("UPPER(LOWER('AbC'))"), Variant::String("'ABC'"));
    EXPECT_EQ(Eval("LENGTH(UPPER(x))+1"), Variant::Double(2));
}

}  // namespace
}  // namespace qz
