// End-to-end tests of /info: the description of a table written instead of its conversion.
#include <filesystem>
#include <fstream>
#include <functional>

#include "ConvertFixture.h"

namespace qz::test {
namespace {

using tablebuilder::Cell;
using tablebuilder::FieldSpec;
using tablebuilder::RecordSpec;
using tablebuilder::TableOptions;

class TableInfo : public ConvertFixture {};

// A table, something done to its files once written, and its whole description.
struct InfoCase {
    const char* title;
    std::vector<FieldSpec> fields;
    std::vector<RecordSpec> records;
    TableOptions options;
    std::function<void(const std::string& adt, const std::string& adm)> damage;
    std::string expected;
};

void CutFile(const std::string& path, uintmax_t bytes) {
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - bytes);
}

std::vector<InfoCase> InfoCases() {
    std::vector<InfoCase> cases;

    // Every type code the reader knows, then code 31 and code 0; decimals on Numeric and Double.
    {
        InfoCase c;
        c.title = "every type, memo file with block size 64";
        c.fields = {
            {"LOG", aftLogical},      {"NUM", aftNumeric, 12, 2}, {"DAT", aftDate},
            {"STR", aftString},       {"MEM", aftMemo},           {"BIN", aftBinary},
            {"IMG", aftImage},        {"VCH", aftVarChar},        {"CDT", aftCompactDate},
            {"DBL", aftDouble, 8, 3}, {"INT", aftInteger},        {"SHI", aftShortInt},
            {"TIM", aftTime},         {"TST", aftTimeStamp},      {"AUT", aftAutoInc},
            {"RAW", aftRaw},          {"CUR", aftCurrency},       {"MON", aftMoney},
            {"LNG", aftLongLong},     {"CIS", aftCIString},       {"ROW", aftRowVersion},
            {"MOD", aftModTime},      {"T23", aftType23},         {"T24", aftType24},
            {"T25", aftType25},       {"NCH", aftNChar},          {"NVC", aftNVarChar},
            {"NMM", aftNMemo},        {"ODD", 31, 3},             {"ZERO", aftUnknow, 2},
        };
        c.records = {{{Cell::Logical(true), Cell::Null(), Cell::Null(), Cell::Text("a"), Cell::Memo("memo text")}},
                     {{}}};
        c.options.memoBlockSize = 64;
        c.expected =
            "Property\tValue\n"
            "Table file\tt.adt\n"
            "Records announced\t2\n"
            "Records in file\t2\n"
            "Deleted records\t0\n"
            "Record length\t245\n"
            "Fields\t30\n"
            "Password set\tno\n"
            "Memo file\tt.adm\n"
            "Memo block size\t64\n"
            "\n"
            "Field\tType\tLength\tDecimals\tOffset\n"
            "LOG\tLogical\t1\t0\t5\n"
            "NUM\tNumeric\t12\t2\t6\n"
            "DAT\tDate\t4\t0\t18\n"
            "STR\tString\t10\t0\t22\n"
            "MEM\tMemo\t8\t0\t32\n"
            "BIN\tBinary\t8\t0\t40\n"
            "IMG\tImage\t8\t0\t48\n"
            "VCH\tVarChar\t8\t0\t56\n"
            "CDT\tCompactDate\t8\t0\t64\n"
            "DBL\tDouble\t8\t3\t72\n"
            "INT\tInteger\t4\t0\t80\n"
            "SHI\tShortInt\t2\t0\t84\n"
            "TIM\tTime\t4\t0\t86\n"
            "TST\tTimeStamp\t8\t0\t90\n"
            "AUT\tAutoInc\t4\t0\t98\n"
            "RAW\tRAW\t10\t0\t102\n"
            "CUR\tCurrency\t8\t0\t112\n"
            "MON\tMoney\t8\t0\t120\n"
            "LNG\tLongLong\t8\t0\t128\n"
            "CIS\tCIString\t10\t0\t136\n"
            "ROW\tRowVersion\t8\t0\t146\n"
            "MOD\tModTime\t8\t0\t154\n"
            "T23\tType23\t10\t0\t162\n"
            "T24\tType24\t10\t0\t172\n"
            "T25\tType25\t10\t0\t182\n"
            "NCH\tNChar\t20\t0\t192\n"
            "NVC\tNVarChar\t20\t0\t212\n"
            "NMM\tNMemo\t8\t0\t232\n"
            "ODD\tUnknown (code 31)\t3\t0\t240\n"
            "ZERO\tUnknown (code 0)\t2\t0\t243\n";
        cases.push_back(std::move(c));
    }

    // Records 1 and 2 deleted; the header announces 9 records; the last of the five written is
    // cut short by the end of the file. No memo field, no memo file.
    {
        InfoCase c;
        c.title = "deleted records, cut file";
        c.fields = {{"N", aftInteger}, {"NAME", aftString, 6}};
        c.records = {{{Cell::Int(1), Cell::Text("a")}},
                     {{Cell::Int(2), Cell::Text("b")}, true},
                     {{Cell::Int(3), Cell::Text("c")}, true},
                     {{Cell::Int(4), Cell::Text("d")}},
                     {{Cell::Int(5), Cell::Text("e")}}};
        c.options.recordCount = 9;
        c.damage = [](const std::string& adt, const std::string&) { CutFile(adt, 3); };
        c.expected =
            "Property\tValue\n"
            "Table file\tt.adt\n"
            "Records announced\t9\n"
            "Records in file\t4\n"
            "Deleted records\t2\n"
            "Record length\t15\n"
            "Fields\t2\n"
            "Password set\tno\n"
            "Memo file\tmissing\n"
            "Memo block size\t-\n"
            "\n"
            "Field\tType\tLength\tDecimals\tOffset\n"
            "N\tInteger\t4\t0\t5\n"
            "NAME\tString\t6\t0\t9\n";
        cases.push_back(std::move(c));
    }

    // A table whose conversion is refused for its password: described, the password never shown.
    // Its memo file's block size of 0 counts as no memo file.
    {
        InfoCase c;
        c.title = "encrypted";
        c.fields = {{"ID", aftAutoInc}, {"NOTE", aftMemo}};
        c.records = {{{Cell::Int(1), Cell::Null()}}};
        c.options.password = "secret";
        c.options.memoBlockSize = 0;
        c.expected =
            "Property\tValue\n"
            "Table file\tt.adt\n"
            "Records announced\t1\n"
            "Records in file\t1\n"
            "Deleted records\t0\n"
            "Record length\t17\n"
            "Fields\t2\n"
            "Password set\tyes\n"
            "Memo file\tt.adm\n"
            "Memo block size\t0 (counts as missing)\n"
            "\n"
            "Field\tType\tLength\tDecimals\tOffset\n"
            "ID\tAutoInc\t4\t0\t5\n"
            "NOTE\tMemo\t8\t0\t9\n";
        cases.push_back(std::move(c));
    }

    // The memo file of a table with memo fields has been removed.
    {
        InfoCase c;
        c.title = "memo file missing";
        c.fields = {{"NOTE", aftMemo}, {"WIDE", aftNMemo}};
        c.records = {{{Cell::Memo("gone"), Cell::WideMemo(u"gone")}}};
        c.damage = [](const std::string&, const std::string& adm) { std::filesystem::remove(adm); };
        c.expected =
            "Property\tValue\n"
            "Table file\tt.adt\n"
            "Records announced\t1\n"
            "Records in file\t1\n"
            "Deleted records\t0\n"
            "Record length\t21\n"
            "Fields\t2\n"
            "Password set\tno\n"
            "Memo file\tmissing\n"
            "Memo block size\t-\n"
            "\n"
            "Field\tType\tLength\tDecimals\tOffset\n"
            "NOTE\tMemo\t8\t0\t5\n"
            "WIDE\tNMemo\t8\t0\t13\n";
        cases.push_back(std::move(c));
    }

    // The memo file found in another letter case is named as found.
    {
        InfoCase c;
        c.title = "memo file in upper case";
        c.fields = {{"NOTE", aftMemo}};
        c.records = {{{Cell::Memo("x")}}};
        c.damage = [](const std::string& adt, const std::string& adm) {
            std::filesystem::rename(adm, std::filesystem::path(adt).parent_path() / "T.ADM");
        };
        c.expected =
            "Property\tValue\n"
            "Table file\tt.adt\n"
            "Records announced\t1\n"
            "Records in file\t1\n"
            "Deleted records\t0\n"
            "Record length\t13\n"
            "Fields\t1\n"
            "Password set\tno\n"
            "Memo file\tT.ADM\n"
            "Memo block size\t8\n"
            "\n"
            "Field\tType\tLength\tDecimals\tOffset\n"
            "NOTE\tMemo\t8\t0\t5\n";
        cases.push_back(std::move(c));
    }

    // The header announces four fields; the file ends after the descriptors of two. Names with
    // a TAB and a backslash are escaped so that each stays in its column.
    {
        InfoCase c;
        c.title = "descriptors past the end of the file";
        c.fields = {{"A\tB", aftString, 3}, {"C\\D", aftShortInt}};
        c.options.fieldCount = 4;
        c.expected =
            "Property\tValue\n"
            "Table file\tt.adt\n"
            "Records announced\t0\n"
            "Records in file\t0\n"
            "Deleted records\t0\n"
            "Record length\t10\n"
            "Fields\t4\n"
            "Password set\tno\n"
            "Memo file\tmissing\n"
            "Memo block size\t-\n"
            "\n"
            "Field\tType\tLength\tDecimals\tOffset\n"
            "A\\tB\tString\t3\t0\t5\n"
            "C\\\\D\tShortInt\t2\t0\t8\n"
            "\tUnknown (code 0)\t0\t0\t0\n"
            "\tUnknown (code 0)\t0\t0\t0\n";
        cases.push_back(std::move(c));
    }

    // A RecordLength of 0 with records (a conversion ends with "The table file is damaged."):
    // no record lies in the file, and the fields are described as they stand.
    {
        InfoCase c;
        c.title = "record length 0 with records";
        c.fields = {{"N", aftInteger}};
        c.records = {{{Cell::Int(1)}}, {{Cell::Int(2)}, true}};
        c.options.recordLength = 0;
        c.expected =
            "Property\tValue\n"
            "Table file\tt.adt\n"
            "Records announced\t2\n"
            "Records in file\t0\n"
            "Deleted records\t0\n"
            "Record length\t0\n"
            "Fields\t1\n"
            "Password set\tno\n"
            "Memo file\tmissing\n"
            "Memo block size\t-\n"
            "\n"
            "Field\tType\tLength\tDecimals\tOffset\n"
            "N\tInteger\t4\t0\t5\n";
        cases.push_back(std::move(c));
    }

    // A header cut to its first 100 bytes: what lies in them is read, the rest counts as zero
    // (no field count, so no fields).
    {
        InfoCase c;
        c.title = "header shorter than 400 bytes";
        c.fields = {{"N", aftInteger}, {"S", aftString, 20}};
        c.records = {{{Cell::Int(1), Cell::Text("x")}}, {{Cell::Int(2), Cell::Text("y")}}};
        c.options.password = "pw";
        c.damage = [](const std::string& adt, const std::string&) {
            std::filesystem::resize_file(adt, 100);
        };
        c.expected =
            "Property\tValue\n"
            "Table file\tt.adt\n"
            "Records announced\t2\n"
            "Records in file\t0\n"
            "Deleted records\t0\n"
            "Record length\t29\n"
            "Fields\t0\n"
            "Password set\tyes\n"
            "Memo file\tmissing\n"
            "Memo block size\t-\n"
            "\n"
            "Field\tType\tLength\tDecimals\tOffset\n";
        cases.push_back(std::move(c));
    }
    return cases;
}

TEST_F(TableInfo, DescribesEachTableInFull) {
    for (InfoCase& c : InfoCases()) {
        SCOPED_TRACE(c.title);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directory(dir_);
        const std::string t = Table(c.fields, c.records, c.options);
        if (c.damage) c.damage(t, Path("t.adm"));
        std::string console;
        const std::string output = Convert(t, {"/info"}, 0, &console);
        EXPECT_EQ(output, c.expected);
        EXPECT_EQ(console, "");
        // Neither the password nor any byte of the password area.
        EXPECT_EQ(output.find("secret"), std::string::npos);
    }
}

TEST_F(TableInfo, DashWritesTheDescriptionToStandardOutput) {
    const std::string t = Table({{"ID", aftAutoInc}, {"PRICE", aftMoney}}, {{{Cell::Int(1), Cell::Money(5)}}});
    const RunResult r = RunQuillex({t, "-", "/INFO"}, dir_);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out,
              "Property\tValue\n"
              "Table file\tt.adt\n"
              "Records announced\t1\n"
              "Records in file\t1\n"
              "Deleted records\t0\n"
              "Record length\t17\n"
              "Fields\t2\n"
              "Password set\tno\n"
              "Memo file\tmissing\n"
              "Memo block size\t-\n"
              "\n"
              "Field\tType\tLength\tDecimals\tOffset\n"
              "ID\tAutoInc\t4\t0\t5\n"
              "PRICE\tMoney\t8\t0\t9\n");
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(std::filesystem::exists(Path("-")));
}

// The other options neither change the description nor get in its way; /info matches only
// the whole argument, in any letter case.
TEST_F(TableInfo, OptionMatchesTheWholeArgumentOnly) {
    const std::string t = Table({{"N", aftInteger}}, {{{Cell::Int(7)}}});
    const std::string description =
        "Property\tValue\n"
        "Table file\tt.adt\n"
        "Records announced\t1\n"
        "Records in file\t1\n"
        "Deleted records\t0\n"
        "Record length\t9\n"
        "Fields\t1\n"
        "Password set\tno\n"
        "Memo file\tmissing\n"
        "Memo block size\t-\n"
        "\n"
        "Field\tType\tLength\tDecimals\tOffset\n"
        "N\tInteger\t4\t0\t5\n";
    EXPECT_EQ(Convert(t, {"/Info"}), description);
    EXPECT_EQ(Convert(t, {"/h", "/f", "/info", "/delimiter=;", "/recordseparator=lf"}), description);
    // Not /info: converted as always.
    EXPECT_EQ(Convert(t, {"/info=yes", "/h"}), "N\r\n7\r\n");
    EXPECT_EQ(Convert(t, {"/infos", "/h"}), "N\r\n7\r\n");
    EXPECT_EQ(Convert(t, {"info", "/h"}), "N\r\n7\r\n");
}

TEST_F(TableInfo, MessagesAndExitStatusesAreThoseOfAConversion) {
    // A missing source: the message, status 0, no target.
    std::string console;
    EXPECT_EQ(Convert(Path("missing.adt"), {"/info"}, 0, &console), "<none>");
    EXPECT_EQ(console, "Advantage file not found.\n");

    // The target may be neither the table nor its memo file; both stay as they were.
    const std::string t = Table({{"M", aftMemo}}, {{{Cell::Memo("keep me")}}});
    std::string adt, adm;
    ASSERT_TRUE(ReadWholeFile(t, adt));
    ASSERT_TRUE(ReadWholeFile(Path("t.adm"), adm));
    for (const std::string& target : {t, Path("t.adm"), Path("T.Adm")}) {
        SCOPED_TRACE(target);
        const RunResult r = RunQuillex({t, target, "/info"}, dir_);
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.out, "The target file is the source table or its memo file.\n");
    }
    std::string after;
    ASSERT_TRUE(ReadWholeFile(t, after));
    EXPECT_EQ(after, adt);
    ASSERT_TRUE(ReadWholeFile(Path("t.adm"), after));
    EXPECT_EQ(after, adm);
    EXPECT_FALSE(std::filesystem::exists(Path("T.Adm")));

    // A target in a missing folder.
    const std::string target = Path("no/such/folder/out.txt");
    const RunResult r = RunQuillex({t, target, "/info"}, dir_);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "Cannot create file \"" + target + "\". No such file or directory\n");

    // An existing target is replaced by the description.
    {
        std::ofstream(Path("out.txt")) << "old text that is longer than nothing";
    }
    const RunResult replaced = RunQuillex({t, Path("out.txt"), "/info"}, dir_);
    EXPECT_EQ(replaced.exitStatus, 0);
    ASSERT_TRUE(ReadWholeFile(Path("out.txt"), after));
    EXPECT_EQ(after,
              "Property\tValue\n"
              "Table file\tt.adt\n"
              "Records announced\t1\n"
              "Records in file\t1\n"
              "Deleted records\t0\n"
              "Record length\t13\n"
              "Fields\t1\n"
              "Password set\tno\n"
              "Memo file\tt.adm\n"
              "Memo block size\t8\n"
              "\n"
              "Field\tType\tLength\tDecimals\tOffset\n"
              "M\tMemo\t8\t0\t5\n");
}

// The password check of the conversion stays as it was, /info or not.
TEST_F(TableInfo, EncryptedTableIsStillRefusedForConversion) {
    TableOptions options;
    options.password = "secret";
    const std::string t = Table({{"N", aftInteger}}, {{{Cell::Int(1)}}}, options);
    std::string console;
    EXPECT_EQ(Convert(t, {"/h"}, 1, &console), "");
    EXPECT_EQ(console, "This file is encrypted but valid password is not specified.\n");
    EXPECT_NE(Convert(t, {"/info"}, 0, &console).find("Password set\tyes\n"), std::string::npos);
    EXPECT_EQ(console, "");
}

}  // namespace
}  // namespace qz::test
