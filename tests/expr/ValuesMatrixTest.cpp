// Every cell of the class matrix, for every binary operation and for Compare, with the type
// of each result. One value stands for each class on each side:
//   left:  Empty, Null, Integer 7, Double 7.5, Currency 7.5, text '7', True, Date 10.5
//   right: Empty, Null, Integer 2, Double 2.5, Currency 2.5, text '2', True, Date 2.5
// As integers (ties to even) the left values are 7, 8, 8, 7, -1, 10 and the right ones
// 2, 2, 2, 2, -1, 2.
#include <gtest/gtest.h>

#include <vector>

#include "ValuesTestSupport.h"

namespace qz::test {
namespace {

using R = TCompareResult;

// The Compare expectation for one cell: the fault Compare must raise, or None, and the order it
// must return; by default it expects Equal with no fault.
struct Cmp {
    Fault fault = Fault::None;
    R result = R::Equal;
};
constexpr Cmp kLess{Fault::None, R::Less};
constexpr Cmp kEqual{Fault::None, R::Equal};
constexpr Cmp kGreater{Fault::None, R::Greater};
constexpr Cmp kCmpFails{Fault::Operation, R::Equal};

// One cell of the matrix: the two operands, the Outcome (a typed value or a fault) for each of the
// eight binary operations, and the Compare expectation. name also becomes the generated test's
// suffix, so gtest requires it to be unique within MatrixRows.
struct MatrixRow {
    std::string name;
    Variant a;
    Variant b;
    Outcome add, sub, mul, div, intDiv, mod, logAnd, logOr;
    Cmp cmp;
};

// A pair that no operation accepts: every operation and Compare fail.
MatrixRow Refused(std::string name, Variant a, Variant b) {
    const Outcome f = Fails(Fault::Operation);
    // Aggregate initialisation follows field order, so the eight f values fill add through logOr
    // and kCmpFails fills cmp; reordering the fields of MatrixRow would shift these without a
    // compile error.
    return {std::move(name), std::move(a), std::move(b), f, f, f, f, f, f, f, f, kCmpFails};
}

// A pair with Null: every operation gives Null.
MatrixRow NullPair(std::string name, Variant a, Variant b, Cmp cmp) {
    // The Compare order still depends on which side the Null is on, so the caller passes cmp,
    // while all eight operation slots expect the Null value.
    const Outcome n = Is(N());
    return {std::move(name), std::move(a), std::move(b), n, n, n, n, n, n, n, n, cmp};
}

// Lists all 64 cells: 15 rows where Empty appears, 13 where Null meets a non-Empty value, and the
// 6 by 6 table of the other classes. The right operand of each class is always the same fixed
// value. Null_Empty is built with Refused, not NullPair, so Empty is refused even next to Null.
std::vector<MatrixRow> MatrixRows() {
    // Worked cells: Real_Integer rounds 7.5 to 8 (ties to even), so DIV 8 by 2 is 4, MOD 0, AND
    // 8&2 = 0 and OR 8|2 = 10. Integer_Boolean counts True as -1, so Add gives 7 + -1 = 6, DIV -7,
    // AND 7 and OR -1. Integer_Text adds numerically to Double 9, but Text_Text joins to '72'.
    // Currency is the result type of +, - and * with Integer, Real or Text, Date that of + and -,
    // and Date_Date Subtract gives a Double.
    return {
        // Empty with anything, anything with Empty.
        Refused("Empty_Empty", E(), E()),
        Refused("Empty_Null", E(), N()),
        Refused("Empty_Integer", E(), I(2)),
        Refused("Empty_Real", E(), D(2.5)),
        Refused("Empty_Currency", E(), Cur(2.5)),
        Refused("Empty_Text", E(), T("2")),
        Refused("Empty_Boolean", E(), B(true)),
        Refused("Empty_Date", E(), Dt(2.5)),
        Refused("Null_Empty", N(), E()),
        Refused("Integer_Empty", I(7), E()),
        Refused("Real_Empty", D(7.5), E()),
        Refused("Currency_Empty", Cur(7.5), E()),
        Refused("Text_Empty", T("7"), E()),
        Refused("Boolean_Empty", B(true), E()),
        Refused("Date_Empty", Dt(10.5), E()),

        // Null spreads; it equals Null and is less than every other value.
        NullPair("Null_Null", N(), N(), kEqual),
        NullPair("Null_Integer", N(), I(2), kLess),
        NullPair("Null_Real", N(), D(2.5), kLess),
        NullPair("Null_Currency", N(), Cur(2.5), kLess),
        NullPair("Null_Text", N(), T("2"), kLess),
        NullPair("Null_Boolean", N(), B(true), kLess),
        NullPair("Null_Date", N(), Dt(2.5), kLess),
        NullPair("Integer_Null", I(7), N(), kGreater),
        NullPair("Real_Null", D(7.5), N(), kGreater),
        NullPair("Currency_Null", Cur(7.5), N(), kGreater),
        NullPair("Text_Null", T("7"), N(), kGreater),
        NullPair("Boolean_Null", B(true), N(), kGreater),
        NullPair("Date_Null", Dt(10.5), N(), kGreater),

        //  name                a           b          Add            Subtract        Multiply         Divide          DIV         MOD        AND        OR         Compare
        {"Integer_Integer",   I(7),      I(2),      Is(I(9)),      Is(I(5)),       Is(I(14)),       Is(D(3.5)),     Is(I(3)),   Is(I(1)),  Is(I(2)),  Is(I(7)),  kGreater},
        {"Integer_Real",      I(7),      D(2.5),    Is(D(9.5)),    Is(D(4.5)),     Is(D(17.5)),     Is(D(2.8)),     Is(I(3)),   Is(I(1)),  Is(I(2)),  Is(I(7)),  kGreater},
        {"Integer_Currency",  I(7),      Cur(2.5),  Is(Cur(9.5)),  Is(Cur(4.5)),   Is(Cur(17.5)),   Is(D(2.8)),     Is(I(3)),   Is(I(1)),  Is(I(2)),  Is(I(7)),  kGreater},
        {"Integer_Text",      I(7),      T("2"),    Is(D(9)),      Is(D(5)),       Is(D(14)),       Is(D(3.5)),     Is(I(3)),   Is(I(1)),  Is(I(2)),  Is(I(7)),  kGreater},
        {"Integer_Boolean",   I(7),      B(true),   Is(I(6)),      Is(I(8)),       Is(I(-7)),       Is(D(-7)),      Is(I(-7)),  Is(I(0)),  Is(I(7)),  Is(I(-1)), kGreater},
        {"Integer_Date",      I(7),      Dt(2.5),   Is(Dt(9.5)),   Is(Dt(4.5)),    Is(D(17.5)),     Is(D(2.8)),     Is(I(3)),   Is(I(1)),  Is(I(2)),  Is(I(7)),  kGreater},

        {"Real_Integer",      D(7.5),    I(2),      Is(D(9.5)),    Is(D(5.5)),     Is(D(15)),       Is(D(3.75)),    Is(I(4)),   Is(I(0)),  Is(I(0)),  Is(I(10)), kGreater},
        {"Real_Real",         D(7.5),    D(2.5),    Is(D(10)),     Is(D(5)),       Is(D(18.75)),    Is(D(3)),       Is(I(4)),   Is(I(0)),  Is(I(0)),  Is(I(10)), kGreater},
        {"Real_Currency",     D(7.5),    Cur(2.5),  Is(Cur(10)),   Is(Cur(5)),     Is(Cur(18.75)),  Is(D(3)),       Is(I(4)),   Is(I(0)),  Is(I(0)),  Is(I(10)), kGreater},
        {"Real_Text",         D(7.5),    T("2"),    Is(D(9.5)),    Is(D(5.5)),     Is(D(15)),       Is(D(3.75)),    Is(I(4)),   Is(I(0)),  Is(I(0)),  Is(I(10)), kGreater},
        {"Real_Boolean",      D(7.5),    B(true),   Is(D(6.5)),    Is(D(8.5)),     Is(D(-7.5)),     Is(D(-7.5)),    Is(I(-8)),  Is(I(0)),  Is(I(8)),  Is(I(-1)), kGreater},
        {"Real_Date",         D(7.5),    Dt(2.5),   Is(Dt(10)),    Is(Dt(5)),      Is(D(18.75)),    Is(D(3)),       Is(I(4)),   Is(I(0)),  Is(I(0)),  Is(I(10)), kGreater},

        {"Currency_Integer",  Cur(7.5),  I(2),      Is(Cur(9.5)),  Is(Cur(5.5)),   Is(Cur(15)),     Is(Cur(3.75)),  Is(I(4)),   Is(I(0)),  Is(I(0)),  Is(I(10)), kGreater},
        {"Currency_Real",     Cur(7.5),  D(2.5),    Is(Cur(10)),   Is(Cur(5)),     Is(Cur(18.75)),  Is(Cur(3)),     Is(I(4)),   Is(I(0)),  Is(I(0)),  Is(I(10)), kGreater},
        {"Currency_Currency", Cur(7.5),  Cur(2.5),  Is(Cur(10)),   Is(Cur(5)),     Is(Cur(18.75)),  Is(D(3)),       Is(I(4)),   Is(I(0)),  Is(I(0)),  Is(I(10)), kGreater},
        {"Currency_Text",     Cur(7.5),  T("2"),    Is(Cur(9.5)),  Is(Cur(5.5)),   Is(Cur(15)),     Is(Cur(3.75)),  Is(I(4)),   Is(I(0)),  Is(I(0)),  Is(I(10)), kGreater},
        {"Currency_Boolean",  Cur(7.5),  B(true),   Is(Cur(6.5)),  Is(Cur(8.5)),   Is(Cur(-7.5)),   Is(Cur(-7.5)),  Is(I(-8)),  Is(I(0)),  Is(I(8)),  Is(I(-1)), kGreater},
        {"Currency_Date",     Cur(7.5),  Dt(2.5),   Is(Dt(10)),    Is(Dt(5)),      Is(D(18.75)),    Is(D(3)),       Is(I(4)),   Is(I(0)),  Is(I(0)),  Is(I(10)), kGreater},

        {"Text_Integer",      T("7"),    I(2),      Is(D(9)),      Is(D(5)),       Is(D(14)),       Is(D(3.5)),     Is(I(3)),   Is(I(1)),  Is(I(2)),  Is(I(7)),  kGreater},
        {"Text_Real",         T("7"),    D(2.5),    Is(D(9.5)),    Is(D(4.5)),     Is(D(17.5)),     Is(D(2.8)),     Is(I(3)),   Is(I(1)),  Is(I(2)),  Is(I(7)),  kGreater},
        {"Text_Currency",     T("7"),    Cur(2.5),  Is(Cur(9.5)),  Is(Cur(4.5)),   Is(Cur(17.5)),   Is(D(2.8)),     Is(I(3)),   Is(I(1)),  Is(I(2)),  Is(I(7)),  kGreater},
        {"Text_Text",         T("7"),    T("2"),    Is(T("72")),   Is(D(5)),       Is(D(14)),       Is(D(3.5)),     Is(I(3)),   Is(I(1)),  Is(I(2)),  Is(I(7)),  kGreater},
        {"Text_Boolean",      T("7"),    B(true),   Is(D(6)),      Is(D(8)),       Is(D(-7)),       Is(D(-7)),      Is(I(-7)),  Is(I(0)),  Is(B(true)), Is(B(true)), kEqual},
        {"Text_Date",         T("7"),    Dt(2.5),   Is(Dt(9.5)),   Is(Dt(4.5)),    Is(D(17.5)),     Is(D(2.8)),     Is(I(3)),   Is(I(1)),  Is(I(2)),  Is(I(7)),  kGreater},

        {"Boolean_Integer",   B(true),   I(2),      Is(I(1)),      Is(I(-3)),      Is(I(-2)),       Is(D(-0.5)),    Is(I(0)),   Is(I(-1)), Is(I(2)),  Is(I(-1)), kLess},
        {"Boolean_Real",      B(true),   D(2.5),    Is(D(1.5)),    Is(D(-3.5)),    Is(D(-2.5)),     Is(D(-0.4)),    Is(I(0)),   Is(I(-1)), Is(I(2)),  Is(I(-1)), kLess},
        {"Boolean_Currency",  B(true),   Cur(2.5),  Is(Cur(1.5)),  Is(Cur(-3.5)),  Is(Cur(-2.5)),   Is(D(-0.4)),    Is(I(0)),   Is(I(-1)), Is(I(2)),  Is(I(-1)), kLess},
        {"Boolean_Text",      B(true),   T("2"),    Is(D(1)),      Is(D(-3)),      Is(D(-2)),       Is(D(-0.5)),    Is(I(0)),   Is(I(-1)), Is(B(true)), Is(B(true)), kEqual},
        {"Boolean_Boolean",   B(true),   B(true),   Is(D(-2)),     Is(D(0)),       Is(D(1)),        Is(D(1)),       Is(I(1)),   Is(I(0)),  Is(B(true)), Is(B(true)), kEqual},
        {"Boolean_Date",      B(true),   Dt(2.5),   Is(Dt(1.5)),   Is(Dt(-3.5)),   Is(D(-2.5)),     Is(D(-0.4)),    Is(I(0)),   Is(I(-1)), Is(I(2)),  Is(I(-1)), kLess},

        {"Date_Integer",      Dt(10.5),  I(2),      Is(Dt(12.5)),  Is(Dt(8.5)),    Is(D(21)),       Is(D(5.25)),    Is(I(5)),   Is(I(0)),  Is(I(2)),  Is(I(10)), kGreater},
        {"Date_Real",         Dt(10.5),  D(2.5),    Is(Dt(13)),    Is(Dt(8)),      Is(D(26.25)),    Is(D(4.2)),     Is(I(5)),   Is(I(0)),  Is(I(2)),  Is(I(10)), kGreater},
        {"Date_Currency",     Dt(10.5),  Cur(2.5),  Is(Dt(13)),    Is(Dt(8)),      Is(D(26.25)),    Is(D(4.2)),     Is(I(5)),   Is(I(0)),  Is(I(2)),  Is(I(10)), kGreater},
        {"Date_Text",         Dt(10.5),  T("2"),    Is(Dt(12.5)),  Is(Dt(8.5)),    Is(D(21)),       Is(D(5.25)),    Is(I(5)),   Is(I(0)),  Is(I(2)),  Is(I(10)), kGreater},
        {"Date_Boolean",      Dt(10.5),  B(true),   Is(Dt(9.5)),   Is(Dt(11.5)),   Is(D(-10.5)),    Is(D(-10.5)),   Is(I(-10)), Is(I(0)),  Is(I(10)), Is(I(-1)), kGreater},
        {"Date_Date",         Dt(10.5),  Dt(2.5),   Is(Dt(13)),    Is(D(8)),       Is(D(26.25)),    Is(D(4.2)),     Is(I(5)),   Is(I(0)),  Is(I(2)),  Is(I(10)), kGreater},
    };
}

// Parameterised over MatrixRow and has no setup of its own.
class ClassMatrix : public ::testing::TestWithParam<MatrixRow> {};

// Checks all nine expectations of one cell in a single test. Each failure message carries the row
// name plus the operation, so a failure points to one cell. The lambdas capture a and b by
// reference and run only inside ExpectOutcome.
TEST_P(ClassMatrix, EveryOperationGivesTheRuleOfItsCell) {
    const MatrixRow& row = GetParam();
    const Variant& a = row.a;
    const Variant& b = row.b;
    ExpectOutcome(row.add, [&] { return Add(a, b); }, row.name + " Add");
    ExpectOutcome(row.sub, [&] { return Subtract(a, b); }, row.name + " Subtract");
    ExpectOutcome(row.mul, [&] { return Multiply(a, b); }, row.name + " Multiply");
    ExpectOutcome(row.div, [&] { return Divide(a, b); }, row.name + " Divide");
    ExpectOutcome(row.intDiv, [&] { return IntDivide(a, b); }, row.name + " IntDivide");
    ExpectOutcome(row.mod, [&] { return Modulo(a, b); }, row.name + " Modulo");
    ExpectOutcome(row.logAnd, [&] { return And(a, b); }, row.name + " And");
    ExpectOutcome(row.logOr, [&] { return Or(a, b); }, row.name + " Or");
    // Compare returns a TCompareResult rather than a Variant, so it goes through ExpectResult<R>
    // with the fault and order of the row instead of ExpectOutcome.
    ExpectResult<R>(row.cmp.fault, row.cmp.result, [&] { return Compare(a, b); }, row.name + " Compare");
}

// Passes local copies to Add, then checks that those copies still equal the row's operands. The
// try covers Refused rows, whose Add throws. Only Exception is caught, so any other exception type
// still fails the test. Only Add is exercised here.
TEST_P(ClassMatrix, OperandsAreNotChanged) {
    const MatrixRow& row = GetParam();
    const Variant a = row.a;
    const Variant b = row.b;
    try {
        (void)Add(a, b);
    } catch (const Exception&) {
    }
    EXPECT_EQ(a, row.a);
    EXPECT_EQ(b, row.b);
}

// ValuesIn calls MatrixRows once when the suite is registered. Each test is named by passing its
// row name through TestName.
INSTANTIATE_TEST_SUITE_P(Cells, ClassMatrix, ::testing::ValuesIn(MatrixRows()),
                         [](const ::testing::TestParamInfo<MatrixRow>& info) { return TestName(info.param.name); });

// Every class of every type code, flag bits above 0xFFF ignored.
struct ClassRow {
    // name becomes the test suffix, value the Variant under test, and expected the class
    // ValueClass must report for it.
    const char* name;
    Variant value;
    TValueClass expected;
};

class ValueClasses : public ::testing::TestWithParam<ClassRow> {};

// Checks only the class reported for the value; no operation runs.
TEST_P(ValueClasses, TypeCodeGivesClass) {
    EXPECT_EQ(ValueClass(GetParam().value), GetParam().expected);
}

// Pins classes that the type names alone do not settle: Smallint and Byte are Integer, Int64 is
// Real rather than Integer, and both OleStr wide text and narrow String are Text.
INSTANTIATE_TEST_SUITE_P(Codes, ValueClasses,
    ::testing::Values(
        ClassRow{"Empty", E(), TValueClass::Empty},
        ClassRow{"Null", N(), TValueClass::Null},
        ClassRow{"Smallint", Variant::Smallint(-3), TValueClass::Integer},
        ClassRow{"Integer", I(3), TValueClass::Integer},
        ClassRow{"Byte", Variant::Byte(200), TValueClass::Integer},
        ClassRow{"Single", Variant::Single(1.5f), TValueClass::Real},
        ClassRow{"Double", D(1.5), TValueClass::Real},
        ClassRow{"Int64", I64(5), TValueClass::Real},
        ClassRow{"Currency", Cur(1), TValueClass::Currency},
        ClassRow{"Date", Dt(1), TValueClass::Date},
        ClassRow{"OleStr", W(u"x"), TValueClass::Text},
        ClassRow{"String", T("x"), TValueClass::Text},
        ClassRow{"Boolean", B(false), TValueClass::Boolean}),
    [](const ::testing::TestParamInfo<ClassRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qz::test
