// Shared helpers of the value-rule tests: short constructors for values and the expected
// outcome of an operation, either a value (type code and payload) or a fault (exception class
// and exact message).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "expr/QziValues.h"
#include "platform/Errors.h"
#include "platform/Variant.h"

namespace qz::test {

// E gives a default-constructed Variant and N the explicit Null one. The tests keep the two apart,
// so a rule can treat an empty operand differently from a Null one.
inline Variant E() { return Variant(); }
inline Variant N() { return Variant::Null(); }
inline Variant I(int32_t x) { return Variant::Integer(x); }
inline Variant D(double x) { return Variant::Double(x); }
// A currency amount written as a decimal number; every amount used is exact in 1/10000 units.
inline Variant Cur(double amount) { return Variant::Currency(std::llround(amount * 10000)); }
// Units passes the raw 1/10000 count straight through. Units(15000) and Cur(1.5) build the same
// value, because llround(1.5 * 10000) is 15000.
inline Variant Units(int64_t units) { return Variant::Currency(units); }
inline Variant T(std::string_view s) { return Variant::String(s); }
inline Variant W(std::u16string_view s) { return Variant::Wide(s); }
inline Variant B(bool x) { return Variant::Boolean(x); }
inline Variant Dt(double x) { return Variant::Date(x); }
inline Variant I64(int64_t x) { return Variant::Int64(x); }

// None means a value is expected. Every other member names one exception class plus one exact
// message, as checked in ExpectFault. Operation and Conversion share EVariantError and differ only
// in their message.
enum class Fault { None, Operation, Conversion, DivByZero, ZeroDivide, InvalidOp, Overflow };

struct Outcome {
    Fault fault = Fault::None;
    Variant value;
};
// Fails leaves the value default-constructed; ExpectResult never compares it, because any result
// counts as a failure once the fault is not None.
inline Outcome Is(Variant v) { return Outcome{Fault::None, std::move(v)}; }
inline Outcome Fails(Fault f) { return Outcome{f, Variant()}; }

// The names only go into failure messages. The final "?" is reached only for a value outside the
// enumerators.
inline const char* FaultName(Fault f) {
    switch (f) {
        case Fault::None: return "no fault";
        case Fault::Operation: return "EVariantError \"Invalid variant operation\"";
        case Fault::Conversion: return "EVariantError \"Invalid variant type conversion\"";
        case Fault::DivByZero: return "EDivByZero \"Division by zero\"";
        case Fault::ZeroDivide: return "EZeroDivide \"Floating point division by zero\"";
        case Fault::InvalidOp: return "EInvalidOp \"Invalid floating point operation\"";
        case Fault::Overflow: return "EOverflow \"Floating point overflow\"";
    }
    return "?";
}

// Checks that the exception is of the fault's class and carries its exact message.
inline void ExpectFault(Fault expected, const Exception& e, const std::string& what) {
    // The class and the message are checked by separate EXPECTs, so an exception of the right
    // class with the wrong text is reported, and so is the reverse. Under None, any exception
    // fails the test.
    switch (expected) {
        case Fault::None:
            ADD_FAILURE() << what << ": unexpected " << e.Message();
            return;
        case Fault::Operation:
            EXPECT_NE(dynamic_cast<const EVariantError*>(&e), nullptr) << what;
            EXPECT_EQ(e.Message(), "Invalid variant operation") << what;
            return;
        case Fault::Conversion:
            EXPECT_NE(dynamic_cast<const EVariantError*>(&e), nullptr) << what;
            EXPECT_EQ(e.Message(), "Invalid variant type conversion") << what;
            return;
        case Fault::DivByZero:
            EXPECT_NE(dynamic_cast<const EDivByZero*>(&e), nullptr) << what;
            EXPECT_EQ(e.Message(), "Division by zero") << what;
            return;
        case Fault::ZeroDivide:
            EXPECT_NE(dynamic_cast<const EZeroDivide*>(&e), nullptr) << what;
            EXPECT_EQ(e.Message(), "Floating point division by zero") << what;
            return;
        case Fault::InvalidOp:
            EXPECT_NE(dynamic_cast<const EInvalidOp*>(&e), nullptr) << what;
            EXPECT_EQ(e.Message(), "Invalid floating point operation") << what;
            return;
        case Fault::Overflow:
            EXPECT_NE(dynamic_cast<const EOverflow*>(&e), nullptr) << what;
            EXPECT_EQ(e.Message(), "Floating point overflow") << what;
            return;
    }
}

// Runs `compute` and checks its result against the expected outcome.
template <typename T, typename Compute>
void ExpectResult(Fault expectedFault, const T& expectedValue, Compute&& compute, const std::string& what) {
    try {
        // compute runs once, and its result is converted to T. An exception not derived from
        // Exception is not caught here, so it escapes to gtest, which fails the test.
        const T actual = compute();
        if (expectedFault != Fault::None) {
            ADD_FAILURE() << what << ": expected " << FaultName(expectedFault) << ", got a result";
            return;
        }
        // Reached only when no fault was expected. It needs operator== between two T values.
        EXPECT_EQ(actual, expectedValue) << what;
    } catch (const Exception& e) {
        ExpectFault(expectedFault, e, what);
    }
}

template <typename Compute>
void ExpectOutcome(const Outcome& expected, Compute&& compute, const std::string& what) {
    // T is fixed to Variant, so compute must return something convertible to Variant.
    ExpectResult<Variant>(expected.fault, expected.value, std::forward<Compute>(compute), what);
}

// Expects `compute` to fail with the fault.
template <typename Compute>
void ExpectFails(Fault fault, Compute&& compute, const std::string& what) {
    try {
        // The result is discarded; only whether compute throws matters.
        compute();
        ADD_FAILURE() << what << ": expected " << FaultName(fault) << ", got a result";
    } catch (const Exception& e) {
        ExpectFault(fault, e, what);
    }
}

// Test names may hold only letters, digits and underscores.
inline std::string TestName(std::string_view name) {
    std::string out;
    for (const char c : name) {
        // Only ASCII letters and digits are kept. Every other byte becomes '_', including each
        // byte of a multibyte character, so the length never changes: "a+b c" becomes "a_b_c".
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        out += keep ? c : '_';
    }
    return out;
}

}  // namespace qz::test
