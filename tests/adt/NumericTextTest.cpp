// Numeric field text read as numbers: integers, 64-bit integers, doubles, or kept as text.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "adt/AdtDecode.h"
#include "platform/Text.h"

namespace qz {
namespace {

// A case's text is decoded in decimal form when decimals is true (FieldDecimals not 0), and in
// integer form when it is false.
struct NumericCase {
    const char* name;
    std::string text;
    bool decimals;
    Variant expected;
};

std::vector<NumericCase> Cases() {
    using V = Variant;
    // These cases pin the rules. Integers that fit 32 bits become Integer, larger ones become
    // Int64, and anything beyond Int64 stays text. Hex after '$' wraps at 32 bits, so $FFFFFFFF
    // gives -1. Leading and trailing blanks, NULs and control bytes are trimmed, and a text with
    // nothing left is Null. In decimal form at most 15 significant digits are accepted; leading
    // zeros and trailing zeros after the last non-zero digit do not count, so "12345678901234.50"
    // has 15 and passes.
    return {
        // Integer form (FieldDecimals 0).
        {"LeadingSpaces", "   123", false, V::Integer(123)},
        {"Negative", "   -17", false, V::Integer(-17)},
        {"PlusSign", "+5", false, V::Integer(5)},
        {"MinusZero", "-0", false, V::Integer(0)},
        {"TrailingBlanksAndNuls", std::string("42  \0\0", 6), false, V::Integer(42)},
        {"Int32Max", "2147483647", false, V::Integer(2147483647)},
        {"Int32Min", "-2147483648", false, V::Integer(-2147483647 - 1)},
        {"AboveInt32", "2147483648", false, V::Int64(2147483648)},
        {"BelowInt32", "-2147483649", false, V::Int64(-2147483649)},
        {"Int64Max", "9223372036854775807", false, V::Int64(9223372036854775807)},
        {"Int64Min", "-9223372036854775808", false, V::Int64(-9223372036854775807 - 1)},
        {"AboveInt64IsText", "  9223372036854775808", false, V::String("9223372036854775808")},
        {"ManyLeadingZeros", "0000000000000000000000123", false, V::Integer(123)},
        {"HexByte", "$FF", false, V::Integer(255)},
        {"HexAllOnesWraps", "$FFFFFFFF", false, V::Integer(-1)},
        {"HexLowerCase", " $7fffffff", false, V::Integer(2147483647)},
        {"HexBeyond32BitsIsText", "$100000000", false, V::String("$100000000")},
        {"HexWithoutDigitsIsText", "$", false, V::String("$")},
        {"HexBadDigitIsText", "$G1", false, V::String("$G1")},
        {"FractionInIntegerFieldIsText", "  12.5", false, V::String("12.5")},
        {"InnerSpaceIsText", "12 3", false, V::String("12 3")},
        {"LettersAreText", " abc ", false, V::String("abc")},
        {"SignAloneIsText", " -", false, V::String("-")},
        {"LeadingNulIsText", std::string("\0" "12", 3), false, V::String("12")},
        {"InnerNulIsText", std::string("1\0" "2", 3), false, V::String(std::string("1\0" "2", 3))},
        {"BlanksAreNull", "     ", false, V::Null()},
        {"NulsAreNull", std::string(4, '\0'), false, V::Null()},
        {"ControlBytesAreNull", "\t\r\n ", false, V::Null()},
        {"EmptyIsNull", "", false, V::Null()},

        // Decimal form (FieldDecimals not 0).
        {"Decimal", "  123.45", true, V::Double(123.45)},
        {"DecimalNegative", "-0.5", true, V::Double(-0.5)},
        {"DecimalLeadingPoint", ".5", true, V::Double(0.5)},
        {"DecimalTrailingPoint", "5.", true, V::Double(5.0)},
        {"DecimalWhole", "  7", true, V::Double(7.0)},
        {"Exponent", "1E3", true, V::Double(1000.0)},
        {"NegativeExponent", "1.5e-3", true, V::Double(0.0015)},
        {"ExponentWithoutDigitsIsText", "1e", true, V::String("1e")},
        {"PointAloneIsText", ".", true, V::String(".")},
        {"FifteenSignificantDigits", "123456789012345", true, V::Double(123456789012345.0)},
        {"FifteenDigitsWithTrailingZeros", "12345678901234.50", true, V::Double(12345678901234.5)},
        {"SixteenSignificantDigitsIsText", " 1234567890123456 ", true, V::String("1234567890123456")},
        {"LongFractionIsText", "1.23456789012345678", true, V::String("1.23456789012345678")},
        {"OneSignificantDigitSmall", "0.000000000000000001", true, V::Double(1e-18)},
        {"OneSignificantDigitLarge", "1000000000000000000000", true, V::Double(1e21)},
        {"ZeroWithDecimals", "0.00", true, V::Double(0.0)},
        {"OverflowIsText", "1e400", true, V::String("1e400")},
        {"TrailingLettersAreText", "  12.5xyz", true, V::String("12.5xyz")},
        {"HexIsTextInDecimalField", "$FF", true, V::String("$FF")},
        {"ThousandsSeparatorIsText", "1,234.5", true, V::String("1,234.5")},
        {"DecimalBlankIsNull", "   ", true, V::Null()},
    };
}

class NumericText : public testing::TestWithParam<NumericCase> {};

TEST_P(NumericText, Reads) {
    const NumericCase& c = GetParam();
    // Pre-set to a string so that every result, Null included, must overwrite it.
    Variant out = Variant::String("previous value");
    DecodeNumericText(c.text, c.decimals, out);
    EXPECT_EQ(out, c.expected);
    // The type is checked on its own as well, which pins the Integer/Int64 split at the 32-bit
    // limits.
    EXPECT_EQ(out.Type(), c.expected.Type());
}

INSTANTIATE_TEST_SUITE_P(Forms, NumericText, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<NumericCase>& info) { return std::string(info.param.name); });

// The decimal form as it was read before the one-pass reading of its usual shape: digit by digit,
// counting the significant digits as they come. Kept as the reference that the reading must
// agree with on every text.
constexpr double kReferenceTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Returns false when the text is not a decimal number of at most 15 significant digits, leaving
// out untouched. The caller then keeps it as text.
bool ReferenceDecimalForm(std::string_view s, Variant& out) {
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    size_t i = 0;
    // The sign is stripped and applied at the end. from_chars gets only the unsigned part, since
    // it rejects a leading '+'.
    const bool negative = !s.empty() && s[0] == '-';
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) ++i;
    const size_t numberStart = i;
    int digits = 0, significant = 0, pendingZeros = 0, fractionDigits = 0;
    uint64_t mantissa = 0;
    auto mantissaDigit = [&](char c) {
        // At most 19 digits are accumulated, and 9999999999999999999 still fits in uint64_t.
        // Longer mantissas go to from_chars.
        if (++digits <= 19) mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
        // A zero before the first non-zero digit is never counted. A zero after it waits in
        // pendingZeros and counts only if another non-zero digit follows, so inner zeros count and
        // trailing zeros do not. For "100.10", significant ends at 3 with one zero still pending.
        if (c == '0') {
            if (significant > 0) ++pendingZeros;
        } else {
            significant += pendingZeros + 1;
            pendingZeros = 0;
        }
    };
    while (i < s.size() && isDigit(s[i])) mantissaDigit(s[i++]);
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            mantissaDigit(s[i++]);
            ++fractionDigits;
        }
    }
    // No digit on either side of the point ("", ".", "-") is not a number.
    if (digits == 0) return false;
    int exponent = 0;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        ++i;
        const bool negativeExponent = i < s.size() && s[i] == '-';
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        const size_t expStart = i;
        for (; i < s.size() && isDigit(s[i]); ++i) {
            // The cap keeps the int from overflowing on long exponents. Such an exponent still
            // fails later through from_chars.
            if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
        }
        // 'E' without digits, as in "1e", is rejected.
        if (i == expStart) return false;
        if (negativeExponent) exponent = -exponent;
    }
    // Any byte left over, such as a comma, letter or inner blank, rejects the text, as do more
    // than 15 significant digits.
    if (i != s.size() || significant > 15) return false;
    double value = 0;
    const int power = exponent - fractionDigits;
    // The fast path needs an exactly representable mantissa (at most 2^53) and an exact power of
    // ten. For "1.5e-3": mantissa 15, power -3 - 1 = -4, so 15 / 1e4 = 0.0015.
    if (digits <= 19 && mantissa <= (uint64_t{1} << 53) && power >= -22 && power <= 22) {
        const double m = static_cast<double>(mantissa);
        value = power >= 0 ? m * kReferenceTens[power] : m / kReferenceTens[-power];
    } else {
        // The rest, such as 22-digit "1000000000000000000000", goes to from_chars. Out-of-range
        // input such as "1e400" sets ec, and the text is kept.
        const auto [ptr, ec] = std::from_chars(s.data() + numberStart, s.data() + s.size(), value);
        if (ec != std::errc() || ptr != s.data() + s.size()) return false;
    }
    out.SetDouble(negative ? -value : value);
    return true;
}

void ReferenceDecimalText(std::string_view text, Variant& out) {
    // Trailing blanks and NULs are cut first, and if nothing remains the value is Null.
    const std::string_view body = TrimControlRight(text);
    if (body.empty()) {
        out.SetNull();
        return;
    }
    size_t start = 0;
    while (start < body.size() && body[start] == ' ') ++start;
    // On failure the stored text is the whole input trimmed by TrimControl, not body.
    if (!ReferenceDecimalForm(body.substr(start), out)) out.SetString(TrimControl(text));
}

// Texts of the shapes a Numeric field with decimals holds, and near misses: up to 22 digits
// with runs of zeros, a point anywhere or none, signs, exponents, blanks, NULs and stray bytes.
TEST(NumericText, DecimalFormAgreesWithTheDigitByDigitReading) {
    // The fixed seed makes each run test the same million texts, and a failure prints the
    // offending text.
    std::mt19937_64 random(4242);
    const char kStray[] = {'x', ' ', '\0', ',', '.', '+', '-', 'E', '$'};
    std::string text;
    for (int round = 0; round < 1000000; ++round) {
        // Up to three leading blanks.
        text.assign(random() % 4, ' ');
        if (random() % 3 == 0) text += random() % 2 ? '-' : '+';
        const size_t digits = random() % 23;
        // In one round of three, point is digits + 1, which d never reaches, so no point is
        // written. Otherwise the point lands anywhere from before the first digit to after the
        // last.
        const size_t point = random() % 3 == 0 ? digits + 1 : random() % (digits + 1);
        // The percentage chance that each digit is '0', giving texts from all zeros to no zeros.
        const unsigned zeroShare = static_cast<unsigned>(random() % 100);
        for (size_t d = 0; d <= digits; ++d) {
            if (d == point) text += '.';
            if (d < digits) text += random() % 100 < zeroShare ? '0' : static_cast<char>('1' + random() % 9);
        }
        if (random() % 8 == 0) {
            text += random() % 2 ? 'E' : 'e';
            if (random() % 2) text += random() % 2 ? '-' : '+';
            // Zero to three exponent digits. Zero gives the bare-'E' near miss.
            for (size_t e = random() % 4; e > 0; --e) text += static_cast<char>('0' + random() % 10);
        }
        // In one round of sixteen, one stray byte goes in anywhere, leading position and the
        // middle of the exponent included.
        if (random() % 16 == 0) text.insert(random() % (text.size() + 1), 1, kStray[random() % sizeof kStray]);
        text.append(random() % 3, random() % 2 ? ' ' : '\0');

        Variant got = Variant::String("previous value");
        Variant want = Variant::String("previous value");
        DecodeNumericText(text, true, got);
        ReferenceDecimalText(text, want);
        ASSERT_EQ(got.Type(), want.Type()) << "'" << text << "'";
        if (want.Type() == varDouble) {
            // Bits are compared, so the result must match to the last bit of rounding, and -0.0
            // and 0.0 are told apart.
            ASSERT_EQ(std::bit_cast<uint64_t>(got.DoubleValue()), std::bit_cast<uint64_t>(want.DoubleValue()))
                << "'" << text << "'";
        } else {
            ASSERT_EQ(got, want) << "'" << text << "'";
        }
    }
}

}  // namespace
}  // namespace qz
