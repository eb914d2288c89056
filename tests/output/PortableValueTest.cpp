// The typed value reader of the scripts and JSON lines, one field type at a time, from decoded
// values: what kind of value each becomes (Null, Boolean, Integer, Float, an exact Decimal with
// its digit counts, Date, Time, TimeStamp in ISO form, UTF-8 Text, Bytes, or Unfit where no
// column of its type holds it). The values that need the field's own bytes (NChar, RAW and
// Numeric read from the record, memos without their memo file) are read end to end
// (tests/app/JsonLinesTest.cpp, ScriptRoundTripTest.cpp).
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "adt/AdtFormat.h"
#include "output/PortableValue.h"
#include "platform/DateTime.h"

namespace qz {
namespace {

constexpr int32_t Ms(int h, int m, int s, int ms) { return ((h * 60 + m) * 60 + s) * 1000 + ms; }

// A value written out in full: its kind and what it holds.
std::string Describe(const TPortableValue& v) {
    switch (v.kind) {
        case TValueKind::Null: return "Null";
        case TValueKind::Boolean: return v.boolean ? "Boolean true" : "Boolean false";
        case TValueKind::Integer: return "Integer " + std::to_string(v.integer);
        case TValueKind::Float: {
            char text[64];
            const auto end = std::to_chars(text, text + sizeof text, v.real).ptr;
            return "Float " + std::string(text, end);
        }
        case TValueKind::Decimal:
            return "Decimal " + std::string(v.text) + " (" + std::to_string(v.wholeDigits) + "," +
                   std::to_string(v.fractionDigits) + ")";
        case TValueKind::Date: return "Date " + std::string(v.text);
        case TValueKind::Time: return "Time " + std::string(v.text);
        case TValueKind::TimeStamp: return "TimeStamp " + std::string(v.text);
        case TValueKind::Text: return "Text " + std::string(v.text);
        case TValueKind::Bytes: return "Bytes " + std::string(v.text);
        case TValueKind::Unfit: return "Unfit";
    }
    return "?";
}

struct Case {
    const char* name;
    int type;
    Variant value;
    std::string read;  // as Describe writes it
};

void Check(const Case* begin, const Case* end, int codePage = 1252) {
    TPortableReader reader(FindCodePage(codePage));
    for (const Case* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->name);
        EXPECT_EQ(Describe(reader.Read(nullptr, 0, FieldTypeOf(c->type), c->value)), c->read);
    }
}

TEST(PortableValue, LogicalsAndIntegers) {
    const Case cases[] = {
        {"true", aftLogical, Variant::Boolean(true), "Boolean true"},
        {"false", aftLogical, Variant::Boolean(false), "Boolean false"},
        {"null", aftLogical, Variant::Null(), "Null"},
        {"empty", aftInteger, Variant(), "Null"},
        {"ShortInt", aftShortInt, Variant::Smallint(-32768), "Integer -32768"},
        {"a byte", aftShortInt, Variant::Byte(255), "Integer 255"},
        {"Integer", aftInteger, Variant::Integer(-2147483647 - 1), "Integer -2147483648"},
        {"AutoInc", aftAutoInc, Variant::Integer(2147483647), "Integer 2147483647"},
        {"LongLong", aftLongLong, Variant::Int64(std::numeric_limits<int64_t>::min()),
         "Integer -9223372036854775808"},
        {"RowVersion", aftRowVersion, Variant::Int64(-1), "Integer -1"},
    };
    Check(std::begin(cases), std::end(cases));
}

TEST(PortableValue, DoublesAmountsAndNumericDigits) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        // A Double stays a double, whatever it is.
        {"Double", aftDouble, Variant::Double(0.1), "Float 0.1"},
        {"Double negative zero", aftDouble, Variant::Double(-0.0), "Float -0"},
        {"Double NaN", aftDouble, Variant::Double(nan), "Float nan"},
        {"Double -Infinity", aftDouble, Variant::Double(-inf), "Float -inf"},
        // A Currency's double becomes its exact decimal: the shortest digits that read back as
        // the same double, in plain form; NaN and the infinities stay doubles.
        {"Currency", aftCurrency, Variant::Double(1.5), "Decimal 1.5 (1,1)"},
        {"Currency of a sum", aftCurrency, Variant::Double(134.85000000000002), "Decimal 134.85000000000002 (3,14)"},
        {"Currency negative zero", aftCurrency, Variant::Double(-0.0), "Decimal 0 (0,0)"},
        {"Currency large", aftCurrency, Variant::Double(1e20), "Decimal 100000000000000000000 (21,0)"},
        {"Currency small", aftCurrency, Variant::Double(-1e-7), "Decimal -0.0000001 (0,7)"},
        {"Currency NaN", aftCurrency, Variant::Double(nan), "Float nan"},
        {"Currency Infinity", aftCurrency, Variant::Double(inf), "Float inf"},
        // Money: a count of 1/10000, exact; trailing zeros are no digits.
        {"Money", aftMoney, Variant::Currency(12345), "Decimal 1.2345 (1,4)"},
        {"Money whole", aftMoney, Variant::Currency(150000), "Decimal 15 (2,0)"},
        {"Money below one", aftMoney, Variant::Currency(-5), "Decimal -0.0005 (0,4)"},
        {"Money zero", aftMoney, Variant::Currency(0), "Decimal 0 (0,0)"},
        {"smallest Money", aftMoney, Variant::Currency(std::numeric_limits<int64_t>::min()),
         "Decimal -922337203685477.5808 (15,4)"},
        {"largest Money", aftMoney, Variant::Currency(std::numeric_limits<int64_t>::max()),
         "Decimal 922337203685477.5807 (15,4)"},
        // Numeric: the digits as written, in plain form; a text that is no number is unfit.
        {"Numeric", aftNumeric, Variant::String("12.50"), "Decimal 12.50 (2,1)"},
        {"Numeric with blanks", aftNumeric, Variant::String("  -0.01"), "Decimal -0.01 (0,2)"},
        {"Numeric with a plus", aftNumeric, Variant::String("+007"), "Decimal 7 (1,0)"},
        {"Numeric negative zero", aftNumeric, Variant::String("-0.00"), "Decimal 0.00 (0,0)"},
        {"Numeric exponent", aftNumeric, Variant::String("1.25e-3"), "Decimal 0.00125 (0,5)"},
        {"Numeric of 20 digits", aftNumeric, Variant::String("12345678901234567890"),
         "Decimal 12345678901234567890 (20,0)"},
        {"Numeric letters", aftNumeric, Variant::String("12a"), "Unfit"},
        {"Numeric blank", aftNumeric, Variant::String("   "), "Unfit"},
        {"Numeric null", aftNumeric, Variant::Null(), "Null"},
    };
    Check(std::begin(cases), std::end(cases));
}

TEST(PortableValue, DatesTimesAndTimeStamps) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double first = EncodeDate(1, 1, 1), last = EncodeDate(9999, 12, 31);
    const Case cases[] = {
        {"Date", aftDate, Variant::Date(EncodeDate(2024, 2, 29)), "Date 2024-02-29"},
        {"Date of day 0", aftDate, Variant::Date(0), "Date 1899-12-30"},
        {"a Date's time is not its part", aftDate, Variant::Date(2.75), "Date 1900-01-01"},
        {"first day", aftCompactDate, Variant::Date(first), "Date 0001-01-01"},
        {"last day", aftCompactDate, Variant::Date(last), "Date 9999-12-31"},
        {"before year 1", aftDate, Variant::Date(first - 1), "Unfit"},
        {"after year 9999", aftDate, Variant::Date(last + 1), "Unfit"},
        {"far outside", aftDate, Variant::Date(1e300), "Unfit"},
        {"NaN", aftDate, Variant::Date(nan), "Unfit"},
        {"Time", aftTime, Variant::Date(Ms(13, 5, 9, 7) / 86400000.0), "Time 13:05:09.007"},
        {"Time without ms", aftTime, Variant::Date(Ms(1, 2, 3, 0) / 86400000.0), "Time 01:02:03"},
        {"Time at midnight", aftTime, Variant::Date(0), "Time 00:00:00"},
        // The sign of a date-time is its day's: -0.5 is noon of day 0.
        {"Time of a negative zero day", aftTime, Variant::Date(-0.5), "Time 12:00:00"},
        {"Time outside its day keeps its date", aftTime, Variant::Date(1 + 1 / 24.0), "Time 1899-12-31 01:00:00"},
        {"Time rounded up into the next day", aftTime, Variant::Date(0.9999999999), "Time 1899-12-31 00:00:00"},
        {"TimeStamp", aftTimeStamp, Variant::Date(CombineDateTime(45291, Ms(13, 5, 9, 123))),
         "TimeStamp 2023-12-31 13:05:09.123"},
        {"TimeStamp at midnight", aftTimeStamp, Variant::Date(45291), "TimeStamp 2023-12-31 00:00:00"},
        {"TimeStamp of day 0", aftTimeStamp, Variant::Date(0), "TimeStamp 1899-12-30 00:00:00"},
        {"TimeStamp before day 0", aftModTime,
         Variant::Date(CombineDateTime(static_cast<int64_t>(EncodeDate(1850, 6, 15)), Ms(14, 30, 0, 0))),
         "TimeStamp 1850-06-15 14:30:00"},
        {"last ms", aftModTime, Variant::Date(CombineDateTime(static_cast<int64_t>(last), Ms(23, 59, 59, 999))),
         "TimeStamp 9999-12-31 23:59:59.999"},
        {"TimeStamp outside the calendar", aftTimeStamp, Variant::Date(last + 1.5), "Unfit"},
        {"TimeStamp null", aftTimeStamp, Variant::Null(), "Null"},
    };
    Check(std::begin(cases), std::end(cases));
}

TEST(PortableValue, TextsInUtf8AndBytesAsTheyAre) {
    const Case latin[] = {
        {"plain", aftString, Variant::String("abc"), "Text abc"},
        {"empty", aftString, Variant::String(""), "Text "},
        {"code page letters", aftCIString, Variant::String("\xE9\x80\x9F"), "Text \xC3\xA9\xE2\x82\xAC\xC5\xB8"},
        {"a byte 1252 leaves undefined", aftString, Variant::String("\x81"), "Text \xC2\x81"},
        {"a NUL byte kept", aftMemo, Variant::String(std::string("a\0b", 3)), "Text " + std::string("a\0b", 3)},
        {"VarChar", aftVarChar, Variant::String("x\r\ny"), "Text x\r\ny"},
        {"type code 0", 0, Variant::String("u"), "Text u"},
        {"a code the reader does not know", 99, Variant::String("?"), "Text ?"},
        // Unicode texts straight from their UTF-16, whatever the code page.
        {"NChar", aftNChar, Variant::Wide(u"\u03A9\u0416"), "Text \xCE\xA9\xD0\x96"},
        {"surrogate pair", aftNMemo, Variant::Wide(u"\U0001F600"), "Text \xF0\x9F\x98\x80"},
        {"lone surrogate", aftNVarChar, Variant::Wide(std::u16string(1, char16_t(0xDC00))), "Text \xEF\xBF\xBD"},
        // Bytes are not text: no code page.
        {"Binary", aftBinary, Variant::String(std::string("\0\xE9", 2)), "Bytes " + std::string("\0\xE9", 2)},
        {"Image", aftImage, Variant::String("GIF"), "Bytes GIF"},
        {"RAW from its value", aftRaw, Variant::String("\x80"), "Bytes \x80"},
        {"Binary null", aftBinary, Variant::Null(), "Null"},
    };
    Check(std::begin(latin), std::end(latin));

    // Other code pages: every byte stands for one character.
    struct PageCase {
        int page;
        const char* bytes;
        const char* utf8;
    };
    const PageCase pages[] = {
        {1251, "\xC0\xE1", "\xD0\x90\xD0\xB1"},  // А б
        {866, "\x80\xE0", "\xD0\x90\xD1\x80"},   // А р
        {437, "\x81\xB0", "\xC3\xBC\xE2\x96\x91"},  // ü ░
        {1253, "\xC1\xAA", "\xCE\x91\xC2\xAA"},  // Α, and 0xAA, undefined, its own number
    };
    for (const PageCase& p : pages) {
        SCOPED_TRACE(p.page);
        TPortableReader reader(FindCodePage(p.page));
        EXPECT_EQ(Describe(reader.Read(nullptr, 0, FieldTypeOf(aftString), Variant::String(p.bytes))),
                  std::string("Text ") + p.utf8);
        // The same bytes as Binary stay bytes.
        EXPECT_EQ(Describe(reader.Read(nullptr, 0, FieldTypeOf(aftBinary), Variant::String(p.bytes))),
                  std::string("Bytes ") + p.bytes);
    }
}

// A value's text is valid until the next Read: each Read gives its own, and a text read from the
// reader's buffer is not changed by values that do not use it.
TEST(PortableValue, EachReadGivesItsOwnText) {
    TPortableReader reader(FindCodePage(1252));
    EXPECT_EQ(Describe(reader.Read(nullptr, 0, FieldTypeOf(aftString), Variant::String("\xE9t\xE9"))),
              "Text \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(Describe(reader.Read(nullptr, 0, FieldTypeOf(aftString), Variant::String("a"))), "Text a");
    EXPECT_EQ(Describe(reader.Read(nullptr, 0, FieldTypeOf(aftMoney), Variant::Currency(1))), "Decimal 0.0001 (0,4)");
    EXPECT_EQ(Describe(reader.Read(nullptr, 0, FieldTypeOf(aftNumeric), Variant::String("+1.50"))),
              "Decimal 1.50 (1,1)");
    EXPECT_EQ(Describe(reader.Read(nullptr, 0, FieldTypeOf(aftCurrency), Variant::Double(2.5))), "Decimal 2.5 (1,1)");
}

}  // namespace
}  // namespace qz
