// Console lines and the top-level error report.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/Console.h"
#include "platform/Errors.h"

namespace qz {
namespace {

// Runs fn with descriptor fd sent to a temporary file; returns what was written there.
template <typename Fn>
std::string Capture(int fd, Fn fn) {
    // Flushing first keeps output buffered before the redirect from landing in the capture.
    std::fflush(stdout);
    std::fflush(stderr);
    FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    // Keeps a duplicate of the original descriptor so it can be put back after fn.
    const int saved = ::dup(fd);
    ::dup2(::fileno(file), fd);
    fn();
    // Flushes again so output fn left buffered reaches the temporary file before the descriptor is
    // restored.
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(saved, fd);
    ::close(saved);
    std::string text;
    // Reading starts again from the start of the file, which writing left at its end.
    std::rewind(file);
    char buf[256];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) text.append(buf, n);
    std::fclose(file);
    return text;
}

TEST(Console, LinesEndWithLfOrCrLf) {
    EXPECT_EQ(Capture(STDOUT_FILENO, [] { WriteConsoleLine("Advantage file not found."); }),
              "Advantage file not found.\n");
    // With the second argument true, the line ends in CR LF instead of LF.
    EXPECT_EQ(Capture(STDOUT_FILENO, [] { WriteConsoleLine("QUILLEX 2.6", true); }),
              "QUILLEX 2.6\r\n");
    EXPECT_EQ(Capture(STDOUT_FILENO, [] { WriteConsoleLine(""); }), "\n");
}

// Text left in the stdio buffer must come out before the line, not after it.
TEST(Console, BufferedOutputComesFirst) {
    EXPECT_EQ(Capture(STDOUT_FILENO,
                      [] {
                          std::fputs("buffered ", stdout);
                          WriteConsoleLine("line");
                      }),
              "buffered line\n");
}

TEST(Console, MessagesCanGoToStandardError) {
    std::string out;
    // Standard error is captured outside and standard output inside, so each stream's share is
    // seen separately.
    const std::string err = Capture(STDERR_FILENO, [&] {
        out = Capture(STDOUT_FILENO, [] {
            UseStandardErrorForMessages(true);
            WriteConsoleLine("to stderr");
            // The error RunGuarded reports follows the same switch, so "failed" also goes to
            // standard error.
            RunGuarded([]() -> int { throw EConvertError("failed"); });
            // Switched back so later tests write to standard output again.
            UseStandardErrorForMessages(false);
        });
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "to stderr\nfailed\n");
}

struct GuardCase {
    const char* name;
    std::function<int()> body;
    int status;
    const char* output;
};

class Guard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(Guard, ReportsEscapedErrors) {
    // -1 is not a status any case expects, so a body that never ran would show.
    int status = -1;
    const std::string out =
        Capture(STDOUT_FILENO, [&] { status = RunGuarded(GetParam().body); });
    EXPECT_EQ(status, GetParam().status);
    EXPECT_EQ(out, GetParam().output);
}

// A returned status passes through as it is. Any escaped error, whether one of the program's own,
// std::bad_alloc or a library's std::runtime_error, gives status 1 and its message as one line.
const GuardCase kGuardCases[] = {
    {"Success", [] { return 0; }, 0, ""},
    {"OwnStatus", [] { return 3; }, 3, ""},
    {"SystemError",
     []() -> int { throw EFOpenError("Cannot open file \"x\". No such file or directory"); }, 1,
     "Cannot open file \"x\". No such file or directory\n"},
    {"OutOfMemoryError", []() -> int { throw EOutOfMemory(msg::kOutOfMemory); }, 1,
     "Out of memory\n"},
    {"MemoryExhausted", []() -> int { throw std::bad_alloc(); }, 1, "Out of memory\n"},
    {"LibraryError", []() -> int { throw std::runtime_error("library failure"); }, 1,
     "library failure\n"},
    {"OutputBeforeErrorKept",
     []() -> int {
         // Unterminated pending text stays before the error message on the same line, so the
         // report does not drop or reorder earlier output.
         WriteConsoleLine("first");
         std::fputs("pending", stdout);
         throw EVariantError(msg::kInvalidVariantConversion);
     },
     1, "first\npendingInvalid variant type conversion\n"},
};

INSTANTIATE_TEST_SUITE_P(Bodies, Guard, ::testing::ValuesIn(kGuardCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Errors, MessageTexts) {
    EXPECT_EQ(msg::NotValidInteger("12a"), "'12a' is not a valid integer value");
    EXPECT_EQ(msg::NotValidFloat("x"), "'x' is not a valid floating point value");
    EXPECT_EQ(msg::NotValidDate("2/30"), "'2/30' is not a valid date");
    EXPECT_EQ(msg::ListIndexOutOfBounds(-1), "List index out of bounds (-1)");
    EXPECT_EQ(msg::CannotOpenFile("a b", "Permission denied"),
              "Cannot open file \"a b\". Permission denied");
    EXPECT_EQ(msg::CannotCreateFile("f", "R"), "Cannot create file \"f\". R");
    EXPECT_EQ(msg::CannotWriteFile("f", "R"), "Cannot write to file \"f\". R");
    // FAIL after the call makes a missing throw fail, instead of passing without reaching the
    // catch.
    try {
        ThrowListIndex(12);
        FAIL() << "no error";
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (12)");
    }
}

TEST(Errors, ClassesShareTheBase) {
    // Throws each error by value and catches it as the shared Exception base, so Message must
    // return the text of every subclass.
    const auto message = [](auto error) -> std::string {
        try {
            throw error;
        } catch (const Exception& e) {
            return e.Message();
        }
    };
    EXPECT_EQ(message(EZeroDivide(msg::kFloatDivisionByZero)), "Floating point division by zero");
    EXPECT_EQ(message(EFCreateError("c")), "c");
    EXPECT_EQ(message(EInvalidCast(msg::kInvalidClassTypecast)), "Invalid class typecast");
}

}  // namespace
}  // namespace qz
