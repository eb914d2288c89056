// Test support for the built-in functions: a call's arguments as a list of values that
// records which positions the function evaluated, in what order, and a table-row form for
// cases that name a function, its arguments, and the expected value or message.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "expr/QziBuiltins.h"
#include "platform/Errors.h"
#include "platform/Variant.h"

namespace qz::test {

// An argument whose evaluation fails: proves that a function does not evaluate it.
inline constexpr const char* kNotToBeEvaluated = "argument evaluated that should not be";

// One argument: a value, or (nullopt) an argument that raises when evaluated.
using TestArg = std::optional<Variant>;
inline TestArg Failing() { return std::nullopt; }

class TRecordingArgs : public TCallArgs {
public:
    explicit TRecordingArgs(std::vector<TestArg> args) : args_(std::move(args)) {}

    int Count() const override { return static_cast<int>(args_.size()); }

    Variant Arg(int index) override {
        reads_.push_back(index);
        if (index < 0 || index >= Count()) ThrowListIndex(index);
        const TestArg& arg = args_[static_cast<size_t>(index)];
        if (!arg) throw Exception(kNotToBeEvaluated);
        return *arg;
    }

    // Every position asked for, in order, including a missing one that failed.
    const std::vector<int>& Reads() const { return reads_; }

private:
    std::vector<TestArg> args_;
    std::vector<int> reads_;
};

// Value shorthands for the case tables.
inline Variant S(std::string_view s) { return Variant::String(s); }
inline Variant I(int32_t x) { return Variant::Integer(x); }
inline Variant R(double x) { return Variant::Double(x); }
inline Variant Bool(bool x) { return Variant::Boolean(x); }
inline Variant Dt(double x) { return Variant::Date(x); }
inline Variant Nul() { return Variant::Null(); }
inline Variant Emp() { return Variant(); }

// What a call gave: a value, or the message of the error it raised.
struct CallOutcome {
    Variant value;
    std::optional<std::string> error;
    std::vector<int> reads;
};

// Looks the name up in the built-in table and calls it.
inline CallOutcome CallBuiltin(std::string_view name, std::vector<TestArg> args) {
    CallOutcome outcome;
    const TBuiltinFunction function = FindBuiltin(name);
    if (function == nullptr) {
        outcome.error = "no built-in named " + std::string(name);
        return outcome;
    }
    TRecordingArgs recording(std::move(args));
    try {
        outcome.value = function(recording);
    } catch (const std::exception& e) {
        outcome.error = e.what();
    }
    outcome.reads = recording.Reads();
    return outcome;
}

// One row of a case table: either `expected` or `error` is checked, and always the positions
// evaluated.
struct BuiltinCase {
    std::string label;  // the test's name: letters, digits and underscores
    std::string function;
    std::vector<TestArg> args;
    Variant expected;
    std::optional<std::string> error;
    std::vector<int> reads;
};

inline BuiltinCase Gives(std::string label, std::string function, std::vector<TestArg> args, Variant expected,
                         std::vector<int> reads) {
    return {std::move(label), std::move(function), std::move(args), std::move(expected), std::nullopt,
            std::move(reads)};
}

inline BuiltinCase Fails(std::string label, std::string function, std::vector<TestArg> args, std::string error,
                         std::vector<int> reads) {
    return {std::move(label), std::move(function), std::move(args), Variant(), std::move(error), std::move(reads)};
}

inline void PrintTo(const BuiltinCase& c, std::ostream* os) { *os << c.label; }

inline std::string CaseName(const testing::TestParamInfo<BuiltinCase>& info) { return info.param.label; }

inline void CheckCase(const BuiltinCase& c) {
    const CallOutcome outcome = CallBuiltin(c.function, c.args);
    if (c.error) {
        ASSERT_TRUE(outcome.error.has_value()) << c.function << " gave " << DebugString(outcome.value);
        EXPECT_EQ(*c.error, *outcome.error);
    } else {
        ASSERT_FALSE(outcome.error.has_value()) << c.function << " failed: " << *outcome.error;
        EXPECT_EQ(c.expected, outcome.value);
    }
    EXPECT_EQ(c.reads, outcome.reads) << "positions evaluated by " << c.function;
}

}  // namespace qz::test
