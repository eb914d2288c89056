// Warnings, /strict and /summary end to end. Each warning is shown three ways: without /strict
// the target, standard output and exit status are exactly those the run always gave and the
// warning is one line on standard error; with /strict the same text ends the run as an error,
// before the target is created when the header or the options show it, otherwise at the record
// where it is found with the lines before it kept. Sound tables, whatever their shape, warn
// about nothing.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include "ConvertFixture.h"
#include "RoundTripTable.h"

namespace qz::test {
namespace {

using tablebuilder::Cell;
using tablebuilder::FieldSpec;
using tablebuilder::RecordSpec;
using tablebuilder::TableOptions;

struct WarningCase {
    const char* name;
    // Builds the table in the folder; returns the source argument.
    std::function<std::string(const std::string& dir)> make;
    std::vector<std::string> options;
    // Without /strict.
    int exitStatus;
    std::string console;
    std::string target;
    std::string warning;  // the text after "Warning: "
    // With /strict: the target left ("<none>" when it is not created); the message is the
    // warning's text as found at that point (empty: the same text), exit status 1.
    std::string strictTarget;
    std::string strictMessage = {};
};

// Writes three records whose first memo is empty, so only records 2 and 3 hold memo text. That is
// why the missing-memo cases count 2 values in a plain run but only 1 under /strict, which stops
// at record 2. The returned name is relative because RunQuillex runs inside dir_.
std::string MemoTable(const std::string& dir) {
    tablebuilder::WriteTable(dir + "/t.adt", {{"N", aftInteger}, {"M", aftMemo}},
            {{{Cell::Int(1), Cell::Memo("")}}, {{Cell::Int(2), Cell::Memo("second memo")}},
             {{Cell::Int(3), Cell::Memo("third memo")}}});
    return "t.adt";
}

// Shortens the file in place by bytesOff bytes with POSIX truncate. For example, cutting 4 bytes
// off t.adm takes "memo" off the last memo "third memo", which leaves "third " in the expected
// target.
void Cut(const std::string& path, int64_t bytesOff) {
    const auto size = static_cast<int64_t>(std::filesystem::file_size(path));
    ASSERT_EQ(truncate(path.c_str(), size - bytesOff), 0);
}

// Each instance runs one WarningCase twice in the same folder: once plainly and once with /strict.
class WarningRuns : public ConvertFixture, public ::testing::WithParamInterface<WarningCase> {
protected:
    // out.txt is removed before every run so that Target() sees only this run's output. Without
    // the removal, the strict run would find the plain run's target. The arguments are always
    // source, out.txt, the case's options, and then /strict last.
    RunResult Run(const std::string& source, std::vector<std::string> options, bool strict) {
        std::filesystem::remove(Path("out.txt"));
        std::vector<std::string> args{source, "out.txt"};
        args.insert(args.end(), options.begin(), options.end());
        if (strict) args.emplace_back("/strict");
        return RunQuillex(args, dir_);
    }
    std::string Target() {
        std::string bytes = "<none>";
        ReadWholeFile(Path("out.txt"), bytes);
        return bytes;
    }
};

// The table is built once and must still be intact after the plain run, because the strict run
// reads it again.
TEST_P(WarningRuns, SaidOnStandardErrorOrEndsTheRunUnderStrict) {
    const WarningCase& c = GetParam();
    const std::string source = c.make(dir_);

    const RunResult plain = Run(source, c.options, false);
    EXPECT_EQ(plain.exitStatus, c.exitStatus);
    EXPECT_EQ(plain.out, c.console);
    EXPECT_EQ(Target(), c.target);
    // A plain run adds nothing to standard output; the warning alone is on standard error,
    // prefixed with "Warning: " and ended by one newline.
    EXPECT_EQ(plain.err, "Warning: " + c.warning + "\n");

    const RunResult strict = Run(source, c.options, true);
    EXPECT_EQ(strict.exitStatus, 1);
    // Under /strict the same text moves to standard output without the prefix, standard error
    // stays empty and the exit status is always 1. An empty strictMessage means the plain warning
    // text.
    EXPECT_EQ(strict.out, (c.strictMessage.empty() ? c.warning : c.strictMessage) + "\n");
    EXPECT_EQ(strict.err, "");
    EXPECT_EQ(Target(), c.strictTarget);
}

// Fields in order: name, make, options, plain exit status, console, target, warning, then
// strictTarget and the optional strictMessage.
const WarningCase kCases[] = {
    {"MissingMemoFile",
     [](const std::string& dir) {
         const std::string source = MemoTable(dir);
         // Only the memo file is removed; the table itself stays readable, so every record is
         // still written.
         std::filesystem::remove(dir + "/t.adm");
         return source;
     },
     {}, 0, "", "1\t\r\n2\t\r\n3\t\r\n", "memo file \"t.adm\" not found: 2 memo values written empty.", "1\t\r\n",
     "memo file \"t.adm\" not found: 1 memo value written empty."},
    {"MemoFileOfBlockSizeZero",
     [](const std::string& dir) {
         const std::string source = MemoTable(dir);
         // Opening with in|out keeps the file's length and content, and only the 4 bytes at offset
         // 4 are overwritten with zeros. The expected warning reads them as a block size of 0.
         std::fstream memo(dir + "/t.adm", std::ios::in | std::ios::out | std::ios::binary);
         memo.seekp(4);
         memo.write("\0\0\0\0", 4);
         return source;
     },
     {}, 0, "", "1\t\r\n2\t\r\n3\t\r\n", "memo file \"t.adm\" has a block size of 0: 2 memo values written empty.",
     "1\t\r\n", "memo file \"t.adm\" has a block size of 0: 1 memo value written empty."},
    {"MemoCutAtTheEndOfTheMemoFile",
     [](const std::string& dir) {
         const std::string source = MemoTable(dir);
         Cut(dir + "/t.adm", 4);
         return source;
     },
     {}, 0, "", "1\t\r\n2\tsecond memo\r\n3\tthird \r\n",
     "1 memo value reaches past the end of memo file \"t.adm\" and was cut.", "1\t\r\n2\tsecond memo\r\n"},
    {"TableShorterThanItsHeaderSays",
     [](const std::string& dir) {
         TableOptions options;
         // The header announces 5 records but only 3 are written. Under /strict the run ends after
         // the third record, so the strict target equals the plain one.
         options.recordCount = 5;
         tablebuilder::WriteTable(dir + "/t.adt", {{"N", aftInteger}}, {{{Cell::Int(1)}}, {{Cell::Int(2)}}, {{Cell::Int(3)}}}, options);
         return std::string("t.adt");
     },
     {}, 0, "", "1\r\n2\r\n3\r\n", "the table ends after 3 of the 5 records its header announces.", "1\r\n2\r\n3\r\n"},
    {"FieldsThatAreNoFieldOfTheTable",
     [](const std::string& dir) {
         // "n" selects N regardless of case. " City" keeps its leading space and so matches
         // nothing, and the trailing ";" adds no name. Since the options are known before any
         // record is read, /strict ends the run before the target exists.
         tablebuilder::WriteTable(dir + "/t.adt", {{"N", aftInteger}, {"City", aftString, 8}}, {{{Cell::Int(1), Cell::Text("Paris")}}});
         return std::string("t.adt");
     },
     {"/fields=n; City;Cty;"}, 0, "", "1\r\n", "/fields= names no field of the table: \" City\", \"Cty\".", "<none>"},
    {"ArgumentsNoOptionTakes",
     [](const std::string& dir) {
         // "/h" is the only argument taken; the target starts with the field name line "N". The
         // other three are named in the warning in the order given.
         tablebuilder::WriteTable(dir + "/t.adt", {{"N", aftInteger}}, {{{Cell::Int(1)}}});
         return std::string("t.adt");
     },
     {"/header", "--help", "/h", "/delimter=,"}, 0, "", "N\r\n1\r\n",
     "no option takes \"/header\", \"--help\", \"/delimter=,\"; they were ignored.", "<none>"},
    {"EmptyFile",
     [](const std::string& dir) {
         // A zero-byte file, shorter than any header.
         std::ofstream(dir + "/empty.adt").flush();
         return std::string("empty.adt");
     },
     {}, 0, "", "", "the file is no sound table: the file holds 0 bytes, fewer than the 400 of a table header.",
     "<none>"},
    {"TextFile",
     [](const std::string& dir) {
         // Plain text rather than a table. Even the plain run exits with status 1 and prints a
         // console message, yet it still gives the warning.
         std::ofstream text(dir + "/notes.adt");
         for (int i = 0; i < 100; ++i) text << "line " << i << " of some notes\n";
         return std::string("notes.adt");
     },
     {}, 1, "This file is encrypted but valid password is not specified.\n", "",
     "the file is no sound table: its 28526 field descriptors reach past the end of the file.", "<none>"},
    {"RecordsInsideTheDescriptors",
     [](const std::string& dir) {
         TableOptions options;
         // No records are written, so the plain output is empty; only the data start placed inside
         // the descriptors is wrong.
         options.dataStart = 500;
         tablebuilder::WriteTable(dir + "/t.adt", {{"N", aftInteger}}, {}, options);
         return std::string("t.adt");
     },
     {}, 0, "", "", "the file is no sound table: its records start at byte 500, inside the field descriptors.",
     "<none>"},
    {"FieldPastTheRecordEnd",
     [](const std::string& dir) {
         TableOptions options;
         // A record length of 7 is too short for field N. A plain run still writes its value.
         options.recordLength = 7;
         tablebuilder::WriteTable(dir + "/t.adt", {{"N", aftInteger}}, {{{Cell::Int(1)}}}, options);
         return std::string("t.adt");
     },
     {}, 0, "", "1\r\n",
     "the file is no sound table: field N reaches past the end of the record (record length 7).", "<none>"},
    // SQLite does not tell "A" from "a": the second column is renamed. Under /strict the names,
    // known from the header, end the run before the target is created.
    {"ColumnNamesChangedForTheScript",
     [](const std::string& dir) {
         tablebuilder::WriteTable(dir + "/t.adt", {{"A", aftInteger}, {"a", aftInteger}},
                                  {{{Cell::Int(1), Cell::Int(2)}}});
         return std::string("t.adt");
     },
     {"/format=sqlite"}, 0, "",
     ".bail on\nBEGIN;\nCREATE TABLE \"t\" (\n    \"A\" INTEGER,\n    \"a_2\" INTEGER\n);\n"
     "INSERT INTO \"t\" (\"A\",\"a_2\") VALUES\n(1,2);\nCOMMIT;\n",
     "1 field name was changed to make the script's column names unique and fit for the database; the first, "
     "\"a\", is column \"a_2\".",
     "<none>"},
};

// The case name becomes the test name, so each name must be a unique identifier.
INSTANTIATE_TEST_SUITE_P(Each, WarningRuns, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Runs that warn about nothing ----

class Silent : public ConvertFixture {
protected:
    // Runs the source twice, without and then with /strict. "/h" and "/f" always come before the
    // extra options, and both runs must exit 0 and print nothing on either stream.
    void ExpectNoWarning(const std::string& source, std::vector<std::string> options = {}) {
        for (bool strict : {false, true}) {
            std::vector<std::string> args{source, "out.txt", "/h", "/f"};
            args.insert(args.end(), options.begin(), options.end());
            if (strict) args.emplace_back("/strict");
            const RunResult r = RunQuillex(args, dir_);
            EXPECT_EQ(r.exitStatus, 0) << source << r.out;
            EXPECT_EQ(r.out, "") << source;
            EXPECT_EQ(r.err, "") << source;
        }
    }
};

TEST_F(Silent, SoundTablesOfEveryShapeWarnAboutNothing) {
    // The second run also checks a field subset, a filter and /utf8 against the same table.
    Table(roundtrip::Fields(), roundtrip::Records(), {}, "everytype");
    ExpectNoWarning("everytype.adt");
    ExpectNoWarning("everytype.adt", {"/fields=ID;MEM;NUM", "/filter=ID>1", "/utf8"});

    // A table without fields, then one with fields but no records: both must stay silent.
    Table({}, {}, {}, "nofields");
    ExpectNoWarning("nofields.adt");
    Table({{"N", aftInteger}, {"M", aftMemo}}, {}, {}, "norecords");
    ExpectNoWarning("norecords.adt");

    std::vector<FieldSpec> many;
    std::vector<Cell> values;
    // 5000 one-character string fields whose values cycle through a to z, written as two identical
    // records.
    for (int i = 0; i < 5000; ++i) {
        many.push_back({"F" + std::to_string(i), aftString, 1});
        values.push_back(Cell::Text(std::string(1, static_cast<char>('a' + i % 26))));
    }
    Table(many, {{values}, {values}}, {}, "manyfields");
    ExpectNoWarning("manyfields.adt");

    // Field names of 128 and 127 characters.
    Table({{std::string(128, 'L'), aftInteger}, {std::string(127, 'M'), aftMemo}},
          {{{Cell::Int(1), Cell::Memo("long names")}}}, {}, "longnames");
    ExpectNoWarning("longnames.adt");

    // A 3000-byte memo spans 3000 blocks at a block size of 1 but only 3 at 1024. The second
    // record is marked deleted and holds empty memos, and the third has a null wide memo.
    for (uint32_t blockSize : {1u, 8u, 64u, 1024u}) {
        TableOptions options;
        options.memoBlockSize = blockSize;
        const std::string name = "block" + std::to_string(blockSize);
        Table({{"N", aftInteger}, {"M", aftMemo}, {"W", aftNMemo}},
              {{{Cell::Int(1), Cell::Memo(std::string(3000, 'x')), Cell::WideMemo(u"wide")}},
               {{Cell::Int(2), Cell::Memo(""), Cell::WideMemo(u"")}, true},
               {{Cell::Int(3), Cell::Memo("z"), Cell::Null()}}},
              options, name);
        ExpectNoWarning(name + ".adt");
    }
}

TEST_F(Silent, TheSampleTableWarnsAboutNothing) {
    // The memo file's path swaps the last four characters of the table path for ".adm", so "x.adt"
    // becomes "x.adm".
    std::filesystem::copy_file(QZ_SAMPLE_TABLE, Path("customers.adt"));
    std::filesystem::copy_file(std::string(QZ_SAMPLE_TABLE).substr(0, std::string(QZ_SAMPLE_TABLE).size() - 4) + ".adm",
                               Path("customers.adm"));
    ExpectNoWarning("customers.adt");
}

TEST_F(Silent, MissingSourceIsAnErrorOnlyUnderStrict) {
    // Without /strict, a missing source prints its message on standard output and still exits 0.
    RunResult r = RunQuillex({"nothing.adt", "out.txt"}, dir_);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, "Advantage file not found.\n");
    r = RunQuillex({"nothing.adt", "out.txt", "/strict"}, dir_);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "Advantage file not found.\n");
    EXPECT_FALSE(std::filesystem::exists(Path("out.txt")));
}

// ---- /summary ----

TEST_F(Silent, SummaryCountsTheRecordsAlsoWhenTheRunFails) {
    // Five records: the second is marked deleted and the fourth holds N = 0.
    Table({{"N", aftInteger}, {"S", aftString, 4}},
          {{{Cell::Int(1), Cell::Text("a")}},
           {{Cell::Int(2), Cell::Text("b")}, true},
           {{Cell::Int(3), Cell::Text("c")}},
           {{Cell::Int(0), Cell::Text("d")}},
           {{Cell::Int(5), Cell::Text("e")}}});
    // Group 1 captures the three counts. The elapsed time, with one decimal and " s", varies
    // between runs, so it is matched but never compared.
    const std::regex counts(R"(([0-9]+ written, [0-9]+ skipped by the filter, [0-9]+ deleted), [0-9]+\.[0-9] s\n)");
    std::smatch m;

    // The filter keeps N = 1, 0 and 5 and skips 3; the deleted record 2 is counted apart. That
    // gives 3 written, 1 skipped, 1 deleted.
    RunResult r = RunQuillex({"t.adt", "out.txt", "/summary", "/filter=N<>3"}, dir_);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, "");
    ASSERT_TRUE(std::regex_match(r.err, m, counts)) << r.err;
    EXPECT_EQ(m[1], "3 written, 1 skipped by the filter, 1 deleted");

    // 10/N fails at the record holding 0: the counts so far, then the error.
    r = RunQuillex({"t.adt", "out.txt", "/SUMMARY", "/filter=(10/N)>1"}, dir_);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "Floating point division by zero\n");
    ASSERT_TRUE(std::regex_match(r.err, m, counts)) << r.err;
    EXPECT_EQ(m[1], "2 written, 0 skipped by the filter, 1 deleted");
    std::string target;
    ASSERT_TRUE(ReadWholeFile(Path("out.txt"), target));
    EXPECT_EQ(target, "1\ta\r\n3\tc\r\n");

    // A table whose header announces more records than the file holds ends, under /strict,
    // after its last record: the counts are those of every record in the file.
    TableOptions announcing;
    // The header announces 20 records but only 10 are written. Record 4 is deleted and the filter
    // skips 7, which leaves 10 − 1 − 1 = 8 written.
    announcing.recordCount = 20;
    std::vector<RecordSpec> ten;
    for (int i = 1; i <= 10; ++i) ten.push_back({{Cell::Int(i), Cell::Text("r")}, i == 4});
    Table({{"N", aftInteger}, {"S", aftString, 4}}, ten, announcing, "announcing");
    r = RunQuillex({"announcing.adt", "out.txt", "/strict", "/summary", "/filter=N<>7"}, dir_);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "the table ends after 10 of the 20 records its header announces.\n");
    ASSERT_TRUE(std::regex_match(r.err, m, counts)) << r.err;
    EXPECT_EQ(m[1], "8 written, 1 skipped by the filter, 1 deleted");
    ASSERT_TRUE(ReadWholeFile(Path("out.txt"), target));
    EXPECT_EQ(target, "1\tr\r\n2\tr\r\n3\tr\r\n5\tr\r\n6\tr\r\n8\tr\r\n9\tr\r\n10\tr\r\n");

    // Warnings come before the summary.
    r = RunQuillex({"t.adt", "-", "/summary", "/x"}, dir_);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "Warning: no option takes \"/x\"; it was ignored.\n");
}

}  // namespace
}  // namespace qz::test
