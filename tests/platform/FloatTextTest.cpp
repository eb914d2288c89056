// The general number format: 15 significant digits for Double, 7 for Single, correctly
// rounded, plain notation for 1E-5 <= |rounded| < 1E15 and E notation outside.
#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Convert.h"
#include "platform/Variant.h"
#include "platform/Errors.h"
#include "platform/FloatText.h"

namespace qz {
namespace {

struct FloatCase {
    const char* name;
    double value;
    int digits;
    const char* text;
};

class FloatTextTable : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FloatTextTable, FormatsValue) {
    const FloatCase& c = GetParam();
    std::string out = "prefix:";
    ASSERT_TRUE(AppendFloatText(out, c.value, c.digits));
    EXPECT_EQ(out, std::string("prefix:") + c.text);
}

const FloatCase kDoubleCases[] = {
    {"Zero", 0.0, 15, "0"},
    {"NegativeZero", -0.0, 15, "0"},
    {"SmallInteger", 3.0, 15, "3"},
    {"OneHalfStep", 3.5, 15, "3.5"},
    {"Hundred", 100.0, 15, "100"},
    {"Half", 0.5, 15, "0.5"},
    {"PointOnePlusPointTwo", 0.1 + 0.2, 15, "0.3"},
    {"OneThird", 1.0 / 3.0, 15, "0.333333333333333"},
    {"TwoThirds", 2.0 / 3.0, 15, "0.666666666666667"},
    {"NegativeSmall", -0.001, 15, "-0.001"},
    {"LowestPlain", 1e-5, 15, "0.00001"},
    {"PlainWithDigits", 1.2345e-5, 15, "0.000012345"},
    {"JustBelowLowestPlainRoundsUp", std::nextafter(1e-5, 0.0), 15, "0.00001"},
    {"FirstExponentBelow", 1e-6, 15, "1E-6"},
    {"MantissaExponentBelow", 1.5e-7, 15, "1.5E-7"},
    {"LargestPlainDigits", 999999999999999.0, 15, "999999999999999"},
    {"PlainFifteenDigitsWithFraction", 123456789012345.6, 15, "123456789012346"},
    {"Hundred trillion", 1e14, 15, "100000000000000"},
    {"FirstExponentAbove", 1e15, 15, "1E+15"},
    {"RoundsUpToExponent", 999999999999999.9, 15, "1E+15"},
    {"NegativeLarge", -2.5e20, 15, "-2.5E+20"},
    {"SeventeenDigitInteger", 123456789012345678.0, 15, "1.23456789012346E+17"},
    {"ExactTieRoundsUpToEven", 1234567890123455.0, 15, "1.23456789012346E+15"},
    {"ExactTieRoundsDownToEven", 1234567890123445.0, 15, "1.23456789012344E+15"},
    {"Huge", 1e300, 15, "1E+300"},
    {"Largest", DBL_MAX, 15, "1.79769313486232E+308"},
    {"SmallestSubnormal", 4.9406564584124654e-324, 15, "4.94065645841247E-324"},
    {"SmallestNormal", DBL_MIN, 15, "2.2250738585072E-308"},
    {"PlainFraction", 123.456, 15, "123.456"},
    {"PointOne", 0.1, 15, "0.1"},
    {"NegativeInteger", -42.0, 15, "-42"},
    {"SixteenDigitsRounded", 0.1234567890123456, 15, "0.123456789012346"},
    {"SingleOneTenth", static_cast<double>(0.1f), 7, "0.1"},
    {"SingleOneThird", static_cast<double>(1.0f / 3.0f), 7, "0.3333333"},
    {"SingleTwoToThe24", 16777216.0, 7, "16777220"},
    {"SingleTieStaysEven", 10000005.0, 7, "10000000"},
    {"SingleTieRoundsToEven", 10000015.0, 7, "10000020"},
    {"SingleLargest", static_cast<double>(FLT_MAX), 7, "3.402823E+38"},
    {"SingleMicro", static_cast<double>(1e-6f), 7, "1E-6"},
    {"SingleSmallestNormal", static_cast<double>(FLT_MIN), 7, "1.175494E-38"},
    {"SingleNegative", static_cast<double>(-2.75f), 7, "-2.75"},
};

INSTANTIATE_TEST_SUITE_P(Double, FloatTextTable, ::testing::ValuesIn(kDoubleCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

TEST(FloatText, NoTextForNanAndInfinities) {
    const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (double v : values) {
        std::string out = "kept";
        EXPECT_FALSE(AppendFloatText(out, v));
        EXPECT_EQ(out, "kept");
        try {
            FloatToText(v);
            ADD_FAILURE() << "FloatToText gave a text for " << v;
        } catch (const EVariantError& e) {
            EXPECT_STREQ(e.what(), "Invalid variant type conversion");
        }
    }
}

// A decimal number taken apart: sign, significant digits without leading or trailing zeros,
// and the power of ten of the first digit. Fixed buffers keep the millions of comparisons
// below fast.
struct Decomposed {
    bool negative = false;
    char digits[32] = {};
    int count = 0;
    int exponent = 0;
    bool operator==(const Decomposed& o) const {
        return negative == o.negative && count == o.count && exponent == o.exponent &&
               std::memcmp(digits, o.digits, static_cast<size_t>(count)) == 0;
    }
};

void DropTrailingZeros(Decomposed& d) {
    while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
}

// Reads the C library's "%.*e" output ("-d.ddde+XX").
Decomposed FromScientific(const char* text) {
    Decomposed d;
    const char* p = text;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    for (; *p != 'e'; ++p) {
        if (*p != '.') d.digits[d.count++] = *p;
    }
    d.exponent = std::atoi(p + 1);
    DropTrailingZeros(d);
    return d;
}

// Reads a text of the general number format, plain or with E; `shape` receives what is wrong
// with its form (a leading zero other than the one before a point, a trailing zero after a
// point, a lone point, a mantissa of more than one whole digit, an exponent without sign or
// with a leading zero), empty when nothing is.
Decomposed FromGeneral(const std::string& text, bool& plain, std::string& shape) {
    Decomposed d;
    size_t i = 0;
    if (text[i] == '-') {
        d.negative = true;
        ++i;
    }
    const size_t e = text.find('E');
    plain = e == std::string::npos;
    const size_t end = plain ? text.size() : e;
    int intLength = 0;
    bool seenPoint = false;
    int leadingZeros = 0;
    for (size_t j = i; j < end; ++j) {
        const char c = text[j];
        if (c == '.') {
            seenPoint = true;
            continue;
        }
        if (!seenPoint) ++intLength;
        if (d.count == 0 && c == '0') {
            ++leadingZeros;
        } else {
            d.digits[d.count++] = c;
        }
    }
    if (text[end - 1] == '.') shape = "trailing point";
    if (seenPoint && text[end - 1] == '0') shape = "trailing zero";
    if (intLength > 1 && text[i] == '0') shape = "leading zero";
    if (!plain && intLength != 1) shape = "mantissa not d.ddd";
    d.exponent = intLength - 1 - leadingZeros;
    DropTrailingZeros(d);
    if (!plain) {
        const char sign = text[e + 1];
        if ((sign != '+' && sign != '-') || text[e + 2] == '0') shape = "exponent form";
        d.exponent += std::atoi(text.c_str() + e + 1);
    }
    return d;
}

// Compares the digits and exponent of the text with the C library's correctly rounded
// "%.*e" output, and the notation with the magnitude of the rounded value.
void CheckAgainstReference(double v, int digits, std::string& text) {
    text.clear();
    ASSERT_TRUE(AppendFloatText(text, v, digits)) << v;
    char ref[64];
    std::snprintf(ref, sizeof ref, "%.*e", digits - 1, v);
    bool plain = false;
    std::string shape;
    const Decomposed mine = FromGeneral(text, plain, shape);
    const Decomposed theirs = FromScientific(ref);
    if (!(mine == theirs)) FAIL() << "reference " << ref << ", formatted as " << text;
    if (!shape.empty()) FAIL() << shape << ": " << text;
    if (plain != (theirs.exponent >= -5 && theirs.exponent < 15)) FAIL() << "notation: " << text;
}

TEST(FloatText, AgreesWithCorrectlyRoundedReferenceOnRandomValues) {
    std::mt19937_64 random(20240611);
    std::uniform_int_distribution<int> exponent(-330, 330);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::string text;
    text.reserve(64);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 2000000; ++i) {
        // Random bit patterns cover every binade; decimal-looking values cover short texts
        // and values near the plain/exponent borders.
        double v = 0;
        switch (i % 5) {
            case 0: {
                const uint64_t bits = random();
                std::memcpy(&v, &bits, sizeof v);
                if (!std::isfinite(v) || v == 0) continue;
                break;
            }
            case 1:
                v = mantissa(random) * std::pow(10.0, exponent(random) % 25);
                break;
            case 2:
                v = std::round(mantissa(random) * 1e6) / 1e6 * std::pow(10.0, exponent(random) % 20);
                break;
            case 3: {
                // Subnormals: fewer significant bits than the shortest-text shortcut needs.
                const uint64_t bits = random() >> (12 + random() % 52);
                std::memcpy(&v, &bits, sizeof v);
                if (v == 0) continue;
                break;
            }
            default:
                v = static_cast<double>(static_cast<int64_t>(random() >> (random() % 64)));
                if (v == 0) continue;
                break;
        }
        if (random() & 1) v = -v;
        CheckAgainstReference(v, 15, text);
        if (HasFailure()) return;
        if (i % 8 == 0) {
            const float f = static_cast<float>(v);
            if (std::isfinite(f) && f != 0) {
                CheckAgainstReference(static_cast<double>(f), 7, text);
                if (HasFailure()) return;
            }
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    RecordProperty("seconds", std::to_string(seconds));
}

// The fast way to 15 digits must give the exact way's text for every value. Its weak spots are
// values whose 16th digit and beyond lie at or near a half (exact ties go to the even digit),
// the borders of the powers of ten and of its range (1E-13 to 1E15), and decimals with
// few digits as tables hold them; each family below aims at one.
TEST(FloatText, FastWayAgreesWithExactWay) {
    std::mt19937_64 random(97);
    std::uniform_int_distribution<int> power(-16, 45);
    std::uniform_int_distribution<int> shortPower(-6, 10);
    char fast[kGeneralTextCapacity];
    char exact[kGeneralTextCapacity];
    long long compared = 0;
    auto check = [&](double v) {
        if (!std::isfinite(v) || v == 0) return;
        const size_t a = FormatGeneral(fast, v, 15);
        const size_t b = FormatGeneralExact(exact, v, 15);
        ++compared;
        if (std::string_view(fast, a) != std::string_view(exact, b)) {
            char bits[32];
            std::snprintf(bits, sizeof bits, "%a", v);
            FAIL() << bits << ": fast " << std::string_view(fast, a) << ", exact " << std::string_view(exact, b);
        }
    };
    const double powers[] = {1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-6, 1e-5, 1e-1, 1, 10, 1e14,
                             1e15,  1e16,  1e27,  1e28,  1e41,  1e42, 1e43};
    for (double p : powers) {
        double v = p;
        for (int i = 0; i < 40; ++i) v = std::nextafter(v, 0.0);
        for (int i = 0; i < 80; ++i, v = std::nextafter(v, HUGE_VAL)) check(v);
        check(999999999999999.5 * p / 1e14);
        check(std::nextafter(999999999999999.5 * p / 1e14, 0.0));
        if (HasFailure()) return;
    }
    for (int i = 0; i < 3000000; ++i) {
        switch (i % 4) {
            case 0: {
                // Any bit pattern of a binade in and around the fast range.
                const uint64_t exponentField = 1023 - 50 + random() % 200;
                const uint64_t bits = (exponentField << 52) | (random() >> 12);
                check(std::bit_cast<double>(bits));
                break;
            }
            case 1: {
                // A 16-digit decimal ending in 5 (a tie at the 15th digit), the double nearest
                // to it and its neighbours.
                const int64_t tie = static_cast<int64_t>(100000000000000 + random() % 900000000000000) * 10 + 5;
                const double v = static_cast<double>(tie) * std::pow(10.0, power(random) - 15);
                check(v);
                check(std::nextafter(v, 0.0));
                check(std::nextafter(v, HUGE_VAL));
                break;
            }
            case 2: {
                // Decimals of 1 to 17 digits with a few places, as fields of money and
                // measures hold them.
                const int digits = 1 + static_cast<int>(random() % 17);
                int64_t n = 0;
                for (int d = 0; d < digits; ++d) n = n * 10 + static_cast<int64_t>(random() % 10);
                const int e = shortPower(random);
                const double v = e < 0 ? static_cast<double>(n) / std::pow(10.0, -e) : static_cast<double>(n) * std::pow(10.0, e);
                check(v);
                check(-v);
                break;
            }
            default: {
                // Results of arithmetic: quotients and products carry 17 digits.
                const double x = static_cast<double>(random() % 100000000) / static_cast<double>(1 + random() % 999);
                check(x * std::pow(10.0, power(random) - 3));
                break;
            }
        }
        if (HasFailure()) return;
    }
    RecordProperty("compared", std::to_string(compared));
}

// The same comparison on the borders named one by one and on plain random bit patterns: every
// power of ten from 1E-25 to 1E+25 and its neighbours a few units of the last place away, the
// borders of plain notation (1E-5, 1E15) and of the fast range, subnormals, negative zero, and
// millions of doubles of any bits and of the binades of the fast range.
TEST(FloatText, FastWayAgreesWithExactWayOnBordersAndBitPatterns) {
    char fast[kGeneralTextCapacity];
    char exact[kGeneralTextCapacity];
    auto check = [&](double v) {
        if (!std::isfinite(v)) return;
        for (const double w : {v, -v}) {
            const size_t a = FormatGeneral(fast, w, 15);
            const size_t b = FormatGeneralExact(exact, w, 15);
            if (std::string_view(fast, a) != std::string_view(exact, b)) {
                char bits[32];
                std::snprintf(bits, sizeof bits, "%a", w);
                FAIL() << bits << ": fast " << std::string_view(fast, a) << ", exact " << std::string_view(exact, b);
            }
        }
    };
    auto around = [&](double center, int steps) {
        double v = center;
        for (int i = 0; i < steps; ++i) v = std::nextafter(v, 0.0);
        for (int i = 0; i <= 2 * steps; ++i, v = std::nextafter(v, HUGE_VAL)) check(v);
    };
    check(0.0);
    check(-0.0);
    for (int e = -25; e <= 25; ++e) {
        const double power = std::pow(10.0, e);
        around(power, 6);
        // The last value below the power whose 15 digits round up to it.
        around(power * 0.9999999999999995, 6);
        if (HasFailure()) return;
    }
    for (const double border : {1e-5, 0.99999999999999995e-5, 1e15, 999999999999999.5, 1e-13, 1e-14, 0x1p-44,
                                0x1p-43, 0x1p49, 0x1p50, 0x1p52, 0x1p53, 1e14, 99999999999999.95}) {
        around(border, 200);
        if (HasFailure()) return;
    }
    std::mt19937_64 random(20241213);
    for (int i = 0; i < 20000; ++i) {
        check(std::bit_cast<double>(random() >> 12));           // subnormal
        check(std::bit_cast<double>((random() >> 12) | (uint64_t{1} << 52)));  // the smallest normals
        if (HasFailure()) return;
    }
    for (int i = 0; i < 2000000; ++i) {
        check(std::bit_cast<double>(random()));
        // The binades of 1E-15 to 1E16, where the fast way works.
        const uint64_t exponentField = 1023 - 50 + random() % 104;
        check(std::bit_cast<double>((exponentField << 52) | (random() >> 12)));
        if (HasFailure()) return;
    }
}

// Integer texts are written digit pair by digit pair; they must be the library's digits for
// every 64-bit value: the borders of each digit count, both signs and the extremes.
TEST(IntegerText, AgreesWithTheLibraryOnBordersAndRandomValues) {
    std::vector<int64_t> values = {0, 1, -1, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()};
    int64_t power = 1;
    for (int i = 0; i < 19; ++i) {
        for (int64_t v : {power - 1, power, power + 1, 2 * power, 9 * power}) {
            values.push_back(v);
            values.push_back(-v);
        }
        if (i < 18) power *= 10;
    }
    std::mt19937_64 random(5);
    for (int i = 0; i < 200000; ++i) values.push_back(static_cast<int64_t>(random() >> (random() % 64)) * (i % 2 ? 1 : -1));
    std::string text;
    for (int64_t v : values) {
        text.clear();
        ASSERT_TRUE(AppendVarText(text, Variant::Int64(v)));
        ASSERT_EQ(text, std::to_string(v));
    }
}

}  // namespace
}  // namespace qz
