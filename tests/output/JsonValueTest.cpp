// JSON lines, value by value: the line writer of /format=jsonl given decoded values of every kind,
// one column at a time, and the keys it makes of the field names. Each expected text is what the
// format's rules say: null, true and false, integers as they are, doubles in their shortest exact
// text (NaN and the infinities as strings), amounts and Numeric digits as exact decimals, dates
// and times in ISO form ('T' inside a timestamp), texts in UTF-8 with JSON's escapes, bytes in
// standard base64, and null (counted) for a value no JSON value of its column holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "adt/AdtFormat.h"
#include "output/LineWriter.h"
#include "output/RecordValues.h"
#include "platform/DateTime.h"

namespace qz {
namespace {

constexpr int32_t Ms(int h, int m, int s, int ms) { return ((h * 60 + m) * 60 + s) * 1000 + ms; }

// A JSON lines writer of the given columns (name, type code), each with its own field index.
struct JsonWriter {
    explicit JsonWriter(const std::vector<std::pair<std::string, int>>& columns) : writer(Description()) {
        int32_t field = 0;
        for (const auto& [name, type] : columns) writer.AddColumn({field++, type, name, 10, 2});
    }
    static TOutputDescription Description() {
        TOutputDescription d;
        d.format = TOutputFormat::JsonLines;
        return d;
    }
    // The line of the given values, one per column in order.
    std::string Line(const std::vector<Variant>& values) {
        std::string line;
        writer.WriteRecord(line, [&](const TColumnPlan& c) -> const Variant* { return &values.at(c.optionColumn); });
        return line;
    }
    TLineWriter writer;
};

TEST(JsonValue, EveryKindOfValue) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double newYearsEve = EncodeDate(2023, 12, 31);
    struct Case {
        const char* name;
        int type;
        Variant value;
        std::string json;  // the value as the line holds it
        bool unfit = false;
    };
    const Case cases[] = {
        // Null, whatever the type.
        {"null text", aftString, Variant::Null(), "null"},
        {"empty value", aftInteger, Variant(), "null"},
        {"null date", aftDate, Variant::Null(), "null"},
        {"true", aftLogical, Variant::Boolean(true), "true"},
        {"false", aftLogical, Variant::Boolean(false), "false"},
        // Integers as they are, to the ends of 64 bits (no rounding to a double's 53 bits).
        {"smallest ShortInt", aftShortInt, Variant::Smallint(-32768), "-32768"},
        {"largest Integer", aftInteger, Variant::Integer(2147483647), "2147483647"},
        {"AutoInc", aftAutoInc, Variant::Integer(7), "7"},
        {"LongLong beyond 2^53", aftLongLong, Variant::Int64(-9007199254740993LL), "-9007199254740993"},
        {"smallest LongLong", aftLongLong, Variant::Int64(std::numeric_limits<int64_t>::min()),
         "-9223372036854775808"},
        {"RowVersion", aftRowVersion, Variant::Int64(std::numeric_limits<int64_t>::max()), "9223372036854775807"},
        // Doubles: the shortest text that reads back as the same double.
        {"0.1 + 0.2", aftDouble, Variant::Double(0.1 + 0.2), "0.30000000000000004"},
        {"0.1", aftDouble, Variant::Double(0.1), "0.1"},
        {"whole", aftDouble, Variant::Double(123456), "123456"},
        {"negative zero", aftDouble, Variant::Double(-0.0), "-0"},
        {"large", aftDouble, Variant::Double(1e20), "1e+20"},
        {"largest", aftDouble, Variant::Double(1.7976931348623157e308), "1.7976931348623157e+308"},
        {"smallest subnormal", aftDouble, Variant::Double(5e-324), "5e-324"},
        {"NaN", aftDouble, Variant::Double(nan), "\"NaN\""},
        {"Infinity", aftDouble, Variant::Double(inf), "\"Infinity\""},
        {"-Infinity", aftDouble, Variant::Double(-inf), "\"-Infinity\""},
        // Currency holds a double: its exact decimal, in plain digits; NaN and the infinities
        // stay doubles.
        {"Currency", aftCurrency, Variant::Double(134.85000000000002), "134.85000000000002"},
        {"Currency negative zero", aftCurrency, Variant::Double(-0.0), "0"},
        {"Currency large", aftCurrency, Variant::Double(1e20), "100000000000000000000"},
        {"Currency small", aftCurrency, Variant::Double(1e-7), "0.0000001"},
        {"Currency -Infinity", aftCurrency, Variant::Double(-inf), "\"-Infinity\""},
        {"Currency NaN", aftCurrency, Variant::Double(nan), "\"NaN\""},
        // Money: an exact count of 1/10000.
        {"Money", aftMoney, Variant::Currency(12345), "1.2345"},
        {"Money below one", aftMoney, Variant::Currency(-5), "-0.0005"},
        {"Money zero", aftMoney, Variant::Currency(0), "0"},
        {"smallest Money", aftMoney, Variant::Currency(std::numeric_limits<int64_t>::min()),
         "-922337203685477.5808"},
        // Numeric: the digits as the field holds them, in a plain decimal.
        {"Numeric", aftNumeric, Variant::String("12.50"), "12.50"},
        {"Numeric with blanks", aftNumeric, Variant::String("   -7"), "-7"},
        {"Numeric with sign and zeros", aftNumeric, Variant::String("+007.25"), "7.25"},
        {"Numeric negative zero", aftNumeric, Variant::String("-0.00"), "0.00"},
        {"Numeric with an exponent", aftNumeric, Variant::String("1.5E3"), "1500"},
        {"Numeric of many digits", aftNumeric, Variant::String("12345678901234567890.12"),
         "12345678901234567890.12"},
        {"Numeric no number", aftNumeric, Variant::String("abc"), "null", true},
        {"Numeric two points", aftNumeric, Variant::String("1.2.3"), "null", true},
        // Dates, times and timestamps in ISO form; a timestamp always with its time.
        {"Date", aftDate, Variant::Date(newYearsEve), "\"2023-12-31\""},
        {"Date of day 0", aftDate, Variant::Date(0), "\"1899-12-30\""},
        {"first Date", aftDate, Variant::Date(EncodeDate(1, 1, 1)), "\"0001-01-01\""},
        {"last Date", aftCompactDate, Variant::Date(EncodeDate(9999, 12, 31)), "\"9999-12-31\""},
        {"Date before year 1", aftDate, Variant::Date(EncodeDate(1, 1, 1) - 1), "null", true},
        {"Date after year 9999", aftDate, Variant::Date(EncodeDate(9999, 12, 31) + 1), "null", true},
        {"Date NaN", aftDate, Variant::Date(nan), "null", true},
        {"Time", aftTime, Variant::Date(Ms(13, 5, 9, 7) / 86400000.0), "\"13:05:09.007\""},
        {"Time at midnight", aftTime, Variant::Date(0), "\"00:00:00\""},
        {"last ms of a Time", aftTime, Variant::Date(Ms(23, 59, 59, 999) / 86400000.0), "\"23:59:59.999\""},
        // A time outside its day keeps its date (a Time, not a timestamp: no 'T').
        {"Time outside its day", aftTime, Variant::Date(1 + 1 / 24.0), "\"1899-12-31 01:00:00\""},
        {"TimeStamp", aftTimeStamp, Variant::Date(CombineDateTime(45291, Ms(13, 5, 9, 123))),
         "\"2023-12-31T13:05:09.123\""},
        {"TimeStamp at midnight", aftTimeStamp, Variant::Date(newYearsEve), "\"2023-12-31T00:00:00\""},
        {"TimeStamp before 1899", aftTimeStamp,
         Variant::Date(CombineDateTime(static_cast<int64_t>(EncodeDate(1850, 6, 15)), Ms(14, 30, 0, 250))),
         "\"1850-06-15T14:30:00.250\""},
        {"ModTime", aftModTime, Variant::Date(0.5), "\"1899-12-30T12:00:00\""},
        {"TimeStamp after year 9999", aftTimeStamp, Variant::Date(EncodeDate(9999, 12, 31) + 1.5), "null", true},
        // Texts: from the table's code page (1252) to UTF-8, with JSON's escapes.
        {"empty text", aftString, Variant::String(""), "\"\""},
        {"quote and backslash", aftString, Variant::String("a\"b\\c"), "\"a\\\"b\\\\c\""},
        {"short escapes", aftString, Variant::String("\b\f\n\r\t"), "\"\\b\\f\\n\\r\\t\""},
        {"other controls", aftString, Variant::String("\x01\x1f"), "\"\\u0001\\u001f\""},
        {"NUL", aftMemo, Variant::String(std::string("a\0b", 3)), "\"a\\u0000b\""},
        {"DEL is no control", aftString, Variant::String("\x7f"), "\"\x7f\""},
        {"code page letters", aftString, Variant::String("\xE9\x80"), "\"\xC3\xA9\xE2\x82\xAC\""},
        {"a byte the code page leaves undefined", aftString, Variant::String("\x81"), "\"\xC2\x81\""},
        {"slash stays", aftVarChar, Variant::String("a/b"), "\"a/b\""},
        {"memo", aftMemo, Variant::String("line\r\nnext"), "\"line\\r\\nnext\""},
        {"type code 0", 0, Variant::String("x"), "\"x\""},
        // Unicode texts from their UTF-16.
        {"NChar", aftNChar, Variant::Wide(u"\u03A9x"), "\"\xCE\xA9x\""},
        {"surrogate pair", aftNMemo, Variant::Wide(u"\U0001F600"), "\"\xF0\x9F\x98\x80\""},
        {"lone surrogate", aftNVarChar, Variant::Wide(std::u16string(u"x") + char16_t(0xD800) + u"y"),
         "\"x\xEF\xBF\xBDy\""},
        {"wide controls", aftNVarChar, Variant::Wide(u"\"\t\\"), "\"\\\"\\t\\\\\""},
        // Bytes in standard base64 with padding.
        {"three bytes", aftBinary, Variant::String(std::string("\0\xFF\x10", 3)), "\"AP8Q\""},
        {"one byte", aftImage, Variant::String("a"), "\"YQ==\""},
        {"two bytes", aftBinary, Variant::String("ab"), "\"YWI=\""},
        {"no bytes", aftBinary, Variant::String(""), "\"\""},
        {"RAW from its value", aftRaw, Variant::String("foobar"), "\"Zm9vYmFy\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonWriter json({{"v", c.type}});
        EXPECT_EQ(json.Line({c.value}), "{\"v\":" + c.json + "}\n");
        EXPECT_EQ(json.writer.UnfitValues(), c.unfit ? 1 : 0);
        EXPECT_EQ(json.writer.FirstUnfitFieldOfLine(), c.unfit ? 0 : -1);
    }
}

// A character that JSON escapes, at every place of short texts (which are looked at eight bytes
// at a time) and of a long one: escaped where it is, the rest as it is.
TEST(JsonValue, EscapesFoundAnywhereInAText) {
    struct Special {
        char c;
        const char* escaped;
    };
    const Special specials[] = {{'"', "\\\""}, {'\\', "\\\\"}, {'\0', "\\u0000"}, {'\x1f', "\\u001f"},
                                {'\n', "\\n"},  {'\x01', "\\u0001"}};
    for (const size_t size : {size_t{1}, size_t{2}, size_t{3}, size_t{4}, size_t{5}, size_t{7}, size_t{8}, size_t{9},
                              size_t{12}, size_t{15}, size_t{17}, size_t{300}}) {
        for (size_t at = 0; at < size; at += (size > 20 ? 37 : 1)) {
            for (const Special& s : specials) {
                SCOPED_TRACE(testing::Message() << "size " << size << ", at " << at << ", byte " << int(s.c));
                std::string text(size, 'a');
                text[at] = s.c;
                const std::string expected =
                    std::string(at, 'a') + s.escaped + std::string(size - at - 1, 'a');
                JsonWriter json({{"t", aftMemo}});
                EXPECT_EQ(json.Line({Variant::String(text)}), "{\"t\":\"" + expected + "\"}\n");
            }
        }
    }
    // Letters of the code page's upper half (two bytes each in UTF-8) beside characters that need
    // no escape.
    std::string umlauts;
    for (int i = 0; i < 8; ++i) umlauts += "\xC3\xBC";
    JsonWriter json({{"t", aftString}});
    EXPECT_EQ(json.Line({Variant::String("\xFC\xFC\xFC\xFC\xFC\xFC\xFC\xFC~ ")}), "{\"t\":\"" + umlauts + "~ \"}\n");
}

// The word-at-a-time test of a text's bytes against the byte-by-byte rule, for texts of every
// length up to 40 drawn from bytes at the edges of what it looks for.
TEST(JsonValue, TextTestFindsEveryByteItLooksFor) {
    const char alphabet[] = {'a', '"', '\\', '\x1f', ' ', '\x80', '\xff', '~', '\0', '\x7f', '!', '\x21'};
    std::mt19937 random(3);
    for (int n = 0; n < 200000; ++n) {
        std::string text(random() % 41, 'a');
        // Mostly clean texts, so that the ones found clean are many.
        for (char& c : text) c = random() % 4 == 0 ? alphabet[random() % sizeof alphabet] : 'a' + random() % 26;
        auto special = [&](bool asciiOnly) {
            for (const char c : text) {
                const auto u = static_cast<unsigned char>(c);
                if (u < 0x20 || (asciiOnly && u >= 0x80) || c == '"' || c == '\\') return true;
            }
            return false;
        };
        ASSERT_EQ(TextWithout<false>(text, '"', '\\'), !special(false)) << testing::PrintToString(text);
        ASSERT_EQ(TextWithout<true>(text, '"', '\\'), !special(true)) << testing::PrintToString(text);
    }
}

// The keys: the field names in UTF-8, escaped as strings are, and unique within the line (an
// empty name becomes fieldN, N its position; a repeat gets _2, _3, ...), counted once.
TEST(JsonValue, KeysAreTheFieldNamesMadeUnique) {
    JsonWriter json({{"ID", aftInteger},
                     {"ID", aftInteger},
                     {"", aftInteger},
                     {"say \"hi\"", aftInteger},
                     {"\xE9t\xE9", aftInteger},
                     {"ID", aftInteger},
                     {"id", aftInteger}});
    std::vector<Variant> values;
    for (int i = 1; i <= 7; ++i) values.push_back(Variant::Integer(i));
    EXPECT_EQ(json.Line(values),
              "{\"ID\":1,\"ID_2\":2,\"field3\":3,\"say \\\"hi\\\"\":4,\"\xC3\xA9t\xC3\xA9\":5,\"ID_3\":6,\"id\":7}\n");
    const TRenamedColumns& renamed = json.writer.RenamedKeys();
    EXPECT_EQ(renamed.count, 3);
    EXPECT_EQ(renamed.firstName, "ID");
    EXPECT_EQ(renamed.firstColumn, "ID_2");

    // Unique names stay as they are, and nothing is counted.
    JsonWriter unique({{"a", aftInteger}, {"A", aftInteger}});
    EXPECT_EQ(unique.Line({Variant::Integer(1), Variant::Null()}), "{\"a\":1,\"A\":null}\n");
    EXPECT_EQ(unique.writer.RenamedKeys().count, 0);
}

// Values no JSON value of their column holds are null and counted over the lines; the first of
// a line is the field the warning names.
TEST(JsonValue, UnfitValuesCountedOverTheLines) {
    JsonWriter json({{"N", aftInteger}, {"NUM", aftNumeric}, {"DAT", aftDate}});
    struct Line {
        std::vector<Variant> values;
        std::string json;
        int32_t firstUnfit;
        int64_t unfitSoFar;
    };
    const Line lines[] = {
        {{Variant::Integer(1), Variant::String("1.5"), Variant::Date(EncodeDate(2000, 1, 1))},
         "{\"N\":1,\"NUM\":1.5,\"DAT\":\"2000-01-01\"}\n", -1, 0},
        {{Variant::Integer(2), Variant::String("x"), Variant::Date(-1e9)}, "{\"N\":2,\"NUM\":null,\"DAT\":null}\n", 1,
         2},
        {{Variant::Integer(3), Variant::String("2"), Variant::Date(1e9)}, "{\"N\":3,\"NUM\":2,\"DAT\":null}\n", 2, 3},
        {{Variant::Integer(4), Variant::Null(), Variant::Null()}, "{\"N\":4,\"NUM\":null,\"DAT\":null}\n", -1, 3},
    };
    for (const Line& l : lines) {
        SCOPED_TRACE(l.json);
        EXPECT_EQ(json.Line(l.values), l.json);
        EXPECT_EQ(json.writer.FirstUnfitFieldOfLine(), l.firstUnfit);
        EXPECT_EQ(json.writer.UnfitValues(), l.unfitSoFar);
    }
}

}  // namespace
}  // namespace qz
