// /format=jsonl end to end: one JSON object per delivered record and line, keys the field names in
// table order, values by field type; the options that shape delimited text refused with it; values
// a JSON value cannot hold written as null with one warning, an error under /strict; and every
// line read back by a strict JSON parser (Python's, which refuses NaN and the infinities as
// numbers).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

#include "ConvertFixture.h"
#include "NeedProgram.h"
#include "RoundTripTable.h"

namespace qz::test {
namespace {

using tablebuilder::Cell;
using tablebuilder::TableOptions;

constexpr int32_t Ms(int h, int m, int s, int ms) { return ((h * 60 + m) * 60 + s) * 1000 + ms; }

class JsonLines : public ConvertFixture {};

// The round-trip table (RoundTripTable.h) as JSON lines, by field type: the values PostgreSQL
// reads back from the script of the same table, in JSON's forms (binary values in base64).
const char* const kRoundTripJson = R"({"ID":1,"LOG":true,"NUM":123.45,"NUMI":12345678901234,"DAT":"2023-12-31","STR":"Grüße € \\ Ende","CIS":"Ciudad","MEM":"line1\r\nline2\ttab \\N end","BIN":"AAH/XAkNCg==","IMG":"R0lGODlhAA==","VCH":"varchar \"quoted\", comma","CDT":"2024-02-29","DBL":0.30000000000000004,"INT":-5,"SHO":-1,"TIM":"13:05:09","TST":"2023-12-31T13:05:09.123","RAW":"AAEgAiAA","CUR":1.5,"MON":1.2345,"LLG":-9007199254740993,"ROV":5,"MDT":"1850-06-15T14:30:00","NCH":"Ωmega Жук","NVC":"שלום","NMM":"ไทย Ελλάδα Žluťoučký 😀\t\\"}
{"ID":2,"LOG":false,"NUM":-0.01,"NUMI":-9223372036854775807,"DAT":"0001-01-01","STR":"","CIS":"\\N","MEM":"\\","BIN":"AA==","IMG":null,"VCH":"\t","CDT":"1899-12-30","DBL":1.7976931348623157e+308,"INT":2147483647,"SHO":32767,"TIM":"23:59:59.999","TST":"9999-12-31T23:59:59.999","RAW":"////////","CUR":0,"MON":-922337203685477.5807,"LLG":9223372036854775807,"ROV":-1,"MDT":"0001-01-01T00:00:00","NCH":"","NVC":"a\tb","NMM":"x\uFFFDy"}
{"ID":3,"LOG":null,"NUM":null,"NUMI":null,"DAT":null,"STR":"","CIS":"","MEM":null,"BIN":null,"IMG":null,"VCH":null,"CDT":null,"DBL":null,"INT":null,"SHO":null,"TIM":null,"TST":null,"RAW":"ICAgICAg","CUR":null,"MON":null,"LLG":null,"ROV":null,"MDT":null,"NCH":"","NVC":"","NMM":null}
{"ID":4,"LOG":null,"NUM":1.2345678901234567,"NUMI":null,"DAT":"1850-06-15","STR":"lead","CIS":"","MEM":" both \r","BIN":null,"IMG":null,"VCH":null,"CDT":null,"DBL":5e-324,"INT":null,"SHO":null,"TIM":"00:00:00","TST":"1899-12-30T00:00:00","RAW":"ICAgICAg","CUR":"-Infinity","MON":null,"LLG":null,"ROV":null,"MDT":"1899-12-30T12:00:00","NCH":"","NVC":"","NMM":null}
{"ID":5,"LOG":null,"NUM":null,"NUMI":null,"DAT":null,"STR":"","CIS":"","MEM":null,"BIN":null,"IMG":null,"VCH":null,"CDT":null,"DBL":"NaN","INT":null,"SHO":null,"TIM":null,"TST":null,"RAW":"ICAgICAg","CUR":"Infinity","MON":null,"LLG":null,"ROV":null,"MDT":null,"NCH":"","NVC":"","NMM":"1e-300 €"}
)";

TEST_F(JsonLines, EveryFieldTypeAsItsJsonValue) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Table({{"LOG", aftLogical},
           {"SHO", aftShortInt},
           {"INT", aftInteger},
           {"LLG", aftLongLong},
           {"DBL", aftDouble},
           {"CUR", aftCurrency},
           {"MON", aftMoney},
           {"NUM", aftNumeric, 24, 2},
           {"DAT", aftDate},
           {"CDT", aftCompactDate},
           {"TIM", aftTime},
           {"TST", aftTimeStamp},
           {"MOD", aftModTime},
           {"STR", aftString, 12},
           {"NCH", aftNChar, 8},
           {"MEM", aftMemo},
           {"BIN", aftBinary},
           {"RAW", aftRaw, 4}},
          {{{Cell::Logical(true), Cell::Int(-1), Cell::Int(2147483647), Cell::Int(-9007199254740993LL),
             Cell::Double(0.1 + 0.2), Cell::Double(-0.0), Cell::Money(-5), Cell::Text("12.50"),
             Cell::Date(1899, 12, 30), Cell::Date(2024, 2, 29), Cell::Time(Ms(13, 5, 9, 7)),
             Cell::TimeStamp(1850, 6, 15, Ms(14, 30, 0, 250)), Cell::TimeStamp(2023, 12, 31, 0),
             Cell::Text("a\"b\\c\td\x01\xE9\x80"), Cell::Wide(u"\u03A9x"), Cell::Memo("line\r\nnext"),
             Cell::Memo(std::string("\0\xFF\x10", 3)), Cell::Raw(std::string(" \0z ", 4))}},
           // A RAW field the table leaves blank holds blanks, and keeps them.
           {{Cell::Logical(false), Cell::Null(), Cell::Null(), Cell::Null(), Cell::Double(nan), Cell::Double(-inf),
             Cell::Null(), Cell::Null(), Cell::Null(), Cell::Null(), Cell::Null(), Cell::Null(), Cell::Null(),
             Cell::Text(""), Cell::Null(), Cell::Null(), Cell::Null(), Cell::Null()}},
           // A memo of printable text, its blanks kept.
           {{Cell::Logical(false), Cell::Null(), Cell::Null(), Cell::Null(), Cell::Null(), Cell::Null(),
             Cell::Null(), Cell::Null(), Cell::Null(), Cell::Null(), Cell::Null(), Cell::Null(), Cell::Null(),
             Cell::Text(""), Cell::Null(), Cell::Memo(" plain memo, kept as it is "), Cell::Null(), Cell::Null()}}});
    std::string console;
    const std::string out = Convert(Path("t.adt"), {"/format=jsonl"}, 0, &console);
    EXPECT_EQ(console, "");
    EXPECT_EQ(out,
              "{\"LOG\":true,\"SHO\":-1,\"INT\":2147483647,\"LLG\":-9007199254740993,"
              "\"DBL\":0.30000000000000004,\"CUR\":0,\"MON\":-0.0005,\"NUM\":12.50,"
              "\"DAT\":\"1899-12-30\",\"CDT\":\"2024-02-29\",\"TIM\":\"13:05:09.007\","
              "\"TST\":\"1850-06-15T14:30:00.250\",\"MOD\":\"2023-12-31T00:00:00\","
              "\"STR\":\"a\\\"b\\\\c\\td\\u0001\xC3\xA9\xE2\x82\xAC\",\"NCH\":\"\xCE\xA9x\","
              "\"MEM\":\"line\\r\\nnext\",\"BIN\":\"AP8Q\",\"RAW\":\"IAB6IA==\"}\n"
              "{\"LOG\":false,\"SHO\":null,\"INT\":null,\"LLG\":null,\"DBL\":\"NaN\",\"CUR\":\"-Infinity\","
              "\"MON\":null,\"NUM\":null,\"DAT\":null,\"CDT\":null,\"TIM\":null,\"TST\":null,\"MOD\":null,"
              "\"STR\":\"\",\"NCH\":\"\",\"MEM\":null,\"BIN\":null,\"RAW\":\"ICAgIA==\"}\n"
              "{\"LOG\":false,\"SHO\":null,\"INT\":null,\"LLG\":null,\"DBL\":null,\"CUR\":null,"
              "\"MON\":null,\"NUM\":null,\"DAT\":null,\"CDT\":null,\"TIM\":null,\"TST\":null,\"MOD\":null,"
              "\"STR\":\"\",\"NCH\":\"\",\"MEM\":\" plain memo, kept as it is \",\"BIN\":null,\"RAW\":\"ICAgIA==\"}\n");
}

TEST_F(JsonLines, ValuesJsonCannotHoldAreNullWithOneWarning) {
    // A Numeric text that is no number, a date without a text.
    Table({{"N", aftInteger}, {"NUM", aftNumeric, 10, 2}, {"DAT", aftDate}},
          {{{Cell::Int(1), Cell::Text("1.5"), Cell::Date(2000, 1, 1)}},
           {{Cell::Int(2), Cell::Text("abc"), Cell::Date(2000, 1, 2)}},
           {{Cell::Int(3), Cell::Text("2"), Cell::JulianDate(99999999)}}});
    const RunResult plain = RunQuillex({"t.adt", "out.txt", "/format=jsonl"}, dir_);
    EXPECT_EQ(plain.exitStatus, 0);
    EXPECT_EQ(plain.err, "Warning: 2 values their column cannot hold were written as null; the first in record 2, "
                         "field NUM.\n");
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(Path("out.txt"), bytes));
    EXPECT_EQ(bytes,
              "{\"N\":1,\"NUM\":1.5,\"DAT\":\"2000-01-01\"}\n"
              "{\"N\":2,\"NUM\":null,\"DAT\":\"2000-01-02\"}\n"
              "{\"N\":3,\"NUM\":2,\"DAT\":null}\n");

    const RunResult strict = RunQuillex({"t.adt", "out.txt", "/format=jsonl", "/strict"}, dir_);
    EXPECT_EQ(strict.exitStatus, 1);
    EXPECT_EQ(strict.out, "1 value its column cannot hold was written as null; the first in record 2, field NUM.\n");
    ASSERT_TRUE(ReadWholeFile(Path("out.txt"), bytes));
    EXPECT_EQ(bytes, "{\"N\":1,\"NUM\":1.5,\"DAT\":\"2000-01-01\"}\n");
}

// A key appears once in an object: field names that repeat an earlier one, or are empty, are
// changed as the scripts change their column names (names compared exactly, of any length), with
// one warning, an error under /strict; the one-thread and the threaded loop give the same keys.
TEST_F(JsonLines, RepeatedAndEmptyNamesMadeUniqueKeys) {
    struct Case {
        const char* name;
        std::vector<std::string> names;
        std::string keys;     // of the first line, in order
        std::string warning;  // empty: none
    };
    const std::string longName(128, 'L');
    const Case cases[] = {
        {"repeated and empty", {"A", "A", "", ""}, R"("A":1,"A_2":2,"field3":3,"field4":4)",
         "3 field names were changed to make the keys of a JSON line unique; the first, \"A\", is key \"A_2\"."},
        // Letter case makes names differ, as JSON compares keys; a name taken by a change is
        // passed over.
        {"letter case and a taken name", {"a", "A", "a", "a_2"}, R"("a":1,"A":2,"a_2":3,"a_2_2":4)",
         "2 field names were changed to make the keys of a JSON line unique; the first, \"a\", is key \"a_2\"."},
        {"one empty name", {"X", "", "Y", "Z"}, R"("X":1,"field2":2,"Y":3,"Z":4)",
         "1 field name was changed to make the keys of a JSON line unique; the first, \"\", is key \"field2\"."},
        // Unique names stay as they are, however long.
        {"unique", {longName, "B", "b", "C"}, "\"" + longName + R"(":1,"B":2,"b":3,"C":4)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<tablebuilder::RecordSpec> records;
        for (int i = 0; i < 5000; ++i) {
            records.push_back({{Cell::Int(1 + i), Cell::Int(2 + i), Cell::Int(3 + i), Cell::Int(4 + i)}});
        }
        Table({{c.names[0], aftInteger}, {c.names[1], aftInteger}, {c.names[2], aftInteger}, {c.names[3], aftInteger}},
              records);
        std::string one;
        for (const char* threads : {"/threads=1", "/threads=2"}) {
            SCOPED_TRACE(threads);
            const RunResult r = RunQuillex({"t.adt", "out.txt", "/format=jsonl", threads}, dir_);
            EXPECT_EQ(r.exitStatus, 0);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, c.warning.empty() ? "" : "Warning: " + c.warning + "\n");
            std::string bytes;
            ASSERT_TRUE(ReadWholeFile(Path("out.txt"), bytes));
            EXPECT_EQ(bytes.substr(0, bytes.find('\n') + 1), "{" + c.keys + "}\n");
            if (one.empty()) {
                one = bytes;
            } else {
                EXPECT_TRUE(bytes == one) << "the threaded loop's lines differ";
            }
        }
        if (c.warning.empty()) continue;
        // Under /strict the names, known from the header, end the run before the target is touched.
        const RunResult strict = RunQuillex({"t.adt", "out.txt", "/format=jsonl", "/strict"}, dir_);
        EXPECT_EQ(strict.exitStatus, 1);
        EXPECT_EQ(strict.out, c.warning + "\n");
        std::string bytes;
        ASSERT_TRUE(ReadWholeFile(Path("out.txt"), bytes));
        EXPECT_EQ(bytes, one);
    }
}

// Without its memo file a memo's value is unknown: Null in JSON lines and the scripts, as an
// empty memo is; the text format writes it empty as ever; the warning stays.
TEST_F(JsonLines, MemoValuesWithoutTheirMemoFileAreNull) {
    Table({{"ID", aftInteger}, {"M", aftMemo}, {"B", aftBinary}, {"W", aftNMemo}},
          {{{Cell::Int(1), Cell::Memo("abc"), Cell::Memo("\x01\x02"), Cell::WideMemo(u"wide")}},
           {{Cell::Int(2), Cell::Memo(""), Cell::Memo(""), Cell::WideMemo(u"")}}});
    std::filesystem::remove(Path("t.adm"));
    const std::string warning = "Warning: memo file \"t.adm\" not found: 3 memo values written empty.\n";
    struct Case {
        std::vector<std::string> options;
        std::string expected;
    };
    const Case cases[] = {
        {{"/format=jsonl"}, "{\"ID\":1,\"M\":null,\"B\":null,\"W\":null}\n{\"ID\":2,\"M\":null,\"B\":null,\"W\":null}\n"},
        {{"/format=jsonl", "/threads=2"},
         "{\"ID\":1,\"M\":null,\"B\":null,\"W\":null}\n{\"ID\":2,\"M\":null,\"B\":null,\"W\":null}\n"},
        {{}, "1\t\t\t\r\n2\t\t\t\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "text" : c.options.back());
        std::vector<std::string> args = {"t.adt", "out.txt"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult r = RunQuillex(args, dir_);
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.err, warning);
        std::string bytes;
        ReadWholeFile(Path("out.txt"), bytes);
        EXPECT_EQ(bytes, c.expected);
    }
    EXPECT_NE(Convert(Path("t.adt"), {"/format=sqlite"}).find("VALUES\n(1,NULL,NULL,NULL),\n(2,NULL,NULL,NULL);\n"),
              std::string::npos);
    EXPECT_NE(Convert(Path("t.adt"), {"/format=postgresql"}).find("FROM stdin;\n1\t\\N\t\\N\t\\N\n2\t\\N\t\\N\t\\N\n"),
              std::string::npos);
}

TEST_F(JsonLines, FormatOptionRules) {
    Table({{"N", aftInteger}, {"S", aftString, 4}}, {{{Cell::Int(1), Cell::Text("a")}}});
    // text is today's output; the name is compared with a to z upper-cased.
    EXPECT_EQ(Convert(Path("t.adt"), {"/h", "/format=Text"}), Convert(Path("t.adt"), {"/h"}));
    EXPECT_EQ(Convert(Path("t.adt"), {"/FORMAT=JsonL", "/fields=s", "/codepage=1251"}), "{\"S\":\"a\"}\n");
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
    const Case refused[] = {
        {{"/format=csv"}, "Unknown format \"csv\".\n"},
        {{"/format="}, "Unknown format \"\".\n"},
        {{"/format=jsonl", "/h"}, "The option \"/h\" does not apply to /format=jsonl.\n"},
        {{"/DELIMITER=;", "/format=jsonl"}, "The option \"/DELIMITER=;\" does not apply to /format=jsonl.\n"},
        {{"/format=jsonl", "/utf8", "/null=x"}, "The option \"/utf8\" does not apply to /format=jsonl.\n"},
        {{"/format=jsonl", "/recordseparator=lf"},
         "The option \"/recordseparator=lf\" does not apply to /format=jsonl.\n"},
        {{"/format=postgresql", "/h"}, "The option \"/h\" does not apply to /format=postgresql.\n"},
        {{"/format=SQLite", "/escape"}, "The option \"/escape\" does not apply to /format=sqlite.\n"},
        {{"/format=jsonl", "/table=x"}, "The option \"/table=x\" does not apply to /format=jsonl.\n"},
        {{"/REPLACE"}, "The option \"/REPLACE\" does not apply to /format=text.\n"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.message);
        std::string console;
        EXPECT_EQ(Convert(Path("t.adt"), c.options, 1, &console), "<none>");
        EXPECT_EQ(console, c.message);
    }

    // The scripts' table: the source's name without its extension, or /table= as given, quoted.
    const std::string named = Convert(Path("t.adt"), {"/format=sqlite", "/table=my \"odd\" Table"});
    EXPECT_NE(named.find("CREATE TABLE \"my \"\"odd\"\" Table\" (\n    \"N\" INTEGER,\n    \"S\" TEXT\n);\n"),
              std::string::npos)
        << named;
    EXPECT_NE(named.find("INSERT INTO \"my \"\"odd\"\" Table\" (\"N\",\"S\") VALUES\n(1,'a');\nCOMMIT;\n"),
              std::string::npos)
        << named;
    const std::string plain = Convert(Path("t.adt"), {"/format=postgresql"});
    // In PostgreSQL in the schema public, so that no name can mean a table of the catalog.
    EXPECT_NE(plain.find("CREATE TABLE \"public\".\"t\" ("), std::string::npos) << plain;
    EXPECT_NE(plain.find("COPY \"public\".\"t\" (\"N\", \"S\") FROM stdin;\n1\ta\n\\.\nCOMMIT;\n"),
              std::string::npos)
        << plain;
}

TEST_F(JsonLines, EveryLineReadsBackThroughAStrictParser) {
    if (std::system("python3 -c 'import json' >/dev/null 2>&1") != 0) QZ_SKIP_OR_FAIL_IN_CI("python3 is missing");
    Table(roundtrip::Fields(), roundtrip::Records(), {}, "rt");
    std::string names;
    for (const auto& f : roundtrip::Fields()) names += (names.empty() ? "" : ",") + f.name;
    std::ofstream(Path("check.py")) << R"(import json, sys
def refuse(constant):
    raise ValueError("not JSON: " + constant)
names = sys.argv[1].split(",")
count = 0
for line in open(sys.argv[2], encoding="utf-8", newline=""):
    assert line.endswith("\n"), "a line without its LF"
    value = json.loads(line, parse_constant=refuse)
    assert list(value.keys()) == names, list(value.keys())
    count += 1
print(count)
)";
    const RunResult r = RunShell("\"$Q\" rt.adt out.jsonl /format=jsonl && python3 check.py '" + names + "' out.jsonl",
                                 dir_);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    size_t delivered = 0;
    for (const auto& record : roundtrip::Records()) delivered += record.deleted ? 0 : 1;
    EXPECT_EQ(r.out, std::to_string(delivered) + "\n");

    // Every value, parsed, equals the table's: the round-trip table's values as JSON, compared
    // after parsing both (numbers as Python reads them: integers exactly, doubles to the bit).
    std::ofstream(Path("expected.jsonl")) << kRoundTripJson;
    std::ofstream(Path("compare.py")) << R"(import json, sys
def refuse(constant):
    raise ValueError("not JSON: " + constant)
got = [json.loads(l, parse_constant=refuse) for l in open(sys.argv[1], encoding="utf-8")]
want = [json.loads(l, parse_constant=refuse) for l in open(sys.argv[2], encoding="utf-8")]
assert len(got) == len(want), (len(got), len(want))
for g, w in zip(got, want):
    for key in w:
        assert g[key] == w[key] and type(g[key]) == type(w[key]), (g["ID"], key, g[key], w[key])
print("equal")
)";
    const RunResult compared = RunShell("python3 compare.py out.jsonl expected.jsonl", dir_);
    EXPECT_EQ(compared.exitStatus, 0) << compared.err;
    EXPECT_EQ(compared.out, "equal\n");
}

// Texts read back by Python's json as the table holds them: every byte from 1 to 127 of an 8-bit
// text, and UTF-16 texts around the surrogate range (pairs, lone and reversed halves, the
// neighbours of the range, the ends of UTF-8's lengths) decoded by Python's own UTF-16 reader,
// which replaces each unpaired half by U+FFFD.
TEST_F(JsonLines, TextsOfEveryByteAndAroundTheSurrogatesReadBack) {
    if (std::system("python3 -c 'import json' >/dev/null 2>&1") != 0) QZ_SKIP_OR_FAIL_IN_CI("python3 is missing");
    const std::vector<std::u16string> wide = {
        {u'a', 0xD7FF, 0xE000, u'z'},
        {u'a', 0xFFFD, 0xFFFE, 0xFFFF, u'z'},
        {u'a', 0xD800, 0xDC00, u'z'},             // U+10000
        {u'a', 0xDBFF, 0xDFFF, u'z'},             // U+10FFFF
        {u'a', 0xD83D, 0xDE00, 0xDBFF, 0xDC00, u'z'},
        {u'a', 0xD800, u'z'},                     // a high half alone
        {u'a', 0xDBFF, u'z'},
        {u'a', 0xDC00, u'z'},                     // a low half alone
        {u'a', 0xDFFF, u'z'},
        {u'a', 0xDC00, 0xD800, u'z'},             // the halves in the wrong order
        {u'a', 0xD800, 0xD800, 0xDC00, u'z'},     // a high half before a pair
        {u'a', 0xD800, 0xDC00, 0xDC00, u'z'},     // a low half after a pair
        {u'a', 0xD800},                           // a high half at the end of the text
        {u'a', 0x1B, 0x1F, 0x7F, 0x80, 0x7FF, 0x800, u'z'},
    };
    std::string bytes127 = "<";
    for (int b = 1; b < 128; ++b) bytes127.push_back(static_cast<char>(b));
    bytes127 += ">";
    std::vector<tablebuilder::RecordSpec> records;
    std::string expected;  // per line: the UTF-16LE bytes of the wide text, in hexadecimal
    for (const std::u16string& w : wide) {
        records.push_back({{Cell::Text(bytes127), Cell::Wide(w)}});
        char hex[8];
        for (char16_t u : w) {
            std::snprintf(hex, sizeof hex, "%02x%02x", u & 0xFF, u >> 8);
            expected += hex;
        }
        expected += "\n";
    }
    Table({{"STR", aftString, 140}, {"NVC", aftNVarChar, 24}}, records);
    std::ofstream(Path("expected.txt")) << expected;
    std::ofstream(Path("check.py")) << R"(import json, sys
def refuse(constant):
    raise ValueError("not JSON: " + constant)
text = "<" + "".join(chr(b) for b in range(1, 128)) + ">"
wanted = [bytes.fromhex(l.strip()).decode("utf-16-le", "replace") for l in open(sys.argv[1])]
for name in sys.argv[2:]:
    lines = open(name, encoding="utf-8", errors="strict", newline="").read().split("\n")
    assert lines[-1] == "", (name, "the last line without its LF")
    got = [json.loads(l, parse_constant=refuse) for l in lines[:-1]]
    assert len(got) == len(wanted), (name, len(got), len(wanted))
    for i, (g, w) in enumerate(zip(got, wanted)):
        assert g["STR"] == text, (name, i, g["STR"])
        assert g["NVC"] == w, (name, i, ascii(g["NVC"]), ascii(w))
    print(name, "equal")
)";
    // The one-thread and the threaded loop.
    const RunResult r = RunShell("\"$Q\" t.adt one.jsonl /format=jsonl /threads=1 && "
                                 "\"$Q\" t.adt two.jsonl /format=jsonl /threads=2 && "
                                 "python3 check.py expected.txt one.jsonl two.jsonl",
                                 dir_);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "one.jsonl equal\ntwo.jsonl equal\n");
}

}  // namespace
}  // namespace qz::test
