// The digit writers of platform/DigitText.h: the eight digits written lane by lane in one word
// must be the digits written pair by pair, for every value they take; the text of a number
// without leading zeros must be the library's.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <limits>
#include <random>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/DigitText.h"

namespace qz {
namespace {

TEST(DigitText, EightDigitValuesAreThePairDigitsForEveryValue) {
    for (uint32_t x = 0; x < 100000000; ++x) {
        const uint64_t values = digits::EightDigitValues(x);
        char byWord[8];
        digits::StoreDigitWord(byWord, values | digits::kAsciiZeros);
        char byPairs[8];
        digits::EightDigits(byPairs, x);
        if (std::memcmp(byWord, byPairs, 8) != 0) {
            FAIL() << x << ": " << std::string_view(byWord, 8) << " instead of " << std::string_view(byPairs, 8);
        }
        // The trailing zero digits are the word's leading zero bytes.
        int zeros = 0;
        while (zeros < 8 && byPairs[7 - zeros] == '0') ++zeros;
        if (std::countl_zero(values) / 8 != zeros) FAIL() << x << ": " << zeros << " trailing zeros";
        // The number's text, moved past its leading zeros.
        char text[24];
        char expected[24];
        const std::string_view written(text, static_cast<size_t>(digits::Unsigned(text, x) - text));
        const std::string_view library(expected, static_cast<size_t>(std::to_chars(expected, expected + 24, x).ptr - expected));
        if (written != library) FAIL() << x << ": " << written;
    }
}

TEST(DigitText, SignedTextsAreTheLibrarys) {
    std::vector<int64_t> values = {0, -1, 9, -9, 10, 99999999, 100000000, -100000000, 9999999999999999,
                                   10000000000000000, std::numeric_limits<int64_t>::max(),
                                   std::numeric_limits<int64_t>::min()};
    std::mt19937_64 random(5);
    for (int i = 0; i < 200000; ++i) {
        const int64_t v = static_cast<int64_t>(random() >> (random() % 64));
        values.push_back(i % 2 == 0 ? v : -v);
    }
    for (const int64_t v : values) {
        char text[24];
        char expected[24];
        const std::string_view written(text, static_cast<size_t>(digits::Signed(text, v) - text));
        const std::string_view library(expected, static_cast<size_t>(std::to_chars(expected, expected + 24, v).ptr - expected));
        ASSERT_EQ(written, library) << v;
    }
}

}  // namespace
}  // namespace qz
