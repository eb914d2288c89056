// Value texts of the output options: ISO dates, exact numbers, escaping, hexadecimal, base64.
#include <gtest/gtest.h>

#include <bit>
#include <random>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "adt/AdtDecode.h"
#include "adt/AdtFormat.h"
#include "output/PortableValue.h"
#include "output/ValueEncoders.h"
#include "platform/DateTime.h"

namespace qz {
namespace {

// Milliseconds since midnight, with no range check. Ms(13, 5, 9) is ((13*60+5)*60+9)*1000 =
// 47109000. Ms(25, 0, 0) gives 90000000, more than one day, which the "time_past_its_day" case
// relies on.
constexpr int32_t Ms(int h, int m, int s, int ms = 0) { return ((h * 60 + m) * 60 + s) * 1000 + ms; }

// A date-time number from its day number (days from 1899-12-30, written out in the cases) and
// a time of day: the time is added to the days from 1899-12-30 on and subtracted before it.
double At(int64_t day, int32_t ms = 0) {
    // The time of day as a fraction of the 86400000 milliseconds in a day; Ms(6, 0, 0) gives
    // 21600000 / 86400000 = 0.25.
    const double fraction = static_cast<double>(ms) / 86400000.0;
    // Before day zero the fraction is subtracted, so the number moves further from zero. At(-1,
    // Ms(1, 0, 0)) is -1.041666…, which the cases expect as 1899-12-29 01:00:00.
    return day < 0 ? static_cast<double>(day) - fraction : static_cast<double>(day) + fraction;
}

// A fraction on day zero with no whole days. A value of a full day or more, such as 25 hours
// (1.041666…), reaches into the next day.
double TimeOfDay(int32_t ms) { return static_cast<double>(ms) / 86400000.0; }

// One expected rendering: the date-time number and field type passed to AppendIsoDateTime, the
// exact text it must append, and a name that labels a failure.
struct IsoCase {
    const char* name;
    double value;
    int fieldType;
    const char* text;
};

// Each case pairs a number with the type that decides how much of it is written. Date types write
// only the day and Time only the clock unless the clock leaves day zero. A type with no date
// meaning (aftDouble) writes the date alone when the fraction is zero, and the date and time
// otherwise.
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
    // Every output starts as "x|", so the comparison also shows that text is appended to what is
    // there rather than replacing it.
    for (const auto& c : cases) {
        std::string out = "x|";
        // The true result says a text was written; every case in this table has one.
        EXPECT_TRUE(AppendIsoDateTime(out, c.value, c.fieldType)) << c.name;
        EXPECT_EQ(out, std::string("x|") + c.text) << c.name;
    }
}

TEST(IsoDateTime, ValuesWithoutADateHaveNoText) {
    // The day after 9999-12-31, the day before 0001-01-01, and far beyond.
    const double noDate[] = {2958466.0, -693594.0, 1e300,
                             std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    for (double x : noDate) {
        // The same refusal is expected from each of the date, time and timestamp types.
        for (int type : {aftDate, aftTime, aftTimeStamp}) {
            std::string out = "kept";
            // On refusal the function must return false and leave the string untouched, which the
            // "kept" content shows.
            EXPECT_FALSE(AppendIsoDateTime(out, x, type)) << x << " type " << type;
            EXPECT_EQ(out, "kept");
        }
    }
}

// Finite values must give the shortest text that reads back to the same double. NaN of either sign
// gives "NaN", and infinities give "Infinity" with an optional minus.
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
        // Only finite values are read back. back starts at 1, a value no case holds, so a parse
        // that leaves it unset shows up as a mismatch.
        if (std::isfinite(c.value)) {
            double back = 1;
            const std::string text = out.substr(2);
            std::from_chars(text.data(), text.data() + text.size(), back);
            EXPECT_EQ(back, c.value) << c.name;
            // -0.0 == 0.0 is true, so the sign is compared on its own to catch "-0" reading back
            // as plain zero.
            EXPECT_EQ(std::signbit(back), std::signbit(c.value)) << c.name;
        }
    }
}

// The short way for decimal-looking doubles writes what std::to_chars writes, byte for byte:
// the amounts data holds (m / 10^k), the values around the edges of the short way, and
// doubles of random bits.
TEST(ExactDouble, TheShortWayWritesWhatToCharsWrites) {
    // The fixed seed makes every run draw the same values, so a failure can be repeated.
    std::mt19937_64 random(20261213);
    // Hand-picked values around the switch between fixed and exponent notation, around fifteen and
    // sixteen digits, and sums that fall just off a decimal.
    std::vector<double> values = {1,      10,     100,    1000000, 0.1,   0.001,  0.0001,       0.00012,
                                  1e-8,   1.5e-8, 1e-9,   1e14,    1e15,  9.5e14, 999999999999999.0,
                                  123456789012345.6,  0.30000000000000004,  2.5, 1234.5600000000002};
    // Each round adds m / 10^k, with m below 10^6 on even rounds and below 10^15 on odd ones and k
    // from 0 to 10. It also adds a double built from 64 random bits, which may be subnormal,
    // infinite or NaN.
    for (int i = 0; i < 200000; ++i) {
        const uint64_t m = random() % (i % 2 == 0 ? 1000000 : 1000000000000000ull);
        const int k = static_cast<int>(random() % 11);
        values.push_back(static_cast<double>(m) / std::pow(10.0, k));
        values.push_back(std::bit_cast<double>(random()));
    }
    for (double v : values) {
        for (double x : {v, -v}) {
            // Non-finite values are skipped: to_chars writes them in its own lower-case words,
            // while AppendExactDouble writes "NaN" and "Infinity".
            if (!std::isfinite(x)) continue;
            // 32 bytes are more than enough; the longest shortest text of a double, such as
            // "-1.7976931348623157e+308", has 24 characters.
            char text[32];
            const auto end = std::to_chars(text, text + sizeof text, x).ptr;
            std::string out;
            AppendExactDouble(out, x);
            // ASSERT stops at the first difference among the 400000-plus values. hexfloat prints
            // that value's exact bits.
            ASSERT_EQ(out, std::string(text, end)) << std::hexfloat << x;
        }
    }
}

// The plain decimal of a short decimal double is what ReadPlainDecimal makes of its shortest
// text (fixed or scientific), digits counted alike; every double nearest to m / 10^k (m below
// 10^15, k at most 8, not zero) has one; and the others none.
TEST(ExactDouble, ThePlainDecimalOfAShortDecimalIsThatOfItsShortestText) {
    std::mt19937_64 random(20261214);
    struct Value {
        double x;
        bool shortDecimal;  // m / 10^k as above
    };
    // Hand-picked cases: 1e-9 needs k = 9 and 1e15 needs m = 10^15, both outside the range; 0.0
    // has m zero. A false flag only lifts the demand for a result; it does not forbid one.
    std::vector<Value> values = {{1e-8, true},       {1.5e-8, false},  {1e-9, false},         {0.0001, true},
                                 {1e14, true},        {1e15, false},    {999999999999999.0, true},
                                 {99999999.99999999, false},            {9999999.99999999, true},
                                 {0.1 + 0.2, false},  {0.0, false},     {5e-324, false},      {1e300, false},
                                 {123456789012345.6, false},            {12345678.9, true},   {100.0, true}};
    for (int i = 0; i < 200000; ++i) {
        // m runs from 1 to 999999 on even rounds and from 1 to 999999999999999 on odd ones, so it
        // is never zero and always below 10^15. k runs from 0 to 8.
        const uint64_t m = 1 + random() % (i % 2 == 0 ? 1000000 : 999999999999999ull);
        const int k = static_cast<int>(random() % 9);
        values.push_back({static_cast<double>(m) / std::pow(10.0, k), true});
        const double bits = std::bit_cast<double>(random());
        // Random bit patterns that are finite, including subnormals, join as values with no
        // demand.
        if (std::isfinite(bits)) values.push_back({bits, false});
    }
    for (const Value& v : values) {
        for (double x : {v.x, -v.x}) {
            char text[32];
            // The shortest text from to_chars is the reference form that ReadPlainDecimal turns
            // into digits.
            const std::string shortest(text, std::to_chars(text, text + sizeof text, x).ptr);
            std::string buffer;
            std::string_view expected;
            int32_t expectedWhole = -1, expectedFraction = -1;
            // Every finite shortest text, fixed or exponent form, must be accepted. The call
            // yields the plain digits and the counts of digits before and after the point.
            ASSERT_TRUE(ReadPlainDecimal(shortest, buffer, expected, expectedWhole, expectedFraction)) << shortest;
            char plain[32];
            int32_t whole = -1, fraction = -1;
            // A null end means x has no short plain form.
            const char* end = WriteShortPlainDecimal(plain, x, whole, fraction);
            if (v.shortDecimal) {
                ASSERT_NE(end, nullptr) << shortest;
            }
            // Whatever is written, for a flagged value or not, must equal the reference in its
            // digits and in both counts.
            if (end == nullptr) continue;
            ASSERT_EQ(std::string_view(plain, static_cast<size_t>(end - plain)), expected) << shortest;
            ASSERT_EQ(whole, expectedWhole) << shortest;
            ASSERT_EQ(fraction, expectedFraction) << shortest;
        }
    }
}

// A date-time given as its day and milliseconds has the text of the date-time number that the
// decoders make of them: a Date field's day, a Time field's milliseconds, and a TimeStamp's
// (or a ModTime's) day and milliseconds, at the ends of the calendar and of the day, and at
// random.
TEST(IsoDateTime, FromTheDayAndTheMillisecondsAsFromTheNumber) {
    // A fixed seed, so the random days and times repeat from run to run.
    std::mt19937_64 random(20261215);
    // Besides ordinary days this includes the calendar's ends and one day past each, where both
    // writers must agree on having no text.
    std::vector<int64_t> days = {0, 1, -1, kMinDay, kMinDay - 1, kMaxDay, kMaxDay + 1, 36525, -36525, 2958000};
    // The first and last milliseconds of a second, noon, and the last two milliseconds of the day,
    // where rounding could carry into the next day.
    std::vector<int32_t> times = {0, 1, 999, 1000, 43200000, 86399000, 86399998, 86399999};
    for (int i = 0; i < 3000; ++i) {
        // Random days from kMinDay - 3 up to kMaxDay + 3, since the modulus spans kMaxDay -
        // kMinDay + 7 values.
        days.push_back(kMinDay - 3 + static_cast<int64_t>(random() % static_cast<uint64_t>(kMaxDay - kMinDay + 7)));
        times.push_back(static_cast<int32_t>(random() % 86400000));
    }
    // A writer returns null when it has no text. "(none)" lets two nulls compare equal and a null
    // against a text differ.
    auto text = [](const char* p, const char* end) {
        return end == nullptr ? std::string("(none)") : std::string(p, static_cast<size_t>(end - p));
    };
    for (int type : {aftDate, aftTime, aftTimeStamp, aftModTime}) {
        const FieldTypeRow& row = FieldTypeOf(type);
        for (size_t i = 0; i < days.size(); ++i) {
            const int64_t day = days[i];
            char a[kIsoDateTimeRoom], b[kIsoDateTimeRoom];
            // A Date takes only the day, so it is compared with zero milliseconds against the
            // whole-number value.
            if (type == aftDate) {
                ASSERT_EQ(text(a, WriteIsoDayAndTime(a, day, 0, row)),
                          text(b, WriteIsoDateTime(b, static_cast<double>(day), row)))
                    << day;
                continue;
            }
            // Time visits every time. The other types step by 97 from an offset of i, pairing each
            // day with about 31 of the 3008 times, a different set for each day.
            for (size_t j = 0; j < times.size(); j += (type == aftTime ? 1 : 97)) {
                const int32_t ms = times[(i + j) % times.size()];
                if (type == aftTime) {
                    ASSERT_EQ(text(a, WriteIsoDayAndTime(a, 0, ms, row)), text(b, WriteIsoDateTime(b, TimeOfDay(ms), row)))
                        << ms;
                    continue;
                }
                // The day is shifted by kJulianDayOfDateZero before TimeStampValue builds the
                // number, so the number goes through that conversion.
                const double x = TimeStampValue(day + kJulianDayOfDateZero, ms);
                ASSERT_EQ(text(a, WriteIsoDayAndTime(a, day, ms, row)), text(b, WriteIsoDateTime(b, x, row)))
                    << "type " << type << " day " << day << " ms " << ms;
            }
            // The time alone is written for a time of day, so one pass over the times, on the
            // first day, is enough.
            if (type == aftTime) break;  // every time once
        }
    }
}

// Each byte is escaped once, so the "\\n" case becomes "\\\\n" and cannot be confused with an
// escaped line feed. Line breaks and tab always get letters even when one of them is the
// delimiter; any other delimiter gets a backslash before it.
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
        // One escaper per delimiter; Append is const, so the same object serves any number of
        // values.
        const TValueEscaper escaper(c.delimiter);
        std::string out = "x|";
        escaper.Append(out, c.value);
        EXPECT_EQ(out, "x|" + c.text) << c.name;
    }
}

// The escaper looks at eight bytes at a time: every special byte at every position of texts
// longer than a word, against a byte-by-byte rendering of the rule.
TEST(Escape, EveryPositionOfLongTexts) {
    // The letter 'a' as delimiter shows that an ordinary byte gets escaped once it is named.
    for (int delimiter : {int('\t'), int(','), int('|'), int('a'), kNoEscapedDelimiter}) {
        const TValueEscaper escaper(delimiter);
        // Along with the escaped bytes come bytes that must pass unchanged: other control bytes,
        // space and high bytes, which a word-at-a-time scan must not mistake for special ones.
        for (char special : {'\\', '\r', '\n', '\t', ',', '|', 'a', '\x01', '\x1f', ' ', '\x80', '\xff'}) {
            // Lengths around one and two eight-byte words cover the partial words before, between
            // and after full ones.
            for (size_t length : {7u, 8u, 9u, 16u, 17u, 40u}) {
                for (size_t at = 0; at < length; ++at) {
                    std::string value(length, 'x');
                    value[at] = special;
                    // The mirror position puts a special byte near both ends at once; in the
                    // middle of an odd length both writes land on the same byte.
                    value[length - 1 - at] = special;
                    std::string expected;
                    // The reference rule, byte by byte. The delimiter comparison goes through
                    // unsigned char so that a delimiter at or above 0x80 matches.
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

// A setting of exactly one byte names the delimiter, read as unsigned, so "\xA6" gives 0xA6. An
// empty or longer setting escapes no delimiter.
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
    // The reference rendering of one byte under the rule described above.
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
        // The byte sits between 'a' and 'z', so it cannot be lost at an edge unnoticed. At b = 0 a
        // NUL inside the text must not end it.
        const std::string text = std::string("a") + static_cast<char>(b) + "z";
        std::string out = "x|";
        AppendJsonString(out, text);
        EXPECT_EQ(out, "x|\"a" + rule(b) + "z\"");
        // All 256 bytes in one text also checks that nothing carries over from one byte to the
        // next.
        all.push_back(static_cast<char>(b));
        allWanted += rule(b);
    }
    std::string out;
    AppendJsonString(out, all);
    EXPECT_EQ(out, "\"" + allWanted + "\"");
    // The control characters of the second row, written out.
    out.clear();
    // The literal is split because "\x10b" would read b as a further hexadecimal digit.
    AppendJsonString(out, "a\x1B\x1F\x10" "b");
    EXPECT_EQ(out, "\"a\\u001b\\u001f\\u0010b\"");
}

// Two lower-case digits per byte, high nibble first, with no separators.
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

// Groups of three bytes give four characters. One byte left over gives two '=' and two give one.
// The "plus_and_slash" bytes make the text use both '+' and '/'.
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
        // As in the other tables, the "x|" prefix shows the text is appended.
        AppendBase64(out, c.bytes);
        EXPECT_EQ(out, std::string("x|") + c.text) << c.name;
    }
}

}  // namespace
}  // namespace qz
