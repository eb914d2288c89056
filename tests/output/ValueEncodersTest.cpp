// Value texts of the output options: ISO dates, exact numbers, escaping, hexadecimal, base64.
#include <gtest/gtest.h>

#include <bit>
#include <random>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "adt/AdtFormat.h"
#include "output/ValueEncoders.h"

namespace qz {
namespace {

constexpr int32_t Ms(int h, int m, int s, int ms = 0) { return ((h * 60 + m) * 60 + s) * 1000 + ms; }

// A date-time number from its day number (days from 1899-12-30, written out in the cases) and
// a time of day: the time is added to the days from 1899-12-30 on and subtracted before it.
double At(int64_t day, int32_t ms = 0) {
    const double fraction = static_cast<double>(ms) / 86400000.0;
    return day < 0 ? static_cast<double>(day) - fraction : static_cast<double>(day) + fraction;
}

double TimeOfDay(int32_t ms) { return static_cast<double>(ms) / 86400000.0; }

struct IsoCase {
    const char* name;
    double value;
    int fieldType;
    const char* text;
};

TEST(IsoDateTime, ByFieldType) {
    const IsoCase cases[] = {
        {"date", At(45291), aftDate, "2023-12-31"},
        {"compact_date", At(45351), aftCompactDate, "2024-02-29"},
        {"date_before_1900", At(-18095), aftDate, "1850-06-15"},
        {"date_zero_day", 0.0, aftDate, "1899-12-30"},
        {"first_day", At(-693593), aftDate, "0001-01-01"},
        {"last_day", At(2958465), aftDate, "9999-12-31"},
        {"time", TimeOfDay(Ms(13, 5, 9)), aftTime, "13:05:09"},
        {"time_midnight", 0.0, aftTime, "00:00:00"},
        {"time_last_millisecond", TimeOfDay(Ms(23, 59, 59, 999)), aftTime, "23:59:59.999"},
        {"time_milliseconds_padded", TimeOfDay(Ms(0, 0, 1, 5)), aftTime, "00:00:01.005"},
        // A time past its day keeps its day rather than lose it.
        {"time_past_its_day", TimeOfDay(Ms(25, 0, 0)), aftTime, "1899-12-31 01:00:00"},
        // ... and so does one a day or more before it.
        {"time_a_day_before", At(-1, Ms(1, 0, 0)), aftTime, "1899-12-29 01:00:00"},
        {"time_days_before", At(-3, Ms(23, 59, 59, 500)), aftTime, "1899-12-27 23:59:59.500"},
        {"timestamp", At(45291, Ms(13, 5, 9)), aftTimeStamp, "2023-12-31 13:05:09"},
        {"timestamp_midnight", At(45291), aftTimeStamp, "2023-12-31 00:00:00"},
        {"timestamp_on_day_zero", TimeOfDay(Ms(12, 0, 0)), aftTimeStamp, "1899-12-30 12:00:00"},
        {"timestamp_zero", 0.0, aftTimeStamp, "1899-12-30 00:00:00"},
        {"timestamp_before_1899", At(-18095, Ms(14, 30, 0)), aftTimeStamp, "1850-06-15 14:30:00"},
        {"timestamp_milliseconds", At(36526, Ms(0, 0, 0, 123)), aftTimeStamp, "2000-01-01 00:00:00.123"},
        {"modtime", At(50424, Ms(3, 14, 8)), aftModTime, "2038-01-19 03:14:08"},
        {"modtime_midnight", At(2), aftModTime, "1900-01-01 00:00:00"},
        // The milliseconds are rounded once, with the day: 23:59:59.9996 is the next midnight.
        {"rounding_reaches_next_day", 45291.0 + 86399999.6 / 86400000.0, aftTimeStamp, "2024-01-01 00:00:00"},
        {"other_type_date_only", At(45291), aftDouble, "2023-12-31"},
        {"other_type_with_time", At(45291, Ms(6, 0, 0)), aftDouble, "2023-12-31 06:00:00"},
    };
    for (const auto& c : cases) {
        std::string out = "x|";
        EXPECT_TRUE(AppendIsoDateTime(out, c.value, c.fieldType)) << c.name;
        EXPECT_EQ(out, std::string("x|") + c.text) << c.name;
    }
}

TEST(IsoDateTime, ValuesWithoutADateHaveNoText) {
    // The day after 9999-12-31, the day before 0001-01-01, and far beyond.
    const double noDate[] = {2958466.0, -693594.0, 1e300,
                             std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    for (double x : noDate) {
        for (int type : {aftDate, aftTime, aftTimeStamp}) {
            std::string out = "kept";
            EXPECT_FALSE(AppendIsoDateTime(out, x, type)) << x << " type " << type;
            EXPECT_EQ(out, "kept");
        }
    }
}

TEST(ExactDouble, ShortestTextThatReadsBack) {
    struct Case {
        const char* name;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {"zero", 0.0, "0"},
        {"negative_zero", -0.0, "-0"},
        {"tenth", 0.1, "0.1"},
        {"sum_that_is_not_three_tenths", 0.1 + 0.2, "0.30000000000000004"},
        {"two_decimals", 123.45, "123.45"},
        {"negative", -2.5, "-2.5"},
        {"whole", 100.0, "100"},
        {"seventeen_digits", 123456789012345680.0, "123456789012345680"},
        {"large_exponent", 1e20, "1e+20"},
        {"fifteen_nines", 999999999999999.9, "999999999999999.9"},
        {"small", 1.5e-7, "1.5e-07"},
        {"largest", std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {"smallest_normal", std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
        {"smallest_subnormal", std::numeric_limits<double>::denorm_min(), "5e-324"},
        {"nan", std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {"negative_nan", -std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {"infinity", std::numeric_limits<double>::infinity(), "Infinity"},
        {"negative_infinity", -std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const auto& c : cases) {
        std::string out = "x|";
        AppendExactDouble(out, c.value);
        EXPECT_EQ(out, std::string("x|") + c.text) << c.name;
        if (std::isfinite(c.value)) {
            double back = 1;
            const std::string text = out.substr(2);
            std::from_chars(text.data(), text.data() + text.size(), back);
            EXPECT_EQ(back, c.value) << c.name;
            EXPECT_EQ(std::signbit(back), std::signbit(c.value)) << c.name;
        }
    }
}

// The short way for decimal-looking doubles writes what std::to_chars writes, byte for byte:
// the amounts data holds (m / 10^k), the values around the edges of the short way, and
// doubles of random bits.
TEST(ExactDouble, TheShortWayWritesWhatToCharsWrites) {
    std::mt19937_64 random(20261213);
    std::vector<double> values = {1,      10,     100,    1000000, 0.1,   0.001,  0.0001,       0.00012,
                                  1e-8,   1.5e-8, 1e-9,   1e14,    1e15,  9.5e14, 999999999999999.0,
                                  123456789012345.6,  0.30000000000000004,  2.5, 1234.5600000000002};
    for (int i = 0; i < 200000; ++i) {
        const uint64_t m = random() % (i % 2 == 0 ? 1000000 : 1000000000000000ull);
        const int k = static_cast<int>(random() % 11);
        values.push_back(static_cast<double>(m) / std::pow(10.0, k));
        values.push_back(std::bit_cast<double>(random()));
    }
    for (double v : values) {
        for (double x : {v, -v}) {
            if (!std::isfinite(x)) continue;
            char text[32];
            const auto end = std::to_chars(text, text + sizeof text, x).ptr;
            std::string out;
            AppendExactDouble(out, x);
            ASSERT_EQ(out, std::string(text, end)) << std::hexfloat << x;
        }
    }
}

TEST(Escape, EachByteInOnePass) {
    struct Case {
        const char* name;
        int delimiter;
        std::string value;
        std::string text;
    };
    const Case cases[] = {
        {"plain", '\t', "abc", "abc"},
        {"backslash", '\t', "a\\b", "a\\\\b"},
        {"line_breaks", '\t', "1\r\n2\n3\r", "1\\r\\n2\\n3\\r"},
        {"tab_as_delimiter", '\t', "a\tb", "a\\tb"},
        {"tab_when_the_delimiter_is_a_comma", ',', "a\tb,c", "a\\tb\\,c"},
        {"semicolon_delimiter", ';', "x;y;", "x\\;y\\;"},
        {"backslash_as_delimiter", '\\', "a\\b", "a\\\\b"},
        {"letter_as_delimiter", 'x', "axb", "a\\xb"},
        {"lf_as_delimiter", '\n', "a\nb", "a\\nb"},
        {"no_delimiter", kNoEscapedDelimiter, "a,b\tc", "a,b\\tc"},
        {"high_bytes_and_nul_stay", ',', std::string("\xE9\0\xFF", 3), std::string("\xE9\0\xFF", 3)},
        {"backslash_before_n_stays_distinct", '\t', "\\n", "\\\\n"},
        {"empty", '\t', "", ""},
    };
    for (const auto& c : cases) {
        const TValueEscaper escaper(c.delimiter);
        std::string out = "x|";
        escaper.Append(out, c.value);
        EXPECT_EQ(out, "x|" + c.text) << c.name;
    }
}

// The escaper looks at eight bytes at a time: every special byte at every position of texts
// longer than a word, against a byte-by-byte rendering of the rule.
TEST(Escape, EveryPositionOfLongTexts) {
    for (int delimiter : {int('\t'), int(','), int('|'), int('a'), kNoEscapedDelimiter}) {
        const TValueEscaper escaper(delimiter);
        for (char special : {'\\', '\r', '\n', '\t', ',', '|', 'a', '\x01', '\x1f', ' ', '\x80', '\xff'}) {
            for (size_t length : {7u, 8u, 9u, 16u, 17u, 40u}) {
                for (size_t at = 0; at < length; ++at) {
                    std::string value(length, 'x');
                    value[at] = special;
                    value[length - 1 - at] = special;
                    std::string expected;
                    for (char c : value) {
                        if (c == '\\') expected += "\\\\";
                        else if (c == '\r') expected += "\\r";
                        else if (c == '\n') expected += "\\n";
                        else if (c == '\t') expected += "\\t";
                        else if (static_cast<unsigned char>(c) == delimiter) expected += std::string("\\") + c;
                        else expected += c;
                    }
                    std::string out;
                    escaper.Append(out, value);
                    ASSERT_EQ(out, expected) << "delimiter " << delimiter << " length " << length << " at " << at;
                }
            }
        }
    }
}

TEST(Escape, DelimiterOfTheSetting) {
    EXPECT_EQ(EscapedDelimiterOf("\t"), '\t');
    EXPECT_EQ(EscapedDelimiterOf(","), ',');
    EXPECT_EQ(EscapedDelimiterOf("\xA6"), 0xA6);
    EXPECT_EQ(EscapedDelimiterOf(""), kNoEscapedDelimiter);
    EXPECT_EQ(EscapedDelimiterOf("||"), kNoEscapedDelimiter);
}

// Every byte value, alone and all in one text, against the rule of RFC 8259: '"' and '\\' after
// a backslash, BS, FF, LF, CR and TAB by their letters, the other bytes below 0x20 as \u and four
// hexadecimal digits, every byte from 0x20 on (but '"' and '\\') as it is.
TEST(JsonString, EveryByteValue) {
    auto rule = [](int b) -> std::string {
        switch (b) {
            case '"': return "\\\"";
            case '\\': return "\\\\";
            case 0x08: return "\\b";
            case 0x0C: return "\\f";
            case 0x0A: return "\\n";
            case 0x0D: return "\\r";
            case 0x09: return "\\t";
            default: break;
        }
        if (b >= 0x20) return std::string(1, static_cast<char>(b));
        char text[8];
        std::snprintf(text, sizeof text, "\\u%04x", b);
        return text;
    };
    std::string all, allWanted;
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const std::string text = std::string("a") + static_cast<char>(b) + "z";
        std::string out = "x|";
        AppendJsonString(out, text);
        EXPECT_EQ(out, "x|\"a" + rule(b) + "z\"");
        all.push_back(static_cast<char>(b));
        allWanted += rule(b);
    }
    std::string out;
    AppendJsonString(out, all);
    EXPECT_EQ(out, "\"" + allWanted + "\"");
    // The control characters of the second row, written out.
    out.clear();
    AppendJsonString(out, "a\x1B\x1F\x10" "b");
    EXPECT_EQ(out, "\"a\\u001b\\u001f\\u0010b\"");
}

TEST(BinaryText, Hexadecimal) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* text;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"every_nibble", std::string("\x01\x23\x45\x67\x89\xAB\xCD\xEF", 8), "0123456789abcdef"},
        {"nul_and_ff", std::string("\x00\xFF", 2), "00ff"},
        {"text", "GIF89a", "474946383961"},
    };
    for (const auto& c : cases) {
        std::string out = "x|";
        AppendHex(out, c.bytes);
        EXPECT_EQ(out, std::string("x|") + c.text) << c.name;
    }
}

TEST(BinaryText, Base64WithPadding) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* text;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"one_byte", "f", "Zg=="},
        {"two_bytes", "fo", "Zm8="},
        {"three_bytes", "foo", "Zm9v"},
        {"four_bytes", "foob", "Zm9vYg=="},
        {"five_bytes", "fooba", "Zm9vYmE="},
        {"six_bytes", "foobar", "Zm9vYmFy"},
        {"plus_and_slash", std::string("\x00\xFF\xFE\xFB\xEF", 5), "AP/+++8="},
        {"nul_bytes", std::string("\0\0\0", 3), "AAAA"},
    };
    for (const auto& c : cases) {
        std::string out = "x|";
        AppendBase64(out, c.bytes);
        EXPECT_EQ(out, std::string("x|") + c.text) << c.name;
    }
}

}  // namespace
}  // namespace qz
