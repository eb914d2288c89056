/*
 * Checks how ScanParameter splits a raw command line into arguments under quote and backslash
 * rules. It also checks the counting and indexed fetching built on that split, and that
 * BuildCommandLine output splits back into the same arguments. SplitAll calls ScanParameter over
 * one shared cursor until it returns false, checking the reported length on every call.
 */
#include "app/CmdLineHelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CommandLine.h"

namespace qz {
namespace {

std::vector<std::string> SplitAll(std::string_view text) {
    std::vector<std::string> args;
    size_t cursor = 0;
    for (;;) {
        std::string arg;
        // Starting at 99 catches a length left unset: on success it must equal the argument's
        // size, and at the end it must be 0.
        size_t length = 99;
        if (!ScanParameter(text, cursor, &arg, &length)) {
            EXPECT_EQ(length, 0u);
            break;
        }
        EXPECT_EQ(length, arg.size());
        args.push_back(arg);
    }
    return args;
}

struct ScanCase {
    const char* name;
    std::string text;
    std::vector<std::string> args;
};

// Backslashes count only before a quote: each pair becomes one backslash, and an odd one makes the
// quote literal. Outside quotes, tab, space and control bytes such as 0x01 and 0x1F separate
// arguments; bytes above 0x7F do not.
TEST(ScanParameter, SplitsRawCommandLines) {
    const ScanCase cases[] = {
        {"empty text", "", {}},
        {"blanks only", " \t\x01 ", {}},
        {"plain words", "prog a b", {"prog", "a", "b"}},
        {"quoted folder with backslashes", R"(p "C:\Data Files\t.adt")", {"p", R"(C:\Data Files\t.adt)"}},
        {"backslash before quote is a literal quote", R"(p a\"b)", {"p", "a\"b"}},
        {"two backslashes then quote open a stretch", R"(p a\\"b c")", {"p", R"(a\b c)"}},
        {"three backslashes then quote", R"(p a\\\"b)", {"p", R"(a\"b)"}},
        {"backslashes not before a quote stay", R"(p a\\b\)", {"p", R"(a\\b\)"}},
        {"quoted stretch joins text around it", R"(p ab"c d"ef)", {"p", "abc def"}},
        {"two quotes alone make an empty argument", R"(p "" x)", {"p", "", "x"}},
        {"quote closing at end of text", R"(p "open)", {"p", "open"}},
        {"tab and control characters separate", "p\ta\x01" "b\x1f" "c", {"p", "a", "b", "c"}},
        {"tab inside quotes is kept", "p \"a\tb\"", {"p", "a\tb"}},
        {"high bytes are not blanks", "p \xa0x\xff", {"p", "\xa0x\xff"}},
        {"quotes anywhere in an argument", R"(p /where="CITY=New York")", {"p", "/where=CITY=New York"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitAll(c.text), c.args);
    }
}

// The program name is not counted, so "prog" alone gives 0. An empty quoted argument counts, and
// fetching past the last argument gives empty text.
TEST(ScanParameter, CountingAndFetching) {
    const std::string text = R"(prog first "second arg" "")";
    EXPECT_EQ(ParameterCountOf(text), 3);
    EXPECT_EQ(ParameterAtOf(text, 1), "first");
    EXPECT_EQ(ParameterAtOf(text, 2), "second arg");
    EXPECT_EQ(ParameterAtOf(text, 3), "");
    EXPECT_EQ(ParameterAtOf(text, 4), "");
    EXPECT_EQ(ParameterCountOf("prog"), 0);
}

// The first entry is the program name, so the count is one less than the vector's size. Every
// other entry, including empty ones, quotes and trailing backslashes, must come back unchanged.
TEST(ScanParameter, ArgumentsSurviveTheArgvRoundTrip) {
    const std::vector<std::string> args = {
        "/usr/bin/quillex", "plain", "", " ", "with space", "tab\there", "quote\"inside",
        "\"", "\\", "\\\\", "trailing\\", "trailing\\\\", "a\\\"b", "\\\"", "\"\\",
        "mixed \\\" and \\\\\" end\\", "ctl\x01\x1f", "high\xe9\xff", "/where=A=\"x y\"",
    };
    const std::string text = BuildCommandLine(args);
    ASSERT_EQ(ParameterCountOf(text), static_cast<int>(args.size()) - 1);
    for (size_t i = 1; i < args.size(); ++i) {
        SCOPED_TRACE(args[i]);
        EXPECT_EQ(ParameterAtOf(text, static_cast<int>(i)), args[i]);
    }
}

}  // namespace
}  // namespace qz
