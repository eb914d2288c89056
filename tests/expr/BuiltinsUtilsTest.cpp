// The padding utilities: RepeatChar, PadLeft and PadRight.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "BuiltinTestArgs.h"
#include "expr/QziUtils.h"

namespace qz {
namespace {

// Counts of zero or below give an empty text rather than failing. The null-character case compares
// against std::string(3, '\0') because a string literal would end at its first null, so it checks
// that all three bytes are kept.
TEST(RepeatChar, CountsOfCharacters) {
    EXPECT_EQ("", RepeatChar('x', 0));
    EXPECT_EQ("", RepeatChar('x', -3));
    EXPECT_EQ("x", RepeatChar('x', 1));
    EXPECT_EQ("*****", RepeatChar('*', 5));
    EXPECT_EQ(std::string(3, '\0'), RepeatChar('\0', 3));
}

// One row serves both padding functions: label names the generated test, s and length are the
// inputs, c is the fill character, and left and right are the texts PadLeft and PadRight must
// return.
struct PadCase {
    const char* label;
    const char* s;
    long long length;
    char c;
    const char* left;
    const char* right;
};

class Padding : public testing::TestWithParam<PadCase> {};

TEST_P(Padding, BothSides) {
    const PadCase& p = GetParam();
    EXPECT_EQ(p.left, PadLeft(p.s, p.length, p.c));
    EXPECT_EQ(p.right, PadRight(p.s, p.length, p.c));
}

// Texts longer than length are cut to their first length characters by both functions. Any length
// of zero or below, down to -9223372036854775807, gives an empty text.
INSTANTIATE_TEST_SUITE_P(Cases, Padding, testing::Values(
    PadCase{"shorter_text_padded", "ab", 5, '*', "***ab", "ab***"},
    PadCase{"longer_text_cut_to_its_start", "abcdef", 3, ' ', "abc", "abc"},
    PadCase{"exact_length", "abc", 3, '-', "abc", "abc"},
    PadCase{"zero_length", "ab", 0, ' ', "", ""},
    PadCase{"negative_length", "ab", -1, ' ', "", ""},
    PadCase{"least_length", "ab", -9223372036854775807LL, ' ', "", ""},
    PadCase{"empty_text", "", 2, '0', "00", "00"},
    PadCase{"one_character", "x", 1, '.', "x", "x"}),
    [](const auto& info) { return std::string(info.param.label); });

// PADL("a", 2000000000) builds a text of two thousand million characters, or fails cleanly
// with std::bad_alloc (reported as "Out of memory") where memory does not allow it.
TEST(PaddingHuge, LargestLengthsBuildOrFailCleanly) {
    const int32_t length = 2000000000;
    test::TRecordingArgs args({test::S("a"), test::I(length)});
    try {
        const Variant padded = FindBuiltin("PADL")(args);
        ASSERT_EQ(varString, padded.Type());
        const std::string& text = padded.StringValue();
        ASSERT_EQ(static_cast<size_t>(length), text.size());
        EXPECT_EQ(' ', text.front());
        EXPECT_EQ(' ', text[text.size() - 2]);
        EXPECT_EQ('a', text.back());
    } catch (const std::bad_alloc&) {
        // A refused allocation counts as a pass, so the test fails only on a wrong result or on an
        // exception of another type.
        SUCCEED() << "memory refused";
    }
}

}  // namespace
}  // namespace qz
