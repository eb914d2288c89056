#include "platform/FloatText.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/DigitText.h"
#include "platform/Locale.h"

namespace qz {

namespace {

// Significant digits of a finite, non-zero |v| rounded to `digits` places, without trailing
// zeros, and the decimal exponent of the first digit (v = d1.d2d3... * 10^exponent).
struct DecimalDigits {
    // Room for 17 digits and the fixed-size copies of Layout beyond them.
    char digits[48];
    int count = 0;
    int exponent = 0;
};

// ---- The exact way ----

// Reads the output of to_chars in scientific notation ("-d.ddde+XX").
void ReadScientific(const char* first, const char* last, DecimalDigits& out) {
    const char* p = first;
    if (*p == '-') ++p;
    out.count = 0;
    for (; p < last && *p != 'e'; ++p) {
        if (*p != '.') out.digits[out.count++] = *p;
    }
    // p points at 'e'; the exponent follows with its sign.
    ++p;
    const bool negative = *p == '-';
    ++p;
    int e = 0;
    for (; p < last; ++p) e = e * 10 + (*p - '0');
    out.exponent = negative ? -e : e;
    while (out.count > 1 && out.digits[out.count - 1] == '0') --out.count;
}

void RoundToDigitsExact(double v, int digits, DecimalDigits& out) {
    char buf[64];
    if (digits == 15 && std::fabs(v) >= std::numeric_limits<double>::min()) {
        // The shortest text that reads back as a normal double v is, when it has at most 15
        // digits, also v rounded to 15 digits: v lies within half a unit of its last bit of
        // that text, which is less than half a unit of the 15th digit. (Subnormals have
        // fewer bits, so they always take the correctly rounded conversion.)
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
        ReadScientific(buf, r.ptr, out);
        if (out.count <= 15) return;
    }
    // Correctly rounded, exact ties to the even digit.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, digits - 1);
    ReadScientific(buf, r.ptr, out);
}

// ---- The fast way (15 digits) ----
//
// For 1E-13 <= |v| < 1E15 the 15 digits are the integer nearest to T = |v| * 10^p for the p
// (0 to 27) that puts T in [1E14, 1E15). With |v| = m * 2^e (m the 53-bit significand) and
// 10^p = 5^p * 2^p, T = (m * 5^p) * 2^(e + p): m * 5^p is an exact 128-bit product (5^27 <
// 2^63), so the integer part of T and its fraction, compared with one half, are exact, and ties
// go to the even integer as in the exact way. Other values take the exact way.

constexpr int kMaxFastPower = 27;
// The size of every copy of digits in Layout: at least the 17 digits of the longest text.
constexpr size_t kCopySize = 24;

// The decimal exponents of the fast way, and their powers of ten as the nearest doubles.
constexpr int kMinFastExponent = -13;
constexpr int kMaxFastExponent = 14;
constexpr double kTensAsDoubles[] = {1e-13, 1e-12, 1e-11, 1e-10, 1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4,
                                     1e-3,  1e-2,  1e-1,  1e0,   1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                     1e7,   1e8,   1e9,   1e10,  1e11, 1e12, 1e13, 1e14, 1e15};
static_assert(sizeof kTensAsDoubles / sizeof kTensAsDoubles[0] == kMaxFastExponent - kMinFastExponent + 2);

constexpr uint64_t kPowersOfFive[kMaxFastPower + 1] = {
    1ull,
    5ull,
    25ull,
    125ull,
    625ull,
    3125ull,
    15625ull,
    78125ull,
    390625ull,
    1953125ull,
    9765625ull,
    48828125ull,
    244140625ull,
    1220703125ull,
    6103515625ull,
    30517578125ull,
    152587890625ull,
    762939453125ull,
    3814697265625ull,
    19073486328125ull,
    95367431640625ull,
    476837158203125ull,
    2384185791015625ull,
    11920928955078125ull,
    59604644775390625ull,
    298023223876953125ull,
    1490116119384765625ull,
    7450580596923828125ull,
};

// The general format of a finite, non-zero v with 15 digits when v is the double nearest to a
// decimal D of at most four places and fifteen digits (prices, amounts, most measures a table
// holds), or 0. D is then the 15-digit rounding of v: D lies on the grid of v's 15th digit, and v
// is within half a unit of its last place from D, far less than half a step of that grid.
size_t FormatShortDecimal(char* buf, double v) {
    constexpr double kPlaces = 10000;  // four places
    const double scaled = v * kPlaces;
    if (!(std::fabs(scaled) < 1e15)) return 0;
    // Any integer near the scaled value will do: the test below tells whether it is D's.
    const auto n = static_cast<int64_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
    if (n == 0 || static_cast<double>(n) / kPlaces != v) return 0;
    static const char decimal = Locale().decimalSeparator;  // the profile never changes
    char* p = buf;
    if (n < 0) *p++ = '-';
    const uint64_t u = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    p = digits::Unsigned(p, u / 10000);
    uint32_t fraction = static_cast<uint32_t>(u % 10000);
    if (fraction != 0) {
        *p++ = decimal;
        int places = 4;
        for (; fraction % 10 == 0; fraction /= 10) --places;  // no trailing zeros
        char four[8] = {};  // the four digits, then room for the fixed-size copy
        digits::FourDigits(four, fraction);
        std::memcpy(p, four + 4 - places, 4);
        p += places;
    }
    return static_cast<size_t>(p - buf);
}

// The general format of a finite, non-zero v with 15 digits at buf by the fast way, or 0 when v
// lies outside its range (the caller then takes the exact way).
size_t Format15Fast(char* buf, double v) {
    constexpr uint64_t kLow = 100000000000000;    // 10^14
    constexpr uint64_t kHigh = 1000000000000000;  // 10^15
    const double a = std::fabs(v);
    const uint64_t bits = std::bit_cast<uint64_t>(a);
    const int exponentField = static_cast<int>(bits >> 52);
    if (exponentField == 0) return 0;  // subnormal
    const uint64_t significand = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int e = exponentField - 1075;
    // The decimal exponent k of a: floor((exponentField - 1023) * log10(2)) is k or k - 1;
    // one comparison with 10^(k+1) settles it (the loop below corrects a comparison that an
    // inexact power misleads).
    int k = ((exponentField - 1023) * 78913) >> 18;
    if (k < kMinFastExponent - 1 || k > kMaxFastExponent) return 0;
    if (k < kMaxFastExponent && a >= kTensAsDoubles[k + 1 - kMinFastExponent]) ++k;
    int p = 14 - k;
    uint64_t n = 0;
    for (int tries = 0;; ++tries) {
        if (tries == 4 || p < 0 || p > kMaxFastPower) return 0;
        const int shift = -(e + p);
        if (shift <= 0) {  // T >= 2^52 > 10^15
            --p;
            continue;
        }
        // T = product / 2^shift. `halves` is T in units of one half: its lowest bit is the
        // first bit of T's fraction, the round bit.
        const unsigned __int128 product = static_cast<unsigned __int128>(significand) * kPowersOfFive[p];
        const unsigned __int128 halves = product >> (shift - 1);
        if ((halves >> 64) != 0 || (halves >> 1) >= kHigh) {
            --p;
            continue;
        }
        n = static_cast<uint64_t>(halves) >> 1;
        if (n < kLow) {
            ++p;
            continue;
        }
        if ((halves & 1) != 0) {
            // At least one half: up, unless exactly one half (no bit below the round bit) and
            // n even, as ties go to the even integer.
            const unsigned __int128 below = (static_cast<unsigned __int128>(1) << (shift - 1)) - 1;
            if ((n & 1) != 0 || (product & below) != 0) ++n;
        }
        break;
    }
    if (n == kHigh) {
        n = kLow;
        --p;
    }
    const int exponent = 14 - p;  // of the first digit, -13 to 15
    // The 15 digits: 7 above 10^8 (an eighth, leading zero dropped), 8 below.
    const uint32_t high = static_cast<uint32_t>(n / 100000000);
    const uint32_t low = static_cast<uint32_t>(n % 100000000);
    const uint64_t highValues = digits::EightDigitValues(high);
    // Values with few digits, as tables mostly hold them, have no digit below 10^8.
    const uint64_t lowValues = low != 0 ? digits::EightDigitValues(low) : 0;
    const int count = low != 0 ? 15 - std::countl_zero(lowValues) / 8 : 7 - std::countl_zero(highValues) / 8;
    // text[0..15) the digits, then zeros, so that the fixed-size copies below read only text.
    char text[32];
    digits::StoreDigitWord(text, (highValues >> 8) | digits::kAsciiZeros);
    digits::StoreDigitWord(text + 7, lowValues | digits::kAsciiZeros);
    std::memcpy(text + 15, "00000000000000000", 17);

    static const char decimal = Locale().decimalSeparator;  // the profile never changes
    char* p0 = buf;
    if (v < 0) *p0++ = '-';
    if (exponent >= 0 && exponent < 15) {
        // The integer part is the first exponent + 1 digits, trailing zeros included.
        const int whole = exponent + 1;
        std::memcpy(p0, text, 16);
        p0 += whole;
        if (count > whole) {
            *p0 = decimal;
            std::memcpy(p0 + 1, text + whole, 16);
            p0 += 1 + count - whole;
        }
    } else if (exponent >= -5 && exponent < 0) {
        p0[0] = '0';
        p0[1] = decimal;
        std::memcpy(p0 + 2, "0000", 4);
        p0 += 1 - exponent;
        std::memcpy(p0, text, 16);
        p0 += count;
    } else {
        *p0++ = text[0];
        if (count > 1) {
            *p0 = decimal;
            std::memcpy(p0 + 1, text + 1, 16);
            p0 += count;
        }
        *p0++ = 'E';
        *p0++ = exponent < 0 ? '-' : '+';
        p0 = digits::OneOrTwoDigits(p0, static_cast<uint32_t>(exponent < 0 ? -exponent : exponent));
    }
    return static_cast<size_t>(p0 - buf);
}

// Copies the digits from `from` on; the copy has a fixed size, so that it is a few moves rather
// than a call, and what lies past the wanted digits is overwritten or left unused.
inline char* CopyDigits(char* p, const DecimalDigits& d, int from, int count) {
    static_assert(kGeneralTextCapacity >= 7 + kCopySize && sizeof d.digits >= 17 + kCopySize);
    std::memcpy(p, d.digits + from, kCopySize);
    return p + count;
}

// Lays out the digits in the general format; returns the length.
size_t Layout(char* buf, bool negative, const DecimalDigits& d) {
    static const char decimal = Locale().decimalSeparator;  // the profile never changes
    char* p = buf;
    if (negative) *p++ = '-';
    // Plain notation for 1E-5 <= |rounded| < 1E15.
    if (d.exponent >= -5 && d.exponent < 15) {
        if (d.exponent < 0) {
            *p++ = '0';
            *p++ = decimal;
            std::memcpy(p, "0000", 4);
            p += -1 - d.exponent;
            p = CopyDigits(p, d, 0, d.count);
        } else {
            const int whole = d.exponent + 1;
            if (d.count >= whole) {
                p = CopyDigits(p, d, 0, whole);
            } else {
                p = CopyDigits(p, d, 0, d.count);
                for (int i = d.count; i < whole; ++i) *p++ = '0';
            }
            if (d.count > whole) {
                *p++ = decimal;
                p = CopyDigits(p, d, whole, d.count - whole);
            }
        }
    } else {
        *p++ = d.digits[0];
        if (d.count > 1) {
            *p++ = decimal;
            p = CopyDigits(p, d, 1, d.count - 1);
        }
        *p++ = 'E';
        *p++ = d.exponent < 0 ? '-' : '+';
        p = std::to_chars(p, p + 8, d.exponent < 0 ? -d.exponent : d.exponent).ptr;
    }
    return static_cast<size_t>(p - buf);
}

}  // namespace

size_t FormatGeneral(char* buf, double v, int digits) {
    if (v == 0) {
        buf[0] = '0';
        return 1;
    }
    if (digits == 15) {
        if (const size_t length = FormatShortDecimal(buf, v)) return length;
        const size_t length = Format15Fast(buf, v);
        if (length != 0) return length;
    }
    DecimalDigits d;
    RoundToDigitsExact(v, digits, d);
    return Layout(buf, v < 0, d);
}

size_t FormatGeneralExact(char* buf, double v, int digits) {
    if (v == 0) {
        buf[0] = '0';
        return 1;
    }
    DecimalDigits d;
    RoundToDigitsExact(v, digits, d);
    return Layout(buf, v < 0, d);
}

}  // namespace qz
