// End-to-end tests of the options that change value texts: /codepage=, /utf8, /dateformat=iso,
// /exactnumbers, /null=, /escape and /binary=, each against the whole output file.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <string_view>

#include "ConvertFixture.h"

namespace qz::test {
namespace {

using tablebuilder::Cell;
using tablebuilder::FieldSpec;
using tablebuilder::RecordSpec;

// No additions: each test builds its own table.
class ConvertValueOptions : public ConvertFixture {};

// Gives milliseconds since midnight: Ms(13, 5, 9, 250) = ((13·60 + 5)·60 + 9)·1000 + 250 =
// 47,109,250.
constexpr int32_t Ms(int h, int m, int s, int ms = 0) { return ((h * 60 + m) * 60 + s) * 1000 + ms; }

// The fields cover a field name, an 8-bit string, NChar, NMemo, Binary and Memo. The NMemo holds a
// character outside the 16-bit range and a lone surrogate 0xD800, and the Binary memo has a NUL in
// the middle, so it needs a length-aware std::string.
TEST_F(ConvertValueOptions, Utf8WritesNamesAndTextsInUtf8) {
    const std::string t = Table({{"STRA\xDF" "E", aftString, 12},
                                 {"NCH", aftNChar, 16},
                                 {"NMM", aftNMemo},
                                 {"BIN", aftBinary},
                                 {"MEM", aftMemo}},
                                {
                                    {{Cell::Text("M\xFCnchen"), Cell::Wide(u"\u03A9mega"),
                                      Cell::WideMemo(u"\U0001F600 " + std::u16string(1, char16_t(0xD800))),
                                      Cell::Memo(std::string("\xFC\0\xFF", 3)), Cell::Memo("caf\xE9 \x80")}},
                                    {{Cell::Text("Paris"), Cell::Wide(u" \u00E9t\u00E9 "), Cell::Null(), Cell::Null(),
                                      Cell::Null()}},
                                });
    // Before: Windows-1252, and '?' for what it lacks.
    EXPECT_EQ(Convert(t, {"/h"}), "STRA\xDF" "E\tNCH\tNMM\tBIN\tMEM\r\n"
                                  "M\xFCnchen\t?mega\t? ?\t" + std::string("\xFC\0\xFF", 3) + "\tcaf\xE9 \x80\r\n"
                                  "Paris\t\xE9t\xE9\t\t\t\r\n");
    // Binary values stay bytes; a lone surrogate becomes U+FFFD; NChar is trimmed as before.
    const std::string expected = "STRA\xC3\x9F" "E\tNCH\tNMM\tBIN\tMEM\r\n"
                                 "S\tN\tN\tB\tM\r\n"
                                 "M\xC3\xBCnchen\t\xCE\xA9mega\t\xF0\x9F\x98\x80 \xEF\xBF\xBD\t" +
                                 std::string("\xFC\0\xFF", 3) + "\tcaf\xC3\xA9 \xE2\x82\xAC\r\n"
                                 "Paris\t\xC3\xA9t\xC3\xA9\t\t\t\r\n";
    // /f adds the type line, which is left out of the default run above: S, N, N, B and M for the
    // five field types.
    EXPECT_EQ(Convert(t, {"/utf8", "/h", "/f"}), expected);
    // The option name is matched in any case.
    EXPECT_EQ(Convert(t, {"/UTF8", "/h", "/f"}), expected);
}

// The delimiter and qualifier are given by code and the Null text as one raw byte; under /utf8
// they are written as those bytes, while the value in A is converted. The Null memo gets the Null
// text without a qualifier.
TEST_F(ConvertValueOptions, Utf8LeavesDelimiterQualifierAndNullTextAsBytes) {
    const std::string t = Table({{"A", aftString, 8}, {"B", aftMemo}},
                                {{{Cell::Text("\xE9"), Cell::Null()}}, {{Cell::Text("x"), Cell::Memo("z")}}});
    EXPECT_EQ(Convert(t, {"/utf8", "/delimiter=\\164", "/qualifier=\\167", "/null=\xB7"}),
              "\xA7\xC3\xA9\xA7\xA4\xB7\r\n"
              "\xA7x\xA7\xA4\xA7z\xA7\r\n");
}

// The filter and the field list are typed as UTF-8 bytes.
TEST_F(ConvertValueOptions, Utf8ReadsTheFilterAndTheFieldListAsUtf8) {
    const std::string t = Table({{"ID", aftInteger}, {"CITY", aftString, 12}, {"STRA\xDF" "E", aftString, 12}},
                                {
                                    {{Cell::Int(1), Cell::Text("M\xFCnchen"), Cell::Text("Hauptstra\xDF" "e")}},
                                    {{Cell::Int(2), Cell::Text("Paris"), Cell::Text("Rue")}},
                                });
    const std::string filter = "/where=CITY=M\xC3\xBCnchen";
    EXPECT_EQ(Convert(t, {"/utf8", filter}), "1\tM\xC3\xBCnchen\tHauptstra\xC3\x9F" "e\r\n");
    // Without /utf8 the typed bytes are taken as Windows-1252 and match nothing.
    EXPECT_EQ(Convert(t, {filter}), "");
    EXPECT_EQ(Convert(t, {"/utf8", "/fields=id;stra\xC3\x9F" "e", "/h"}),
              "ID\tSTRA\xC3\x9F" "E\r\n1\tHauptstra\xC3\x9F" "e\r\n2\tRue\r\n");
    // Without /utf8 the field name stays unmatched; no error is raised, and only ID is written.
    EXPECT_EQ(Convert(t, {"/fields=id;stra\xC3\x9F" "e", "/h"}), "ID\r\n1\r\n2\r\n");
}

// The code page decides how wide text is narrowed, and under /utf8 how 8-bit text is read.
// Characters missing from the page become '?'.
TEST_F(ConvertValueOptions, CodePageOfTheTable) {
    const std::string t = Table({{"STR", aftString, 8}, {"NCH", aftNChar, 16}, {"NMM", aftNMemo}},
                                {{{Cell::Text("\xCF\xF0\xE8"), Cell::Wide(u"\u041F\u0440\u0438 \u03A9"),
                                   Cell::WideMemo(u"\u0416\u20AC")}}});
    // Without /utf8: 8-bit text passes; wide text goes into the chosen code page.
    EXPECT_EQ(Convert(t, {"/codepage=1251"}), "\xCF\xF0\xE8\t\xCF\xF0\xE8 ?\t\xC6\x88\r\n");
    EXPECT_EQ(Convert(t, {"/codepage=866"}), "\xCF\xF0\xE8\t\x8F\xE0\xA8 ?\t\x86?\r\n");
    // With /utf8 the 8-bit text is read in the code page; wide text needs none.
    EXPECT_EQ(Convert(t, {"/codepage=1251", "/utf8"}),
              "\xD0\x9F\xD1\x80\xD0\xB8\t\xD0\x9F\xD1\x80\xD0\xB8 \xCE\xA9\t\xD0\x96\xE2\x82\xAC\r\n");
    EXPECT_EQ(Convert(t, {"/utf8", "/codepage=866"}),
              "\xE2\x95\xA7\xD0\x81\xD1\x88\t\xD0\x9F\xD1\x80\xD0\xB8 \xCE\xA9\t\xD0\x96\xE2\x82\xAC\r\n");
    // 1252 is the default.
    EXPECT_EQ(Convert(t, {"/codepage=1252"}), Convert(t));
}

// The column types are Date, CompactDate, Time, TimeStamp, ModTime and Double. The TimeStamp in
// row 1 gets a date only, and the Julian day number 9999999 has no calendar date.
TEST_F(ConvertValueOptions, IsoDates) {
    const std::string t =
        Table({{"DAT", aftDate},
               {"CDT", aftCompactDate},
               {"TIM", aftTime},
               {"TST", aftTimeStamp},
               {"MDT", aftModTime},
               {"DBL", aftDouble}},
              {
                  {{Cell::Date(2023, 12, 31), Cell::Date(2024, 2, 29), Cell::Time(Ms(13, 5, 9, 250)),
                    Cell::Date(2023, 12, 31), Cell::TimeStamp(1850, 6, 15, Ms(14, 30, 0, 5)), Cell::Double(1.5)}},
                  {{Cell::JulianDate(9999999), Cell::Null(), Cell::Time(0), Cell::TimeStamp(1899, 12, 30, 0),
                    Cell::TimeStamp(2000, 1, 1, Ms(0, 0, 0, 999)), Cell::Null()}},
              });
    // The default shows month/day/year without leading zeros and 12-hour times with AM/PM. The
    // qualifier shows which empty fields are Null: they stay unqualified, while #error# is
    // qualified.
    EXPECT_EQ(Convert(t, {"/qualifier='"}),
              "'12/31/2023'\t'2/29/2024'\t'1:05:09 PM'\t'12/31/2023 12:00:00 AM'\t'6/15/1850 2:30:00 PM'\t'1.5'\r\n"
              "'#error#'\t\t'12:00:00 AM'\t'12:00:00 AM'\t'1/1/2000 12:00:00 AM'\t\r\n");
    // In ISO form, milliseconds appear only when they are nonzero: 13:05:09.250 has them, and
    // 00:00:00 does not.
    const std::string iso =
        "'2023-12-31'\t'2024-02-29'\t'13:05:09.250'\t'2023-12-31 00:00:00'\t'1850-06-15 14:30:00.005'\t'1.5'\r\n"
        "'#error#'\t\t'00:00:00'\t'1899-12-30 00:00:00'\t'2000-01-01 00:00:00.999'\t\r\n";
    EXPECT_EQ(Convert(t, {"/qualifier='", "/dateformat=iso"}), iso);
    EXPECT_EQ(Convert(t, {"/qualifier='", "/DateFormat=Iso"}), iso);
}

// By default the Double 0.1 + 0.2 prints as 0.3, the exponent is upper case, -0 loses its sign,
// and NaN and infinity become #error#. /exactnumbers writes the shortest text that reads back as
// the same double, with "-0", "NaN" and "Infinity". Money(12345) counts ten-thousandths, giving
// 1.2345, and the Numeric given as text keeps all its digits either way.
TEST_F(ConvertValueOptions, ExactNumbers) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::string t = Table({{"DBL", aftDouble},
                                 {"CUR", aftCurrency},
                                 {"NUM", aftNumeric, 20, 3},
                                 {"NUMI", aftNumeric, 10, 0},
                                 {"MON", aftMoney},
                                 {"INT", aftInteger}},
                                {
                                    {{Cell::Double(0.1 + 0.2), Cell::Double(1.5), Cell::Double(123.456), Cell::Int(42),
                                      Cell::Money(12345), Cell::Int(7)}},
                                    {{Cell::Double(1e20), Cell::Double(-0.0), Cell::Double(-0.001), Cell::Null(),
                                      Cell::Null(), Cell::Null()}},
                                    {{Cell::Double(std::numeric_limits<double>::quiet_NaN()), Cell::Double(inf),
                                      Cell::Text("1.23456789012345678"), Cell::Null(), Cell::Null(), Cell::Null()}},
                                });
    EXPECT_EQ(Convert(t), "0.3\t1.5\t123.456\t42\t1.2345\t7\r\n"
                          "1E+20\t0\t-0.001\t\t\t\r\n"
                          "#error#\t#error#\t1.23456789012345678\t\t\t\r\n");
    EXPECT_EQ(Convert(t, {"/exactnumbers"}), "0.30000000000000004\t1.5\t123.456\t42\t1.2345\t7\r\n"
                                             "1e+20\t-0\t-0.001\t\t\t\r\n"
                                             "NaN\tInfinity\t1.23456789012345678\t\t\t\r\n");
}

// A decimal number's value, whatever its form: its sign, its significant digits and the power of
// ten of the last one ("-0.0500" and "-5e-2" are both "-5e-2"); a zero keeps its sign.
std::string ValueOfDecimal(std::string_view text) {
    // The form is an optional sign, digits with at most one point, and an optional exponent. Any
    // other character ends the scan, and the check below rejects it.
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    std::string digits;
    int64_t exponent = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            digits.push_back(text[i]);
            // Each digit after the point lowers the exponent by one, so the digits read as an
            // integer times ten to the exponent: "12345.6789" gives 123456789 and -4.
            if (point) --exponent;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // The exponent is added to the one counted from the point: "1E+20" gives digits "1" and
    // exponent 20.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        exponent += std::stoll(std::string(text.substr(i + 1)));
        i = text.size();
    }
    // Texts such as "#error#" or "NaN" return a form no real number takes, so a failed comparison
    // shows the offending text.
    if (i != text.size() || digits.empty()) return "no number: \"" + std::string(text) + "\"";
    // find_first_not_of returns npos for an all-zero text; min clamps it to the size, so every
    // digit is erased and the zero case below is reached.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    // Trailing zeros move into the exponent, so "1.00" and "1" both become "1e0".
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    // A zero keeps its sign: "-0.0000" gives "-0", and "0" gives "0".
    if (digits.empty()) return negative ? "-0" : "0";
    return (negative ? "-" : "") + digits + "e" + std::to_string(exponent);
}

// Empty parts are kept: a text ending in the separator gives a final empty part, which callers
// skip when they split lines.
std::vector<std::string> SplitText(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    for (size_t at = 0;;) {
        const size_t end = text.find(separator, at);
        parts.emplace_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) return parts;
        at = end + separator.size();
    }
}

// Double, Currency, Money and Numeric values at their edges (more than 15 digits, -0, the
// smallest and largest, a 5 at the last kept digit) in every format, each against its exact
// decimal: the shortest decimal that reads back as the double, Money's ten-thousandths, Numeric's
// digits as written (in text as they are, "-0.0000" too; elsewhere a decimal has no -0). A
// Currency amount is a double: /exactnumbers writes its shortest text (with -0 as "-0"), JSON
// lines and SQLite its exact decimal, and PostgreSQL that decimal rounded to its column's four
// decimals, half away from zero on the digits of that text.
TEST_F(ConvertValueOptions, NumbersAtTheirEdgesInEveryFormat) {
    // exact[] holds the exact decimal for DBL, CUR, MON and NUM, in that order. The text and
    // PostgreSQL forms of the Currency differ from it, so they get fields of their own.
    struct Row {
        Cell dbl, cur, mon;
        std::string num;  // the Numeric's digits as the record holds them, which text writes as they are
        std::string exact[4];
        std::string textCurrency;      // /exactnumbers
        std::string postgresCurrency;  // COPY
    };
    // 5e-324 is written out as 323 zeros after the point and then 5; ValueOfDecimal reduces it to
    // "5e-324", the same as the short form.
    const std::string tiny = "0." + std::string(323, '0') + "5";  // 5e-324 written out
    const Row rows[] = {
        {Cell::Double(0.1 + 0.2), Cell::Double(0.1 + 0.2), Cell::Money(std::numeric_limits<int64_t>::max()),
         "12345678901234567.1234",
         {"0.30000000000000004", "0.30000000000000004", "922337203685477.5807", "12345678901234567.1234"},
         "0.30000000000000004", "0.3"},
        // The smallest Money amount: the one below it marks Null.
        {Cell::Double(-0.0), Cell::Double(-0.0), Cell::Money(std::numeric_limits<int64_t>::min() + 1), "-0.0000",
         {"-0", "0", "-922337203685477.5807", "0"}, "-0", "0"},
        {Cell::Double(std::numeric_limits<double>::max()), Cell::Double(12.34565), Cell::Money(-1), "0.0005",
         {"1.7976931348623157e308", "12.34565", "-0.0001", "0.0005"}, "12.34565", "12.3457"},
        {Cell::Double(std::numeric_limits<double>::denorm_min()), Cell::Double(5e-324), Cell::Money(5),
         "-12345678901234567.1235",
         {"5e-324", tiny, "0.0005", "-12345678901234567.1235"}, "5e-324", "0"},
        {Cell::Double(123456789012345680.0), Cell::Double(999999999999999.9), Cell::Money(0), "0.5",
         {"123456789012345680", "999999999999999.9", "0", "0.5"}, "999999999999999.9", "999999999999999.9"},
        {Cell::Double(2.675), Cell::Double(-2.0 / 3), Cell::Money(123456789), "-0.5",
         {"2.675", "-0.6666666666666666", "12345.6789", "-0.5"}, "-0.6666666666666666", "-0.6667"},
        {Cell::Double(std::numeric_limits<double>::min()), Cell::Double(1.00005), Cell::Money(10000), "99.9950",
         {"2.2250738585072014e-308", "1.00005", "1", "99.995"}, "1.00005", "1.0001"},
    };
    std::vector<RecordSpec> records;
    // The Numeric is given as text, so the record holds exactly the digits listed in num.
    for (const Row& r : rows) records.push_back({{r.dbl, r.cur, r.mon, Cell::Text(r.num)}});
    const std::string t =
        Table({{"DBL", aftDouble}, {"CUR", aftCurrency}, {"MON", aftMoney}, {"NUM", aftNumeric, 24, 4}}, records);

    // Each format's values, row by row, as texts.
    std::vector<std::vector<std::string>> text, json, postgres, sqlite;
    // The /exactnumbers text is split into lines on CR LF and into fields on tabs; the empty part
    // after the last CR LF is skipped.
    for (const std::string& line : SplitText(Convert(t, {"/exactnumbers"}), "\r\n")) {
        if (!line.empty()) text.push_back(SplitText(line, "\t"));
    }
    for (const std::string& line : SplitText(Convert(t, {"/format=jsonl"}), "\n")) {
        if (line.empty()) continue;
        std::vector<std::string> values;
        // Each value runs from the end of its key to the next ',' or '}', which works because
        // number texts contain neither. The keys also fix the field order.
        for (const char* key : {"{\"DBL\":", ",\"CUR\":", ",\"MON\":", ",\"NUM\":"}) {
            const size_t at = line.find(key);
            ASSERT_NE(at, std::string::npos) << line;
            const size_t from = at + std::strlen(key);
            values.push_back(line.substr(from, line.find_first_of(",}", from) - from));
        }
        json.push_back(values);
    }
    const std::string copy = Convert(t, {"/format=postgresql"});
    const size_t copyFrom = copy.find("FROM stdin;\n"), copyEnd = copy.find("\\.\n");
    ASSERT_NE(copyFrom, std::string::npos) << copy;
    ASSERT_NE(copyEnd, std::string::npos) << copy;
    // The rows lie between "FROM stdin;\n", which is 12 characters, and the "\." end line.
    for (const std::string& line : SplitText(copy.substr(copyFrom + 12, copyEnd - copyFrom - 12), "\n")) {
        if (!line.empty()) postgres.push_back(SplitText(line, "\t"));
    }
    for (const std::string& line : SplitText(Convert(t, {"/format=sqlite"}), "\n")) {
        // Only the value tuples start with "("; dropping the first character and the last two
        // ("),"  or ");") leaves the comma-separated values.
        if (line.size() < 3 || line.front() != '(') continue;
        sqlite.push_back(SplitText(line.substr(1, line.size() - 3), ","));  // "(...)," or "(...);"
    }
    const size_t count = std::size(rows);
    ASSERT_EQ(text.size(), count);
    ASSERT_EQ(json.size(), count);
    ASSERT_EQ(postgres.size(), count);
    ASSERT_EQ(sqlite.size(), count);
    for (size_t i = 0; i < count; ++i) {
        const Row& r = rows[i];
        for (size_t c = 0; c < 4; ++c) {
            SCOPED_TRACE(testing::Message() << "row " << i + 1 << ", column " << c + 1);
            ASSERT_EQ(text[i].size(), 4u);
            ASSERT_EQ(postgres[i].size(), 4u);
            ASSERT_EQ(sqlite[i].size(), 4u);
            const std::string exact = ValueOfDecimal(r.exact[c]);
            // The text form wants the Currency's shortest text, the Numeric's digits as written
            // and the exact decimal elsewhere. Since ValueOfDecimal is applied to both sides,
            // "-0.0000" and "-0" compare equal.
            const std::string textWanted = c == 1 ? r.textCurrency : c == 3 ? r.num : r.exact[c];
            EXPECT_EQ(ValueOfDecimal(text[i][c]), ValueOfDecimal(textWanted)) << text[i][c];
            EXPECT_EQ(ValueOfDecimal(json[i][c]), exact) << json[i][c];
            // The Currency goes to PostgreSQL rounded to four decimals: 12.34565 gives 12.3457,
            // -2/3 gives -0.6667, and 5e-324 gives 0.
            EXPECT_EQ(ValueOfDecimal(postgres[i][c]), c == 1 ? ValueOfDecimal(r.postgresCurrency) : exact)
                << postgres[i][c];
            EXPECT_EQ(ValueOfDecimal(sqlite[i][c]), exact) << sqlite[i][c];
        }
    }
}

// The empty string in STR and the Null memo and integer in MEM and INT separate an empty text from
// a Null. The Julian day number 9999999 has no text, so it gives #error#.
TEST_F(ConvertValueOptions, NullText) {
    const std::string t = Table({{"STR", aftString, 5}, {"MEM", aftMemo}, {"INT", aftInteger}, {"DAT", aftDate}},
                                {
                                    {{Cell::Text(""), Cell::Null(), Cell::Null(), Cell::JulianDate(9999999)}},
                                    {{Cell::Text("a"), Cell::Memo("b"), Cell::Int(1), Cell::Date(2023, 12, 31)}},
                                });
    // Never qualified; the empty text stays empty; a value without text stays #error#.
    EXPECT_EQ(Convert(t, {"/null=\\N", "/qualifier=\\34", "/h"}),
              "\"STR\"\t\"MEM\"\t\"INT\"\t\"DAT\"\r\n"
              "\t\\N\t\\N\t\"#error#\"\r\n"
              "\"a\"\t\"b\"\t\"1\"\t\"12/31/2023\"\r\n");
    // A comma delimiter gives the CSV-style line ",NULL,NULL,#error#".
    EXPECT_EQ(Convert(t, {"/null=NULL", "/delimiter=,"}), ",NULL,NULL,#error#\r\na,b,1,12/31/2023\r\n");
    // An empty Null text gives the same output as no option at all.
    EXPECT_EQ(Convert(t, {"/null="}), Convert(t));
}

// The field name "A\B" checks that header names are not escaped, and the text "\N" checks that a
// value cannot be mistaken for the Null text after escaping.
TEST_F(ConvertValueOptions, Escape) {
    const std::string t = Table({{"A\\B", aftMemo}, {"C", aftString, 10}},
                                {
                                    {{Cell::Memo("x\\y\r\nz\tw,v"), Cell::Text("p,q")}},
                                    {{Cell::Memo("say \"hi\"\n"), Cell::Text("\\N")}},
                                    {{Cell::Null(), Cell::Text("")}},
                                });
    // Header and type lines stay as they are.
    EXPECT_EQ(Convert(t, {"/escape", "/h", "/f"}),
              "A\\B\tC\r\n"
              "M\tS\r\n"
              R"(x\\y\r\nz\tw,v)" "\tp,q\r\n"
              R"(say "hi"\n)" "\t" R"(\\N)" "\r\n"
              "\t\r\n");
    // With a comma delimiter, each comma inside a value also gets a backslash; the first case
    // shows that a tab delimiter leaves commas alone.
    EXPECT_EQ(Convert(t, {"/escape", "/delimiter=,"}),
              R"(x\\y\r\nz\tw\,v,p\,q)" "\r\n"
              R"(say "hi"\n,\\N)" "\r\n"
              ",\r\n");
    // Escaped first, then qualified.
    EXPECT_EQ(Convert(t, {"/escape", "/qualifier=\\34", "/delimiter=;"}),
              R"("x\\y\r\nz\tw,v";"p,q")" "\r\n"
              R"("say ""hi""\n";"\\N")" "\r\n"
              ";\r\n");
    // The text format of PostgreSQL's COPY: the Null text is not escaped.
    EXPECT_EQ(Convert(t, {"/escape", "/null=\\N", "/recordseparator=lf"}),
              R"(x\\y\r\nz\tw,v)" "\tp,q\n"
              R"(say "hi"\n)" "\t" R"(\\N)" "\n"
              R"(\N)" "\t\n");
}

// RAW is a fixed 6-byte field whose bytes include NULs and blanks. Row 2 has a Null Binary and a
// RAW of only blanks.
TEST_F(ConvertValueOptions, BinaryAsText) {
    const std::string t = Table({{"BIN", aftBinary}, {"IMG", aftImage}, {"RAW", aftRaw, 6}, {"S", aftString, 4}},
                                {
                                    {{Cell::Memo(std::string("\x00\x01\xFF", 3)), Cell::Memo("GIF"),
                                      Cell::Raw(std::string("\0ab \0\0", 6)), Cell::Text("s")}},
                                    {{Cell::Null(), Cell::Memo("x"), Cell::Raw("      "), Cell::Text("t")}},
                                });
    // Before: the bytes, RAW trimmed.
    EXPECT_EQ(Convert(t), std::string("\x00\x01\xFF", 3) + "\tGIF\tab\ts\r\n\tx\t\tt\r\n");
    // RAW encoded from all its bytes.
    EXPECT_EQ(Convert(t, {"/binary=hex"}), "0001ff\t474946\t006162200000\ts\r\n\t78\t202020202020\tt\r\n");
    // The base64 output uses upper-case letters and '=' padding ("x" gives "eA=="), and the format
    // name is matched in any case.
    EXPECT_EQ(Convert(t, {"/binary=BASE64"}), "AAH/\tR0lG\tAGFiIAAA\ts\r\n\teA==\tICAgICAg\tt\r\n");
    // The filter still sees the values as before.
    EXPECT_EQ(Convert(t, {"/binary=hex", "/where=RAW=ab"}), "0001ff\t474946\t006162200000\ts\r\n");
    // A Null Binary gets the Null text, not an encoded empty value.
    EXPECT_EQ(Convert(t, {"/binary=hex", "/null=-", "/fields=bin"}), "0001ff\r\n-\r\n");
}

TEST_F(ConvertValueOptions, ValuesThatAreNotListedEndTheRunBeforeAnythingIsCreated) {
    const std::string t = Table({{"A", aftInteger}}, {{{Cell::Int(1)}}});
    struct Case {
        const char* option;
        const char* message;
    };
    const Case cases[] = {
        {"/codepage=65001", "Unknown code page 65001.\n"},
        {"/codepage=", "Unknown code page .\n"},
        {"/CODEPAGE=cp1252", "Unknown code page cp1252.\n"},
        {"/dateformat=us", "Unknown date format \"us\".\n"},
        {"/dateformat=", "Unknown date format \"\".\n"},
        {"/binary=Bytes", "Unknown binary format \"Bytes\".\n"},
    };
    for (const auto& c : cases) {
        std::string console;
        EXPECT_EQ(Convert(t, {"/h", c.option}, 1, &console), "<none>") << c.option;
        EXPECT_EQ(console, c.message) << c.option;
    }
    // An existing target is left as it was.
    std::ofstream(Path("out.txt")) << "kept";
    // An existing target is neither truncated nor rewritten when an option value is refused.
    const RunResult r = RunQuillex({t, Path("out.txt"), "/binary=octal"}, dir_);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "Unknown binary format \"octal\".\n");
    std::string kept;
    ASSERT_TRUE(ReadWholeFile(Path("out.txt"), kept));
    EXPECT_EQ(kept, "kept");
}

}  // namespace
}  // namespace qz::test
