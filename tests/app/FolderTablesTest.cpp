// A whole database's tables, without converting them: the file each table's conversion writes in
// the target folder, and the tables /tables= and /exclude= choose of a folder (names without the
// extension, letter case ignored, '*' and '?' as in the shell, in name order, names that match
// nothing warned about). The runs themselves: FolderRunTest.cpp.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/FolderRun.h"
#include "platform/Errors.h"

namespace qz {
namespace {

TEST(FolderTargets, TargetFileOfEachFormat) {
    struct Case {
        const char* table;
        TOutputFormat format;
        const char* file;
    };
    const Case cases[] = {
        {"customers.adt", TOutputFormat::Text, "customers.txt"},
        {"customers.adt", TOutputFormat::JsonLines, "customers.jsonl"},
        {"customers.adt", TOutputFormat::PostgreSql, "customers.sql"},
        {"customers.adt", TOutputFormat::Sqlite, "customers.sql"},
        // Only the extension goes, in whatever letter case; the rest of the name stays as it is.
        {"Big Orders.ADT", TOutputFormat::Text, "Big Orders.txt"},
        {"x.Adt", TOutputFormat::JsonLines, "x.jsonl"},
        {"sales.2023.q4.adt", TOutputFormat::Text, "sales.2023.q4.txt"},
        {"old.adt.adt", TOutputFormat::Sqlite, "old.adt.sql"},
        {"\xC4nderungen.adt", TOutputFormat::PostgreSql, "\xC4nderungen.sql"},
        {".adt", TOutputFormat::Text, ".txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(TargetFileFor(c.table, c.format), c.file);
    }
}

class FolderTables : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillex-tables-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        for (const char* name : {"customers.adt", "cust.ADT", "Big Orders.adt", "empty.adt", "a.b.adt", "abcabd.adt"}) {
            std::ofstream(dir_ / name) << "x";
        }
        // Not tables: another extension, a folder named like a table.
        std::ofstream(dir_ / "notes.txt") << "x";
        std::filesystem::create_directory(dir_ / "folder.adt");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::vector<std::string> Chosen(const std::string& tables, const std::string& exclude, TWarnings& warnings) {
        TConversionSettings settings;
        settings.AllTables = true;
        settings.TablesList = tables;
        settings.ExcludeList = exclude;
        return ChosenTablesOfFolder(dir_.string(), settings, warnings);
    }

    std::filesystem::path dir_;
};

TEST_F(FolderTables, ChosenByTablesAndExclude) {
    struct Case {
        const char* tables;
        const char* exclude;
        std::vector<std::string> chosen;  // in byte order of the names
        std::vector<std::string> warnings;
    };
    const std::vector<std::string> all = {"Big Orders.adt", "a.b.adt", "abcabd.adt", "cust.ADT", "customers.adt",
                                          "empty.adt"};
    const Case cases[] = {
        {"", "", all, {}},
        {";;", ";", all, {}},  // empty names are left out
        {"*", "", all, {}},
        {"CUST*", "", {"cust.ADT", "customers.adt"}, {}},
        {"c*s", "", {"customers.adt"}, {}},
        {"?ust", "", {"cust.ADT"}, {}},
        {"?", "", {}, {"Warning: /tables= names no table of the folder: \"?\"."}},
        // '*' that must give back what it took: "abcabd" is "ab" + "c" + "ab" + "d".
        {"ab*d", "", {"abcabd.adt"}, {}},
        {"*ab?", "", {"abcabd.adt"}, {}},
        {"a*b*c*", "", {"abcabd.adt"}, {}},
        {"*.b", "", {"a.b.adt"}, {}},
        {"big orders", "", {"Big Orders.adt"}, {}},
        // The order of the names is not the order of the tables; a name with the extension
        // matches no table.
        {"empty;cust;nothing;a.b.adt", "", {"cust.ADT", "empty.adt"},
         {"Warning: /tables= names no table of the folder: \"nothing\", \"a.b.adt\"."}},
        {"", "*o*;gone", {"a.b.adt", "abcabd.adt", "cust.ADT", "empty.adt"},
         {"Warning: /exclude= names no table of the folder: \"gone\"."}},
        {"c*", "customers", {"cust.ADT"}, {}},
        {"c*;e*", "*t", {"customers.adt", "empty.adt"}, {}},
        {"folder;notes", "", {}, {"Warning: /tables= names no table of the folder: \"folder\", \"notes\"."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("/tables=") + c.tables + " /exclude=" + c.exclude);
        TWarnings warnings;
        if (c.chosen.empty()) {
            try {
                Chosen(c.tables, c.exclude, warnings);
                ADD_FAILURE() << "a choice of no table was taken";
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), "No table of the folder \"" + dir_.string() + "\" is chosen by /tables= and "
                                       "/exclude=.");
            }
        } else {
            EXPECT_EQ(Chosen(c.tables, c.exclude, warnings), c.chosen);
        }
        EXPECT_EQ(warnings.Lines(), c.warnings);
    }
}

// Under /strict a name that matches no table ends the run, with the warning's text.
TEST_F(FolderTables, UnmatchedNameUnderStrictIsAnError) {
    TWarnings strict(true);
    try {
        Chosen("cust;nothing", "", strict);
        ADD_FAILURE() << "not refused";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "/tables= names no table of the folder: \"nothing\".");
    }
}

}  // namespace
}  // namespace qz
