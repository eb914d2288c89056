// Decimal digits written straight into a character buffer: the pieces of the number, date and
// time texts. The caller provides the room.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace qz::digits {

// Appends the characters from first to last. (append(first, last) goes through the general
// replace of std::string, several times slower for the short texts written here.)
inline void AppendRange(std::string& out, const char* first, const char* last) {
    out.append(first, static_cast<size_t>(last - first));
}

inline constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The two digits of x (0 to 99), a leading zero included.
inline char* TwoDigits(char* p, uint32_t x) {
    std::memcpy(p, kPairs + 2 * x, 2);
    return p + 2;
}

// x (0 to 99) without a leading zero.
inline char* OneOrTwoDigits(char* p, uint32_t x) {
    if (x < 10) {
        *p = static_cast<char>('0' + x);
        return p + 1;
    }
    return TwoDigits(p, x);
}

// The four digits of x (0 to 9999), leading zeros included.
inline char* FourDigits(char* p, uint32_t x) {
    TwoDigits(p, x / 100);
    return TwoDigits(p + 2, x % 100);
}

// The eight digits of x (0 to 99999999), leading zeros included.
inline char* EightDigits(char* p, uint32_t x) {
    FourDigits(p, x / 10000);
    return FourDigits(p + 4, x % 10000);
}

// The eight digits of x (0 to 99999999), leading zeros included, as the values 0 to 9 in the
// bytes of a 64-bit word in the order they are written (the first digit in the lowest byte):
// splitting into halves, quarters and single digits happens in all lanes of the word at once.
// Adding kAsciiZeros makes the text; the zero digits at the end are the word's leading zero
// bytes, so that std::countl_zero(word) / 8 counts them (8 for x = 0).
inline constexpr uint64_t kAsciiZeros = 0x3030303030303030ull;
inline uint64_t EightDigitValues(uint32_t x) {
    // Two lanes of 32 bits: x / 10000 (written first) and x % 10000.
    const uint64_t halves = (x / 10000) | (uint64_t{x % 10000} << 32);
    // In each lane below 10000, y * 10486 >> 20 is y / 100; the product stays within its lane.
    const uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007Full;
    const uint64_t quarters = hundreds | ((halves - 100 * hundreds) << 16);
    // In each 16-bit lane below 100, y * 103 >> 10 is y / 10.
    const uint64_t tens = ((quarters * 103) >> 10) & 0x000F000F000F000Full;
    return tens | ((quarters - 10 * tens) << 8);
}

// Stores a word of EightDigitValues (with kAsciiZeros added: the text) at p, its lowest byte
// first whatever the machine's byte order.
inline void StoreDigitWord(char* p, uint64_t word) {
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    std::memcpy(p, &word, 8);
}

// The number of decimal digits of x (1 for 0).
inline int DecimalLength(uint64_t x) {
    static constexpr uint64_t kPowers[20] = {1ull,
                                             10ull,
                                             100ull,
                                             1000ull,
                                             10000ull,
                                             100000ull,
                                             1000000ull,
                                             10000000ull,
                                             100000000ull,
                                             1000000000ull,
                                             10000000000ull,
                                             100000000000ull,
                                             1000000000000ull,
                                             10000000000000ull,
                                             100000000000000ull,
                                             1000000000000000ull,
                                             10000000000000000ull,
                                             100000000000000000ull,
                                             1000000000000000000ull,
                                             10000000000000000000ull};
    if (x < 10) return 1;
    // t = floor(width * log10(2)) (1233 / 4096 lies just below log10(2)): x has t digits or,
    // from 10^t on, t + 1.
    const int t = (std::bit_width(x) * 1233) >> 12;
    return t + (x >= kPowers[t] ? 1 : 0);
}

// The digits of y (below 10^8) without leading zeros, ending at `end`, two at a time.
inline void UnsignedBelow1e8(char* end, uint32_t y) {
    char* q = end;
    while (y >= 100) {
        q -= 2;
        std::memcpy(q, kPairs + 2 * (y % 100), 2);
        y /= 100;
    }
    if (y >= 10) {
        std::memcpy(q - 2, kPairs + 2 * y, 2);
    } else {
        q[-1] = static_cast<char>('0' + y);
    }
}

// The digits of x without leading zeros (up to 20); returns the end. Below 10^8 the digits are
// one word of eight moved past their leading zeros: all 8 bytes at p are written (the room of
// the 20 characters covers them), the ones past the end to be overwritten or left unused.
inline char* Unsigned(char* p, uint64_t x) {
    if (x < 100000000) {
        if (x < 10) {
            *p = static_cast<char>('0' + x);
            return p + 1;
        }
        const uint64_t values = EightDigitValues(static_cast<uint32_t>(x));
        const int leading = std::countr_zero(values) / 8;  // the first digit is the lowest byte
        StoreDigitWord(p, (values >> (8 * leading)) | kAsciiZeros);
        return p + 8 - leading;
    }
    char* const end = p + DecimalLength(x);
    // From 10^8 on, the last eight digits and, from 10^16 on, the eight before them as words of
    // eight digits; the rest (at most four digits, as 2^64 < 10^20) two at a time.
    char* q = end - 8;
    StoreDigitWord(q, EightDigitValues(static_cast<uint32_t>(x % 100000000)) | kAsciiZeros);
    x /= 100000000;
    if (x >= 100000000) {
        q -= 8;
        StoreDigitWord(q, EightDigitValues(static_cast<uint32_t>(x % 100000000)) | kAsciiZeros);
        x /= 100000000;
    }
    UnsignedBelow1e8(q, static_cast<uint32_t>(x));
    return end;
}

// x with a minus sign when negative (up to 20 characters); returns the end.
inline char* Signed(char* p, int64_t x) {
    if (x < 0) {
        *p++ = '-';
        return Unsigned(p, uint64_t{0} - static_cast<uint64_t>(x));
    }
    return Unsigned(p, static_cast<uint64_t>(x));
}

}  // namespace qz::digits
