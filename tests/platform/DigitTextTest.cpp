// The digit writers of platform/DigitText.h: the eight digits written lane by lane in one word
// must be the digits written pair by pair, for every value they take.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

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
    }
}

}  // namespace
}  // namespace qz
