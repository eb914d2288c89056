// A whole database in one run (/alltables), end to end, on a folder of built tables: every field
// type, a larger table, a table without records, names with blanks and in mixed letter case, a
// damaged file, a table with a password whose third record is stored encrypted, and entries that
// are no tables. Each table's file equals its conversion alone, for one job and several; the
// stream of scripts loads into the real PostgreSQL server and SQLite with every table but the
// failed ones; the report and the exit status are the same whatever the number of jobs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "ConvertFixture.h"
#include "NeedProgram.h"
#include "RoundTripSupport.h"
#include "RoundTripTable.h"

namespace qz::test {
namespace {

using namespace roundtrip;
using tablebuilder::TableOptions;

class FolderRun : public ConvertFixture {
protected:
    void SetUp() override {
        ConvertFixture::SetUp();
        std::filesystem::create_directory(Path("db"));
        Table(Fields(), Records(), {}, "db/customers");
        std::vector<RecordSpec> orders;
        for (int i = 1; i <= 3000; ++i) {
            orders.push_back({{Cell::Int(i), Cell::Text("order " + std::to_string(i)), Cell::Memo(std::string(i % 97, 'm'))},
                              i % 10 == 0});
        }
        Table({{"ID", aftInteger}, {"What", aftString, 16}, {"Notes", aftMemo}}, orders, {}, "db/Big Orders");
        std::filesystem::rename(Path("db/Big Orders.adt"), Path("db/Big Orders.ADT"));
        Table({{"ID", aftInteger}, {"Name", aftString, 8}}, {}, {}, "db/empty");
        WriteFile(Path("db/broken.adt"), "no table at all");
        TableOptions locked;
        locked.password = "Secret";
        Table({{"ID", aftInteger}, {"Name", aftString, 8}},
              {{{Cell::Int(1), Cell::Text("a")}},
               {{Cell::Int(2), Cell::Text("b")}},
               {{Cell::Int(3), Cell::Text("c")}, false, {{0, "\x07"}}},
               {{Cell::Int(4), Cell::Text("d")}}},
              locked, "db/locked");
        WriteFile(Path("db/notes.txt"), "not a table");
        std::filesystem::create_directory(Path("db/folder.adt"));
    }

    // The tables of the folder, in byte order of their names, and their file names.
    const std::vector<std::string> kTables = {"Big Orders.ADT", "broken.adt", "customers.adt", "empty.adt",
                                              "locked.adt"};
    static std::string Stem(const std::string& table) { return table.substr(0, table.size() - 4); }
};

TEST_F(FolderRun, EachFileEqualsItsTableConvertedAlone) {
    struct Format {
        std::vector<std::string> options;
        std::string extension;
    };
    const Format formats[] = {{{"/h"}, ".txt"}, {{"/format=postgresql"}, ".sql"}, {{"/format=sqlite"}, ".sql"},
                              {{"/format=jsonl"}, ".jsonl"}};
    for (const Format& format : formats) {
        SCOPED_TRACE(format.extension);
        std::string firstReport;
        for (const char* jobs : {"/jobs=1", "/jobs=3"}) {
            SCOPED_TRACE(jobs);
            std::filesystem::remove_all(Path("out"));
            std::vector<std::string> args = {"db", "out", "/alltables", jobs};
            args.insert(args.end(), format.options.begin(), format.options.end());
            const RunResult all = RunQuillex(args, dir_);
            // The table with a password is refused; the others are converted.
            EXPECT_EQ(all.exitStatus, 1) << all.err;
            EXPECT_EQ(all.out, "");
            EXPECT_NE(all.err.find("locked.adt: failed: This file is encrypted but valid password is not specified.\n"),
                      std::string::npos)
                << all.err;
            if (firstReport.empty()) firstReport = all.err;
            EXPECT_EQ(all.err, firstReport);  // the same report whatever the number of jobs
            for (const std::string& table : kTables) {
                SCOPED_TRACE(table);
                std::filesystem::remove(Path("alone"));
                std::vector<std::string> alone = {"db/" + table, "alone"};
                alone.insert(alone.end(), format.options.begin(), format.options.end());
                RunQuillex(alone, dir_);
                const std::string name = "out/" + Stem(table) + format.extension;
                ASSERT_EQ(std::filesystem::exists(Path(name)), std::filesystem::exists(Path("alone")));
                EXPECT_EQ(ReadFile(Path(name)), ReadFile(Path("alone")));
            }
            // Only the tables' files: entries that are no tables are left alone.
            size_t files = 0;
            for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Path("out"))) ++files;
            EXPECT_EQ(files, kTables.size());  // failed tables leave what their conversions alone leave
        }
    }
}

TEST_F(FolderRun, ReportOnStandardError) {
    const RunResult r = RunQuillex({"db", "out", "/alltables", "/fields=ID", "/filter=ID>2"}, dir_);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err,
              "Big Orders.ADT: 2698 written, 2 skipped by the filter, 300 deleted\n"
              "broken.adt: 0 written, 0 skipped by the filter, 0 deleted\n"
              "broken.adt: Warning: /fields= names no field of the table: \"ID\".\n"
              "broken.adt: Warning: the file is no sound table: the file holds 15 bytes, fewer than the 400 of a "
              "table header.\n"
              "customers.adt: 3 written, 2 skipped by the filter, 1 deleted\n"
              "empty.adt: 0 written, 0 skipped by the filter, 0 deleted\n"
              "locked.adt: failed: This file is encrypted but valid password is not specified.\n"
              "5 tables, 1 failed: 2701 written, 4 skipped by the filter, 301 deleted\n");
    // Under /ignorepassword the table with a password is read up to its record stored encrypted.
    const RunResult ignoring = RunQuillex({"db", "out", "/alltables", "/ignorepassword", "/jobs=2"}, dir_);
    EXPECT_EQ(ignoring.exitStatus, 1);
    EXPECT_NE(ignoring.err.find("locked.adt: failed: Record 3 is stored encrypted.\n"), std::string::npos)
        << ignoring.err;
    EXPECT_EQ(ReadFile(Path("out/locked.txt")), "1\ta\r\n2\tb\r\n");
    // Every table converted: exit status 0.
    std::filesystem::remove(Path("db/locked.adt"));
    const RunResult clean = RunQuillex({"db", "out", "/alltables"}, dir_);
    EXPECT_EQ(clean.exitStatus, 0) << clean.err;
}

TEST_F(FolderRun, WhatEndsTheRunBeforeAnyTable) {
    WriteFile(Path("file.txt"), "x");
    std::filesystem::create_directory(Path("nothing"));
    WriteFile(Path("nothing/a.txt"), "x");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"db/customers.adt", "out", "/alltables"}, "The source \"db/customers.adt\" is no folder.\n"},
        {{"missing", "out", "/alltables"}, "The source \"missing\" is no folder.\n"},
        {{"nothing", "out", "/alltables"}, "The folder \"nothing\" holds no table (no file whose name ends in .adt).\n"},
        {{"db", "file.txt", "/alltables"}, "The target \"file.txt\" is no folder.\n"},
        {{"db", "-", "/alltables"}, "With /alltables the target \"-\" needs /format=postgresql or /format=sqlite.\n"},
        {{"db", "-", "/alltables", "/format=jsonl"},
         "With /alltables the target \"-\" needs /format=postgresql or /format=sqlite.\n"},
        {{"db", "out", "/alltables", "/jobs=0"}, "The value of /jobs= must be a whole number from 1 to 1024: \"0\".\n"},
        {{"db", "out", "/alltables", "/jobs=two"},
         "The value of /jobs= must be a whole number from 1 to 1024: \"two\".\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const RunResult r = RunQuillex(c.args, dir_);
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.out + r.err, c.message);
        EXPECT_FALSE(std::filesystem::exists(Path("out")));
    }
    // Without /alltables a folder is no table, as always.
    const RunResult plain = RunQuillex({"db", "out.txt"}, dir_);
    EXPECT_EQ(plain.exitStatus, 0);
    EXPECT_EQ(plain.out, "Advantage file not found.\n");
}

// Tables that would end up in one file or one database table are refused before anything is
// written, naming both.
TEST_F(FolderRun, TablesThatWouldEndUpInOnePlaceAreRefused) {
    const std::vector<tablebuilder::FieldSpec> fields = {{"ID", aftInteger}};
    const std::string long70(70, 'n');
    auto folder = [&](const std::string& name, const std::vector<std::string>& tables) {
        std::filesystem::create_directory(Path(name));
        for (const std::string& t : tables) tablebuilder::WriteTable(Path(name + "/" + t), fields, {{{Cell::Int(1)}}});
        return name;
    };
    folder("cases", {"T.adt", "T.ADT"});
    folder("letters", {"a.adt", "A.adt"});
    folder("long", {long70 + "1.adt", long70 + "2.adt"});
    // Tables that clash with one that is not next to them in the byte order of the names.
    folder("three", {"A.adt", "B.adt", "a.adt"});
    folder("files", {"T.ADT", "T.a.adt", "T.adt"});
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"cases", "out", "/alltables"},
         "The tables \"T.ADT\" and \"T.adt\" would both be written to \"T.txt\"; nothing was converted.\n"},
        {{"cases", "out", "/alltables", "/format=jsonl"},
         "The tables \"T.ADT\" and \"T.adt\" would both be written to \"T.jsonl\"; nothing was converted.\n"},
        {{"cases", "-", "/alltables", "/format=postgresql"},
         "The tables \"T.ADT\" and \"T.adt\" would both load into the table \"T\"; nothing was converted.\n"},
        {{"letters", "-", "/alltables", "/format=sqlite"},
         "The tables \"A.adt\" and \"a.adt\" would both load into the table \"a\"; nothing was converted.\n"},
        {{"letters", "out", "/alltables", "/format=sqlite"},
         "The tables \"A.adt\" and \"a.adt\" would both load into the table \"a\"; nothing was converted.\n"},
        {{"long", "-", "/alltables", "/format=postgresql"},
         "The tables \"" + long70 + "1.adt\" and \"" + long70 + "2.adt\" would both load into the table \"" +
             std::string(63, 'n') + "\"; nothing was converted.\n"},
        {{"three", "-", "/alltables", "/format=sqlite"},
         "The tables \"A.adt\" and \"a.adt\" would both load into the table \"a\"; nothing was converted.\n"},
        {{"files", "out", "/alltables"},
         "The tables \"T.ADT\" and \"T.adt\" would both be written to \"T.txt\"; nothing was converted.\n"},
        {{"letters", "-", "/alltables", "/format=postgresql", "/table=x", "/replace"},
         "/table=x names one table for the 2 tables of the folder; nothing was converted.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const RunResult r = RunQuillex(c.args, dir_);
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.out + r.err, c.message);
        EXPECT_FALSE(std::filesystem::exists(Path("out")));
    }
    // Names PostgreSQL tells apart, and files of their own, are converted.
    EXPECT_EQ(RunQuillex({"letters", "-", "/alltables", "/format=postgresql"}, dir_).exitStatus, 0);
    EXPECT_EQ(RunQuillex({"letters", "out", "/alltables"}, dir_).exitStatus, 0);
    EXPECT_EQ(ReadFile(Path("out/a.txt")), "1\r\n");
    EXPECT_EQ(ReadFile(Path("out/A.txt")), "1\r\n");
}

// The stream of scripts: every table but the failed ones loads; the stream does not depend on
// the number of jobs.
TEST_F(FolderRun, StreamLoadsIntoPostgresAndSqlite) {
    const bool haveSqlite = Shell("command -v sqlite3 >/dev/null 2>&1") == 0;
    if (!haveSqlite) QZ_SKIP_OR_FAIL_IN_CI("sqlite3 is not installed");
    const PostgresServer server;
    std::string why;
    if (!server.Answers(why)) QZ_SKIP_OR_FAIL_IN_CI(why);
    const std::string database = "qz_folder_" + std::to_string(getpid());
    ASSERT_EQ(Shell(server.Psql() + " -c 'DROP DATABASE IF EXISTS " + database + "' -c 'CREATE DATABASE " + database +
                    "' >/dev/null"),
              0);
    struct DropDatabase {
        std::string command;
        ~DropDatabase() { Shell(command); }
    } drop{server.Psql() + " -c 'DROP DATABASE IF EXISTS " + database + "' >/dev/null 2>&1"};

    for (const std::string format : {"postgresql", "sqlite"}) {
        SCOPED_TRACE(format);
        std::string first;
        for (const char* jobs : {"/jobs=1", "/jobs=3"}) {
            const RunResult r = RunQuillex({"db", "-", "/alltables", "/ignorepassword", "/format=" + format, jobs}, dir_);
            EXPECT_EQ(r.exitStatus, 1);
            EXPECT_NE(r.err.find("broken.adt: failed: The file is no sound table"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("locked.adt: failed: Record 3 is stored encrypted.\n"), std::string::npos) << r.err;
            if (first.empty()) first = r.out;
            EXPECT_EQ(r.out, first);
        }
        WriteFile(Path("stream.sql"), first);
        const std::string count = "SELECT (SELECT count(*) FROM \"Big Orders\") || ' ' || "
                                  "(SELECT count(*) FROM \"customers\") || ' ' || (SELECT count(*) FROM \"empty\")";
        if (format == "postgresql") {
            ASSERT_EQ(Shell(server.Psql(database) + " -v ON_ERROR_STOP=1 < '" + Path("stream.sql") + "' > /dev/null 2> '" +
                            Path("psql.err") + "'"),
                      0)
                << ReadFile(Path("psql.err"));
            WriteFile(Path("q.sql"), count + ", (SELECT string_agg(tablename, ',' ORDER BY tablename) FROM pg_tables "
                                             "WHERE schemaname = 'public');");
            EXPECT_EQ(Shell(server.Psql(database) + " -A -t -f '" + Path("q.sql") + "' > '" + Path("q.out") + "'"), 0);
            EXPECT_EQ(ReadFile(Path("q.out")), "2700 5 0|Big Orders,customers,empty\n");
        } else {
            ASSERT_EQ(Shell("sqlite3 '" + Path("s.db") + "' < '" + Path("stream.sql") + "' > /dev/null 2> '" +
                            Path("sqlite.err") + "'"),
                      0)
                << ReadFile(Path("sqlite.err"));
            WriteFile(Path("q.sql"), count + ", (SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master "
                                             "WHERE type = 'table' ORDER BY name));\n");
            EXPECT_EQ(Shell("sqlite3 '" + Path("s.db") + "' < '" + Path("q.sql") + "' > '" + Path("q.out") + "'"), 0);
            EXPECT_EQ(ReadFile(Path("q.out")), "2700 5 0|Big Orders,customers,empty\n");
        }
    }
}

}  // namespace
}  // namespace qz::test
