// Decimal digits written straight into a character buffer: the pieces of the number, date and
// time texts. The caller provides the room.
#pragma once

#include <cstdint>
#include <cstring>

namespace qz::digits {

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

}  // namespace qz::digits
