// Data values under the output options, one column kind at a time, and the progress texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "adt/AdtFormat.h"
#include "output/FieldWriter.h"
#include "output/LineWriter.h"
#include "platform/DateTime.h"

namespace qz {
namespace {

// Pairs the writer's report of what it appended with the text it appended.
struct Written {
    TWritten what;
    std::string text;
};

// Writes one value of a column of the given type after "x|" and returns what was appended.
Written Write(const TOutputOptions& options, int fieldType, const Variant& value, std::string_view delimiter = "\t") {
    // Each call builds a fresh writer with a single column 0, so no state carries over from one
    // check to the next.
    TFieldWriter writer(options, delimiter);
    writer.AddColumn(0, fieldType);
    // The "x|" prefix shows that Append only adds to the line; the check below fails if it
    // overwrites or clears what was already there.
    std::string line = "x|";
    const TWritten what = writer.Append(line, 0, value, nullptr);
    EXPECT_EQ(line.substr(0, 2), "x|");
    return {what, line.substr(2)};
}

// Takes a plain function pointer, which the tests' captureless lambdas convert to.
TOutputOptions With(void (*set)(TOutputOptions&)) {
    TOutputOptions options;
    set(options);
    return options;
}

TEST(FieldWriter, WithoutOptionsValuesAreWrittenAsBefore) {
    const TOutputOptions none;
    EXPECT_EQ(Write(none, aftString, Variant::String("M\xFC\\n\t")).text, "M\xFC\\n\t");
    EXPECT_EQ(Write(none, aftDouble, Variant::Double(0.1 + 0.2)).text, "0.3");
    EXPECT_EQ(Write(none, aftTimeStamp, Variant::Date(45291.0)).text, "12/31/2023 12:00:00 AM");
    EXPECT_EQ(Write(none, aftLogical, Variant::Boolean(true)).text, "1");
    // Without Utf8, wide text becomes 8-bit. The euro sign maps to byte 0x80, and Omega, which has
    // no byte there, becomes '?'.
    EXPECT_EQ(Write(none, aftNMemo, Variant::Wide(u"\u20AC\u03A9")).text, "\x80?");
    EXPECT_EQ(Write(none, aftBinary, Variant::String(std::string("\0\xFF", 2))).text, std::string("\0\xFF", 2));
    const Written null = Write(none, aftString, Variant::Null());
    EXPECT_EQ(null.what, TWritten::NullText);
    EXPECT_EQ(null.text, "");
    // A NaN produces no text at all, reported as NoText rather than as an empty Text.
    EXPECT_EQ(Write(none, aftDouble, Variant::Double(std::numeric_limits<double>::quiet_NaN())).what,
              TWritten::NoText);
}

TEST(FieldWriter, NullText) {
    const TOutputOptions options = With([](TOutputOptions& o) {
        o.NullText = "\\N";
        o.Escape = true;
    });
    // For every listed column type, a Null value gives NullText and the configured text, whatever
    // the type.
    for (int type : {aftString, aftMemo, aftBinary, aftDate, aftDouble, aftLogical, aftNMemo}) {
        const Written w = Write(options, type, Variant::Null());
        EXPECT_EQ(w.what, TWritten::NullText) << type;
        EXPECT_EQ(w.text, "\\N") << type;  // the Null text is never escaped
    }
    // An empty string is not Null: it is reported as Text with nothing appended.
    const Written empty = Write(options, aftString, Variant::String(""));
    EXPECT_EQ(empty.what, TWritten::Text);
    EXPECT_EQ(empty.text, "");
    // A real string equal to the Null text has its backslash doubled, so a reader can tell it
    // apart from a Null.
    EXPECT_EQ(Write(options, aftString, Variant::String("\\N")).text, "\\\\N");
}

TEST(FieldWriter, EscapeAfterTheValuesText) {
    const TOutputOptions options = With([](TOutputOptions& o) { o.Escape = true; });
    // Tab, CR and LF become \t, \r and \n, a backslash is doubled, and only the current delimiter
    // gets a backslash in front. The next two lines show that a ',' stays as it is under '|', and
    // that an empty delimiter adds nothing to escape.
    EXPECT_EQ(Write(options, aftMemo, Variant::String("a\tb\r\nc\\d,e"), ",").text, "a\\tb\\r\\nc\\\\d\\,e");
    EXPECT_EQ(Write(options, aftMemo, Variant::String("a,b|c"), "|").text, "a,b\\|c");
    EXPECT_EQ(Write(options, aftMemo, Variant::String("a,b"), "").text, "a,b");
    // Only the tab is escaped; the NUL byte passes as it is.
    EXPECT_EQ(Write(options, aftBinary, Variant::String(std::string("\t\0", 2))).text, std::string("\\t\0", 3));
    EXPECT_EQ(Write(options, aftDouble, Variant::Double(-1.5)).text, "-1.5");
    // An out-of-range date still gives NoText under escaping.
    EXPECT_EQ(Write(options, aftDate, Variant::Date(1e9)).what, TWritten::NoText);
}

TEST(FieldWriter, EscapeReachesTheTextsTheWriterMakesWhenTheDelimiterCanBeInThem) {
    TOutputOptions options;
    options.Escape = true;
    // The escape also applies to text the writer formats itself: the '.' in -1.5 is escaped when
    // it is the delimiter.
    EXPECT_EQ(Write(options, aftDouble, Variant::Double(-1.5), ".").text, "-1\\.5");
    EXPECT_EQ(Write(options, aftDate, Variant::Date(45291.0), "/").text, "12\\/31\\/2023");
    // With delimiter "2", each '2' in "2024" gets a backslash: \20\24.
    EXPECT_EQ(Write(options, aftInteger, Variant::Integer(2024), "2").text, "\\20\\24");
    options.Binary = TBinaryFormat::Base64;
    // The bytes FB EF encode in Base64 as "++8="; both '+' characters are escaped because '+' is
    // the delimiter.
    EXPECT_EQ(Write(options, aftBinary, Variant::String("\xFB\xEF"), "+").text, "\\+\\+8=");
    // A whole line: the text of a value without text is escaped as well.
    TOutputDescription output;
    output.options.Escape = true;
    output.delimiter = "#";
    // Goes through TLineWriter. WriteRecord asks the callback for each column's value by its field
    // index and ends the line with CRLF.
    TLineWriter writer(output);
    writer.AddColumn({0, aftDate, "D", 0, 0});
    writer.AddColumn({1, aftString, "S", 0, 0});
    std::string line;
    const Variant values[] = {Variant::Date(1e9), Variant::String("a#b")};
    writer.WriteRecord(line, [&](const TColumnPlan& c) { return &values[c.field]; });
    // The date that has no text is written as "#error#", and its '#' characters are escaped like
    // any delimiter.
    EXPECT_EQ(line, "\\#error\\##a\\#b\r\n");
}

TEST(FieldWriter, Utf8) {
    const TOutputOptions utf8 = With([](TOutputOptions& o) { o.Utf8 = true; });
    // 8-bit text is read in the default code page, so 0xFC becomes U+00FC and 0x80 becomes the
    // euro sign, each encoded as UTF-8.
    EXPECT_EQ(Write(utf8, aftString, Variant::String("M\xFCnchen \x80")).text, "M\xC3\xBCnchen \xE2\x82\xAC");
    EXPECT_EQ(Write(utf8, aftNMemo, Variant::Wide(u"\u03A9\U0001F600")).text, "\xCE\xA9\xF0\x9F\x98\x80");
    // A lone surrogate becomes U+FFFD, which is EF BF BD in UTF-8.
    EXPECT_EQ(Write(utf8, aftNMemo, Variant::Wide(std::u16string(1, char16_t(0xD800)))).text, "\xEF\xBF\xBD");
    // Binary values stay bytes.
    EXPECT_EQ(Write(utf8, aftBinary, Variant::String("\xFC")).text, "\xFC");
    EXPECT_EQ(Write(utf8, aftImage, Variant::String("\x80")).text, "\x80");

    const TOutputOptions cyrillic = With([](TOutputOptions& o) {
        o.Utf8 = true;
        // CodePage sets how 8-bit text is read before it is encoded as UTF-8.
        o.CodePage = 1251;
    });
    EXPECT_EQ(Write(cyrillic, aftMemo, Variant::String("\xCF\xF0\xE8")).text, "\xD0\x9F\xD1\x80\xD0\xB8");
}

TEST(FieldWriter, CodePageWithoutUtf8) {
    const TOutputOptions options = With([](TOutputOptions& o) { o.CodePage = 1251; });
    // 8-bit text passes as it is; wide text is converted to the code page.
    EXPECT_EQ(Write(options, aftString, Variant::String("\xCF\xF0\xE8")).text, "\xCF\xF0\xE8");
    // Wide text is converted into code page 1251; é has no byte there and becomes '?'.
    EXPECT_EQ(Write(options, aftNMemo, Variant::Wide(u"\u041F\u0440\u0438 \u00E9")).text, "\xCF\xF0\xE8 ?");
}

TEST(FieldWriter, IsoDates) {
    const TOutputOptions iso = With([](TOutputOptions& o) { o.DateFormat = TDateFormat::Iso; });
    const double day = 45291.0;  // 2023-12-31
    // 13:05:09 is 47109 seconds, taken as a fraction of the 86400 seconds in a day.
    const double time = (13 * 3600 + 5 * 60 + 9) / 86400.0;
    EXPECT_EQ(Write(iso, aftDate, Variant::Date(day)).text, "2023-12-31");
    EXPECT_EQ(Write(iso, aftCompactDate, Variant::Date(day)).text, "2023-12-31");
    EXPECT_EQ(Write(iso, aftTime, Variant::Date(time)).text, "13:05:09");
    EXPECT_EQ(Write(iso, aftTimeStamp, Variant::Date(day)).text, "2023-12-31 00:00:00");
    EXPECT_EQ(Write(iso, aftModTime, Variant::Date(day + time)).text, "2023-12-31 13:05:09");
    // 1e8 days lies outside the range of dates that can be written, so nothing is written.
    EXPECT_EQ(Write(iso, aftTimeStamp, Variant::Date(1e8)).what, TWritten::NoText);
    // Values of other types are not dates.
    EXPECT_EQ(Write(iso, aftDouble, Variant::Double(day)).text, "45291");
}

TEST(FieldWriter, ExactNumbers) {
    const TOutputOptions exact = With([](TOutputOptions& o) { o.ExactNumbers = true; });
    // Exact mode writes enough digits to give back the same double, unlike the default "0.3" shown
    // earlier.
    EXPECT_EQ(Write(exact, aftDouble, Variant::Double(0.1 + 0.2)).text, "0.30000000000000004");
    // A negative zero keeps its sign.
    EXPECT_EQ(Write(exact, aftCurrency, Variant::Double(-0.0)).text, "-0");
    EXPECT_EQ(Write(exact, aftNumeric, Variant::Double(123.45)).text, "123.45");
    EXPECT_EQ(Write(exact, aftDouble, Variant::Double(std::numeric_limits<double>::infinity())).text, "Infinity");
    EXPECT_EQ(Write(exact, aftDouble, Variant::Double(std::nan(""))).text, "NaN");
    // Integers, Money and Numeric text stay as they are.
    EXPECT_EQ(Write(exact, aftNumeric, Variant::Int64(12345678901234LL)).text, "12345678901234");
    EXPECT_EQ(Write(exact, aftNumeric, Variant::String("1.2345678901234567")).text, "1.2345678901234567");
    // Currency counts 1/10000 units, so -12345 is written as -1.2345.
    EXPECT_EQ(Write(exact, aftMoney, Variant::Currency(-12345)).text, "-1.2345");
    EXPECT_EQ(Write(exact, aftInteger, Variant::Integer(-7)).text, "-7");
}

TEST(FieldWriter, BinaryAsText) {
    const TOutputOptions hex = With([](TOutputOptions& o) { o.Binary = TBinaryFormat::Hex; });
    const TOutputOptions base64 = With([](TOutputOptions& o) { o.Binary = TBinaryFormat::Base64; });
    const Variant bytes = Variant::String(std::string("\x00\x01\xFF\x7F", 4));
    // Hex is written in lowercase, two digits per byte.
    EXPECT_EQ(Write(hex, aftBinary, bytes).text, "0001ff7f");
    EXPECT_EQ(Write(hex, aftImage, bytes).text, "0001ff7f");
    EXPECT_EQ(Write(base64, aftBinary, bytes).text, "AAH/fw==");
    // A Null binary value is still written as the Null text and is not encoded.
    EXPECT_EQ(Write(hex, aftBinary, Variant::Null()).what, TWritten::NullText);
    // Text fields are not binary.
    EXPECT_EQ(Write(hex, aftMemo, Variant::String("ab")).text, "ab");
}

TEST(FieldWriter, TextForTheTable) {
    TOutputOptions utf8;
    utf8.Utf8 = true;
    utf8.CodePage = 850;
    const TFieldWriter writer(utf8, "\t");
    // With Utf8 set, HeaderName reads names in code page 850 and returns UTF-8, and TableText
    // converts UTF-8 back into that code page. Without Utf8, both return their input unchanged.
    EXPECT_EQ(writer.HeaderName("STRA\x9A" "E"), "STRA\xC3\x9C" "E");
    EXPECT_EQ(writer.TableText("CITY=M\xC3\xBCnchen"), "CITY=M\x81nchen");
    const TFieldWriter plain(TOutputOptions{}, "\t");
    EXPECT_EQ(plain.HeaderName("STRA\x9A" "E"), "STRA\x9A" "E");
    EXPECT_EQ(plain.TableText("CITY=M\xC3\xBCnchen"), "CITY=M\xC3\xBCnchen");
}

}  // namespace
}  // namespace qz
