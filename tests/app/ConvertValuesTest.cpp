// The text of every field type on a data line, with the values that trouble text files.
#include "ConvertFixture.h"

namespace qz::test {
namespace {

using tablebuilder::Cell;
using tablebuilder::FieldSpec;
using tablebuilder::RecordSpec;

// Adds nothing to ConvertFixture; it gives the tests of this file their own suite name.
class ConvertValues : public ConvertFixture {};

// Gives milliseconds since midnight, the unit the Time and TimeStamp cells take. For example,
// kMs(13, 5, 9) is (13*60+5)*60+9 = 47109 s, or 47109000 ms, which the first record expects as
// 1:05:09 PM. A full day, 86400000, still fits in int32_t.
constexpr int32_t kMs(int h, int m, int s) { return ((h * 60 + m) * 60 + s) * 1000; }

// One field of each type. The first record fills every field and the second is null in most. The
// expected first line holds each field name's first letter, separated by tabs.
TEST_F(ConvertValues, EveryFieldType) {
    // There are 28 fields, and their order is the column order of every expected line. A field
    // added here needs a cell in both records and a column in each expected line.
    const std::vector<FieldSpec> fields = {
        {"LOG", aftLogical},        {"NUM", aftNumeric, 10, 2}, {"DAT", aftDate},
        {"STR", aftString, 12},     {"MEM", aftMemo},           {"BIN", aftBinary},
        {"IMG", aftImage},          {"VCH", aftVarChar},        {"CDT", aftCompactDate},
        {"DBL", aftDouble},         {"INT", aftInteger},        {"SHO", aftShortInt},
        {"TIM", aftTime},           {"TST", aftTimeStamp},      {"AUT", aftAutoInc},
        {"RAW", aftRaw, 4},         {"CUR", aftCurrency},       {"MON", aftMoney},
        {"LLG", aftLongLong},       {"CIS", aftCIString, 6},    {"ROW", aftRowVersion},
        {"MOD", aftModTime},        {"T23", aftType23, 3},      {"T24", aftType24, 3},
        {"T25", aftType25, 3},      {"NCH", aftNChar, 12},      {"NVC", aftNVarChar, 8},
        {"NMM", aftNMemo},
    };
    // Cells follow the field order. -9007199254740993 cannot be held exactly by a double, so the
    // expected digits show it is written without passing through one.
    const std::vector<RecordSpec> records = {
        {{Cell::Logical(true), Cell::Double(123.45), Cell::Date(2023, 12, 31), Cell::Text("  pad  "),
          Cell::Memo("line1\r\nline2"), Cell::Memo(std::string("\x01\x00\x02", 3)), Cell::Memo("GIF89a"),
          Cell::Memo("varchar"), Cell::Date(2024, 2, 29), Cell::Double(0.1), Cell::Int(-5), Cell::Int(-1),
          Cell::Time(kMs(13, 5, 9)), Cell::TimeStamp(2023, 12, 31, 0), Cell::Int(7), Cell::Text("ab"),
          Cell::Double(1.5), Cell::Money(12345), Cell::Int(-9007199254740993LL), Cell::Text("Ci"), Cell::Int(5),
          Cell::TimeStamp(1850, 6, 15, kMs(14, 30, 0)), Cell::Text("x"), Cell::Text("y"), Cell::Text("z"),
          Cell::Wide(u"\u03a9mega"), Cell::Wide(u"\u00e9t\u00e9"), Cell::WideMemo(u"wide \u20ac memo")}},
        {{Cell::Logical(false), Cell::Double(-0.5), Cell::Null(), Cell::Null(), Cell::Null(), Cell::Null(),
          Cell::Null(), Cell::Null(), Cell::Null(), Cell::Double(1e20), Cell::Int(2147483647), Cell::Int(32767),
          Cell::Time(0), Cell::TimeStamp(2000, 1, 1, kMs(12, 0, 0)), Cell::Int(8), Cell::Null(),
          Cell::Double(-0.0001), Cell::Money(-9223372036854775807LL), Cell::Null(), Cell::Null(), Cell::Null(),
          Cell::Null(), Cell::Null(), Cell::Null(), Cell::Null(), Cell::Null(), Cell::Null(), Cell::Null()}},
    };
    // Table also writes the memo file t.adm beside the table, which the memo tests below remove or
    // rename.
    const std::string t = Table(fields, records);
    // Worked values: "  pad  " loses its blanks on both sides, Money 12345 gives 1.2345, and the
    // lowest Money gives -922337203685477.5807. Time 0 gives 12:00:00 AM and 1e20 gives 1E+20. In
    // the wide text, Ω has no single byte and becomes '?', while é and € come out as their
    // Windows-1252 bytes.
    const std::string expected =
        "L\tN\tD\tS\tM\tB\tI\tV\tC\tD\tI\tS\tT\tT\tA\tR\tC\tM\tL\tC\tR\tM\tT\tT\tT\tN\tN\tN\r\n"
        "1\t123.45\t12/31/2023\tpad\tline1\r\nline2\t" + std::string("\x01\x00\x02", 3) +
        "\tGIF89a\tvarchar\t2/29/2024\t0.1\t-5\t-1\t1:05:09 PM\t12/31/2023 12:00:00 AM\t7\tab\t1.5\t1.2345\t"
        "-9007199254740993\tCi\t5\t6/15/1850 2:30:00 PM\tx\ty\tz\t?mega\t\xe9t\xe9\twide \x80 memo\r\n"
        "0\t-0.5\t\t\t\t\t\t\t\t1E+20\t2147483647\t32767\t12:00:00 AM\t1/1/2000 12:00:00 PM\t8\t\t-0.0001\t"
        "-922337203685477.5807\t\t\t\t\t\t\t\t\t\t\r\n";
    // The comparison is byte for byte, so the NUL inside BIN and the CRLF inside MEM must come out
    // unchanged.
    EXPECT_EQ(Convert(t, {"/f"}), expected);
}

TEST_F(ConvertValues, ValuesHoldingDelimitersQualifiersAndLineBreaks) {
    const std::string t = Table({{"A", aftString, 12}, {"B", aftMemo}},
                                {
                                    {{Cell::Text("x\ty"), Cell::Memo("say \"hi\"\nbye")}},
                                    {{Cell::Text("a,b"), Cell::Memo("")}},
                                });
    // With the defaults of tab delimiter and no qualifier, values go out as they are. The tab in
    // x\ty and the newline in the memo are not escaped, and the empty memo is an empty field.
    EXPECT_EQ(Convert(t), "x\ty\tsay \"hi\"\nbye\r\na,b\t\r\n");
    // \44 and \34 are decimal character codes for comma and double quote. Each value with text is
    // enclosed and inner quotes are doubled, so say "hi" becomes say ""hi"". The empty memo stays
    // bare after the comma.
    EXPECT_EQ(Convert(t, {"/delimiter=\\44", "/qualifier=\\34"}), "\"x\ty\",\"say \"\"hi\"\"\nbye\"\r\n\"a,b\",\r\n");
}

TEST_F(ConvertValues, ValuesWithoutTextAreWrittenAsErrors) {
    // A day number beyond the year 9999 and a Double that is not a number.
    const std::string t = Table({{"D", aftDate}, {"X", aftDouble}, {"S", aftString, 2}},
                                {{{Cell::JulianDate(9999999), Cell::Raw(std::string("\0\0\0\0\0\0\xf8\x7f", 8)),
                                   Cell::Text("ok")}}});
    // Both values become #error#, qualified like any other text, and the row still goes on to
    // write 'ok'.
    EXPECT_EQ(Convert(t, {"/qualifier='"}), "'#error#'\t'#error#'\t'ok'\r\n");
}

TEST_F(ConvertValues, MissingMemoFileGivesEmptyMemos) {
    const std::string t = Table({{"ID", aftInteger}, {"M", aftMemo}}, {{{Cell::Int(1), Cell::Memo("text")}}});
    // Removing the memo file after the table is written leaves the memo field empty, while the
    // record itself is still written.
    std::filesystem::remove(Path("t.adm"));
    EXPECT_EQ(Convert(t), "1\t\r\n");
}

TEST_F(ConvertValues, MemoFileFoundWhateverItsLetterCase) {
    const std::string t = Table({{"ID", aftInteger}, {"M", aftMemo}}, {{{Cell::Int(1), Cell::Memo("text")}}});
    // With the memo file renamed to upper case, its text must still be found. Only a
    // case-sensitive file system puts this to the test.
    std::filesystem::rename(Path("t.adm"), Path("T.ADM"));
    EXPECT_EQ(Convert(t), "1\ttext\r\n");
}

}  // namespace
}  // namespace qz::test
