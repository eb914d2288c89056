// The command line rebuilt from argv as one text, and the executable's path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CommandLine.h"
#include "platform/Streams.h"

namespace qz {
namespace {

// Parameterized test names may hold only letters, digits and underscores, so every other byte
// becomes '_'.
std::string NameOf(const char* text) {
    std::string name = text;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
}

struct QuoteCase {
    const char* name;
    std::string arg;
    std::string quoted;
};

class Quoting : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(Quoting, QuotesOnlyWhatNeedsIt) { EXPECT_EQ(QuoteArgument(GetParam().arg), GetParam().quoted); }

// Only an empty argument, one holding a byte from 1 to 32, or one holding a quote gets quoted.
// Backslashes are doubled only before a quote or before the closing quote; 0xA0 is not a blank.
const QuoteCase kQuoteCases[] = {
    {"Plain", "table.adt", "table.adt"},
    {"Option", "/delimiter=;", "/delimiter=;"},
    {"Empty", "", "\"\""},
    {"Space", "my table.adt", "\"my table.adt\""},
    {"Tab", "a\tb", "\"a\tb\""},
    {"ControlCode", "a\x01", "\"a\x01\""},
    {"Newline", "a\nb", "\"a\nb\""},
    {"Quote", "say \"hi\"", "\"say \\\"hi\\\"\""},
    {"QuoteAlone", "\"", "\"\\\"\""},
    {"QuoteNoBlank", "a\"b", "\"a\\\"b\""},
    {"BackslashesNoQuoting", "dir\\sub\\", "dir\\sub\\"},
    {"InnerBackslashesKept", "a\\\\b c", "\"a\\\\b c\""},
    {"TrailingBackslashDoubled", "dir\\ x\\", "\"dir\\ x\\\\\""},
    {"TwoTrailingBackslashes", "a b\\\\", "\"a b\\\\\\\\\""},
    {"BackslashBeforeQuote", "a\\\"b", "\"a\\\\\\\"b\""},
    {"TwoBackslashesBeforeQuote", "\\\\\"", "\"\\\\\\\\\\\"\""},
    {"HighBytesPass", "caf\xE9", "caf\xE9"},
    {"HighByteIsNoBlank", "\xA0", "\xA0"},
    {"Filter", "/where=NAME = 'x y'", "\"/where=NAME = 'x y'\""},
};

INSTANTIATE_TEST_SUITE_P(Args, Quoting, ::testing::ValuesIn(kQuoteCases),
                         [](const auto& info) { return NameOf(info.param.name); });

// Splits a command line by the rules the quoting is made for: blanks separate arguments,
// double quotes open and close quoted stretches, backslashes are literal unless a double
// quote follows, where each pair gives one backslash and an odd one a literal quote.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> args;
    size_t i = 0;
    // Blanks are bytes 1..32, so NUL and high bytes such as 0xA0 stay inside an argument.
    const auto blank = [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        // The cast to unsigned keeps bytes of 128 and up from reading as negative and counting as
        // blanks.
        return u >= 1 && u <= 32;
    };
    while (true) {
        while (i < text.size() && blank(text[i])) ++i;
        if (i >= text.size()) break;
        std::string arg;
        bool quoted = false;
        // Inside a quoted stretch, blanks belong to the argument.
        while (i < text.size() && (quoted || !blank(text[i]))) {
            if (text[i] == '\\') {
                size_t n = 0;
                while (i < text.size() && text[i] == '\\') {
                    ++n;
                    ++i;
                }
                // For example, three backslashes and a quote give one backslash and a literal
                // quote; two backslashes and a quote give one backslash, and the quote then opens
                // or closes quoting.
                if (i < text.size() && text[i] == '"') {
                    arg.append(n / 2, '\\');
                    if (n % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(n, '\\');
                }
            } else if (text[i] == '"') {
                // The quote itself is dropped; it only switches whether blanks split.
                quoted = !quoted;
                ++i;
            } else {
                arg += text[i++];
            }
        }
        // Pushed even when empty, so "" comes back as an empty argument.
        args.push_back(arg);
    }
    return args;
}

TEST(CommandLine, SplitsBackIntoTheSameArguments) {
    const std::vector<std::string> args = {
        "/usr/bin/quillex", "my table.adt", "", "out.txt", "say \"hi\"", "dir\\ x\\",
        "a\\\"b", "\\\\\"", "\"", "a\tb", "caf\xE9", "/where=NAME = 'x y'", "\\", "\\\\ "};
    // The arguments include an empty one, trailing backslashes, quotes after backslashes and high
    // bytes, each an edge of the quoting rules.
    const std::string text = BuildCommandLine(args);
    EXPECT_EQ(Split(text), args) << text;
}

TEST(CommandLine, JoinsWithSingleSpaces) {
    EXPECT_EQ(BuildCommandLine({"quillex", "a b", "", "c"}), "quillex \"a b\" \"\" c");
    EXPECT_EQ(BuildCommandLine({}), "");
}

TEST(CommandLine, InitStoresTheRebuiltText) {
    // The command line text is process-wide state, so it is saved here and restored at the end for
    // the other tests.
    const std::string saved = CommandLineText();
    std::string a0 = "/opt/q x/quillex", a1 = "t.adt", a2 = "out file.txt";
    // argv ends with a null pointer, as a real one does; argc 3 counts only the strings.
    char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
    InitCommandLine(3, argv);
    EXPECT_EQ(CommandLineText(), "\"/opt/q x/quillex\" t.adt \"out file.txt\"");
    SetCommandLineText("q a b");
    EXPECT_EQ(CommandLineText(), "q a b");
    SetCommandLineText(saved);
}

// The path must be absolute, exist, and end in the name of the binary that holds these tests.
TEST(CommandLine, ExecutablePathIsThisProgram) {
    const std::string path = ExecutablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], '/');
    EXPECT_EQ(ExtractFileName(path), "platform_tests");
    EXPECT_TRUE(FileExists(path));
}

}  // namespace
}  // namespace qz
