// The clock, random numbers, aggregates over the argument list, rounding and arithmetic,
// powers and logarithms, and the logic functions IIF and ISNULL. Each reads its arguments in
// the order its row of the built-in table gives.
#include <cmath>
#include <cstdint>
#include <string>

#include "expr/QziBuiltinRoutines.h"
#include "expr/QziNumeric.h"
#include "expr/QziRandom.h"
#include "expr/QziValues.h"
#include "platform/Convert.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"

namespace qz {

namespace {

// Natural logarithm in extended precision; 0 is a division by zero, a negative value an
// invalid operation.
long double CheckedLn(double x) {
    if (x == 0) throw EZeroDivide(msg::kFloatDivisionByZero);
    if (x < 0 || std::isnan(x)) throw EInvalidOp(msg::kInvalidFloatOperation);
    return std::log(static_cast<long double>(x));
}

}  // namespace

const Variant& GreaterValue(const Variant& current, const Variant& candidate) {
    return Compare(current, candidate) == TCompareResult::Less ? candidate : current;
}

const Variant& LesserValue(const Variant& current, const Variant& candidate) {
    if (current.IsNull()) return candidate;
    return Compare(current, candidate) == TCompareResult::Greater ? candidate : current;
}

// GETDATE and NOW: the local date and time; arguments are ignored and not evaluated.
Variant BiNow(TCallArgs&) { return Variant::Date(Now()); }

// RANDOM(Range): an Integer in 0 to Range - 1; written bare, a Double in [0, 1).
Variant BiRandom(TCallArgs& args) {
    if (args.Count() == 0) return Variant::Double(RandomReal());
    const int32_t range = ToInteger(args.Arg(0));
    return Variant::Integer(RandomInteger(range));
}

// MAX: starts from the Integer 0, so it never yields less than 0 and a Null never wins.
Variant BiMax(TCallArgs& args) {
    Variant result = Variant::Integer(0);
    for (int i = 0; i < args.Count(); ++i) {
        Variant b = args.Arg(i);
        if (&GreaterValue(result, b) == &b) result = std::move(b);
    }
    return result;
}

// MIN: starts from Null and always takes the first argument; a later Null (less than
// everything) replaces the minimum, and the argument after it is taken again.
Variant BiMin(TCallArgs& args) {
    Variant result = Variant::Null();
    for (int i = 0; i < args.Count(); ++i) {
        Variant b = args.Arg(i);
        if (&LesserValue(result, b) == &b) result = std::move(b);
    }
    return result;
}

namespace {
Variant SumOf(TCallArgs& args) {
    Variant sum = Variant::Integer(0);
    for (int i = 0; i < args.Count(); ++i) sum = Add(sum, args.Arg(i));
    return sum;
}
}  // namespace

Variant BiSum(TCallArgs& args) { return SumOf(args); }

Variant BiAvg(TCallArgs& args) {
    const Variant sum = SumOf(args);
    return Divide(sum, Variant::Integer(args.Count()));
}

// COUNT: one less than the number of arguments, none of them evaluated.
Variant BiCount(TCallArgs& args) { return Variant::Integer(args.Count() - 1); }

Variant BiFrac(TCallArgs& args) {
    const double x = ToReal(args.Arg(0));
    return CheckedDouble(x - std::trunc(x));
}

Variant BiInt(TCallArgs& args) { return CheckedDouble(std::trunc(ToReal(args.Arg(0)))); }

// ROUND: to the nearest integer, ties to even; beyond 32 bits an invalid operation.
Variant BiRound(TCallArgs& args) {
    const double r = RoundHalfEven(ToReal(args.Arg(0)));
    if (!(r >= static_cast<double>(INT32_MIN) && r <= static_cast<double>(INT32_MAX))) {
        throw EInvalidOp(msg::kInvalidFloatOperation);
    }
    return Variant::Integer(static_cast<int32_t>(r));
}

Variant BiDiv(TCallArgs& args) {
    const Variant a = args.Arg(0);
    const Variant b = args.Arg(1);
    return IntDivide(a, b);
}

Variant BiMod(TCallArgs& args) {
    const Variant a = args.Arg(0);
    const Variant b = args.Arg(1);
    return Modulo(a, b);
}

Variant BiAbs(TCallArgs& args) { return CheckedDouble(std::fabs(ToReal(args.Arg(0)))); }

// POWER(Base, Exponent): the rules of "^", without its cleaning of number texts.
Variant BiPower(TCallArgs& args) {
    const double base = ToReal(args.Arg(0));
    const double exponent = ToReal(args.Arg(1));
    return CheckedDouble(static_cast<double>(Power(base, exponent)));
}

Variant BiExp(TCallArgs& args) { return CheckedDouble(std::exp(ToReal(args.Arg(0)))); }

Variant BiLn(TCallArgs& args) { return CheckedDouble(static_cast<double>(CheckedLn(ToReal(args.Arg(0))))); }

// LOG: LN(X) / LN(10), divided in extended precision.
Variant BiLog(TCallArgs& args) {
    const long double ln = CheckedLn(ToReal(args.Arg(0)));
    return CheckedDouble(static_cast<double>(ln / std::log(10.0L)));
}

Variant BiSqr(TCallArgs& args) {
    const double x = ToReal(args.Arg(0));
    return CheckedDouble(x * x);
}

Variant BiSqrt(TCallArgs& args) {
    const double x = ToReal(args.Arg(0));
    if (x < 0) throw EInvalidOp(msg::kInvalidFloatOperation);
    return CheckedDouble(std::sqrt(x));
}

// PERCENT(A, B): A * B / 100.
Variant BiPercent(TCallArgs& args) {
    const Variant a = args.Arg(0);
    const Variant b = args.Arg(1);
    return Divide(Multiply(a, b), Variant::Integer(100));
}

// IIF(Condition, A, B): only the chosen argument is evaluated.
Variant BiIif(TCallArgs& args) {
    const bool condition = ToBoolean(args.Arg(0));
    return condition ? args.Arg(1) : args.Arg(2);
}

// ISNULL(V): Null, Empty, or a value whose text is empty.
Variant BiIsNull(TCallArgs& args) {
    const Variant v = args.Arg(0);
    std::string scratch;
    return Variant::Boolean(v.IsNull() || v.IsEmpty() || ValueTextView(v, scratch).empty());
}

}  // namespace qz
