// Tests that need something outside the project (a database server, a command-line program, a
// device file) skip, saying why, when it is missing on a developer's machine, but fail when the
// run is continuous integration: there every such test must really run, and a skip would count
// as passed.
//
//   if (!PostgresAnswers(why)) QZ_SKIP_OR_FAIL_IN_CI(why);
//
// The run is continuous integration when the environment variable CI is set to anything but
// "", "0" or "false" (.ci/run sets CI=true).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace qz::test {

inline bool InContinuousIntegration() {
    const char* value = std::getenv("CI");
    if (value == nullptr) return false;
    const std::string v = value;
    return !(v.empty() || v == "0" || v == "false" || v == "FALSE" || v == "False");
}

}  // namespace qz::test

// Ends the current test: skipped with the reason, or failed with it under continuous
// integration. Use as a statement in a test body (it returns from the function).
#define QZ_SKIP_OR_FAIL_IN_CI(why)                                                          \
    do {                                                                                    \
        const std::string qz_missing_reason_ = (why);                                       \
        if (::qz::test::InContinuousIntegration()) {                                        \
            GTEST_FAIL() << "required under CI but unavailable: " << qz_missing_reason_;   \
        }                                                                                   \
        GTEST_SKIP() << qz_missing_reason_;                                                 \
    } while (false)
