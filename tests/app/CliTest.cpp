// The program as a user runs it: usage text, option errors, exit statuses.
#include <gtest/gtest.h>

#include <filesystem>

#include "RunProgram.h"

namespace qz::test {
namespace {

// Lines end in CRLF. The text goes to standard output with exit status 0 whenever fewer than two
// arguments are given.
const std::string kUsage =
    "QUILLEX 2.6\r\n"
    "convert Advantage tables into text files\r\n"
    "\r\n"
    "QUILLEX.EXE <source.adt> <target.txt> [/h [/f]] [/delimiter=<separator>] [/qualifier=<char>] "
    "[/recordseparator=<crlf|cr|lf|>] [/fields=<field1;field2;...>] [where=<filter>]\r\n";

TEST(Cli, UsageWithoutArguments) {
    const RunResult r = RunQuillex({});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, kUsage);
    EXPECT_EQ(r.err, "");
}

// With only the source argument, the program prints usage and creates nothing in the working
// folder.
TEST(Cli, UsageWithOneArgumentTouchesNoFile) {
    const std::string dir = MakeTempFolder();
    const RunResult r = RunQuillex({"t.adt"}, dir);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, kUsage);
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    std::filesystem::remove_all(dir);
}

// A backslash code after /delimiter= must be an integer. When it is not, the message goes to
// standard output, the exit status is 1 and no target file is created.
TEST(Cli, CharacterCodeErrorCreatesNothing) {
    const std::string dir = MakeTempFolder();
    const RunResult r = RunQuillex({"a.adt", "b.txt", "/delimiter=\\x"}, dir);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "'x' is not a valid integer value\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qz::test
