// A whole database in one run (/alltables), end to end, on a folder of built tables: every field
// type, a larger table, a table without records, names with blanks and in mixed letter case, a
// damaged file, a table with a password whose third record is stored encrypted, and entries that
// are no tables. Each table's file equals its conversion alone, for one job and several; the
// stream of scripts loads into the real PostgreSQL server and SQLite with every table but the
// failed ones; the report and the exit status are the same whatever the number of jobs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "ConvertFixture.h"
#include "NeedProgram.h"
#include "RoundTripSupport.h"
#include "RoundTripTable.h"
#include "app/FolderRun.h"
#include "platform/Errors.h"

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

// A source folder that cannot be listed ends the run with the system's reason, not as a folder
// without tables. Permissions do not stop root: then the run is made as the user nobody.
TEST_F(FolderRun, UnreadableSourceFolderSaysWhy) {
    std::filesystem::create_directory(Path("locked"));
    Table({{"ID", aftInteger}}, {{{Cell::Int(1)}}}, {}, "locked/t");
    std::filesystem::permissions(Path("locked"), std::filesystem::perms::owner_write | std::filesystem::perms::owner_exec |
                                                     std::filesystem::perms::others_exec);
    std::filesystem::permissions(dir_, std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
    const std::string as = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const RunResult r = RunShell(as + "\"$Q\" locked out /alltables", dir_, 60);
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_EQ(r.out + r.err, "Cannot open file \"locked\". Permission denied\n");
    EXPECT_FALSE(std::filesystem::exists(Path("out")));
    std::filesystem::permissions(Path("locked"), std::filesystem::perms::owner_all);
}

// A memo file that cannot be read ends a table's conversion before its target is created, alone
// and in a folder run: no empty or header-only file that looks like a table's whole text. The
// message and exit status are those of the memo file's open. (Run as nobody when root.)
TEST_F(FolderRun, UnreadableMemoFileLeavesNoTarget) {
    std::filesystem::create_directory(Path("memo"));
    Table({{"ID", aftInteger}, {"Notes", aftMemo}}, {{{Cell::Int(1), Cell::Memo("first")}}}, {}, "memo/t");
    std::filesystem::permissions(Path("memo/t.adm"), std::filesystem::perms::none);
    for (const std::string& folder : {dir_, Path("memo")}) {
        std::filesystem::permissions(folder, std::filesystem::perms::all);
    }
    const std::string as = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    struct Case {
        std::string args;
        std::string target;
        std::string messages;
    };
    const Case cases[] = {
        {"memo/t.adt one.txt", "one.txt", "Cannot open file \"memo/t.adm\". Permission denied\n"},
        {"memo/t.adt one.txt /h", "one.txt", "Cannot open file \"memo/t.adm\". Permission denied\n"},
        {"memo out /alltables", "out/t.txt",
         "t.adt: failed: Cannot open file \"memo/t.adm\". Permission denied\n"
         "1 table, 1 failed: 0 written, 0 skipped by the filter, 0 deleted\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const RunResult r = RunShell(as + "\"$Q\" " + c.args, dir_, 60);
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.out + r.err, c.messages);
        EXPECT_FALSE(std::filesystem::exists(Path(c.target)));
    }
    std::filesystem::permissions(Path("memo/t.adm"), std::filesystem::perms::owner_all);
}

// The listing's failure reaches the message, whoever runs it: a path through a file.
TEST_F(FolderRun, TablesOfAFolderThatCannotBeListed) {
    try {
        TablesOfFolder(Path("db/notes.txt"));
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + Path("db/notes.txt") + "\". Not a directory");
    }
    EXPECT_EQ(TablesOfFolder(Path("db")), kTables);
}

// Standard output appended onto a table of the folder or its memo file is refused before
// anything is written, as a single table's run refuses it; a link to one is the same file.
TEST_F(FolderRun, StreamIntoATableOrMemoFileIsRefused) {
    std::filesystem::create_symlink("customers.adt", Path("db/link-to-customers"));
    for (const char* file : {"db/Big Orders.adm", "db/customers.adt", "db/link-to-customers", "db/locked.adt"}) {
        for (const char* redirect : {">>", "1<>"}) {
            SCOPED_TRACE(std::string(redirect) + " " + file);
            const std::string before = ReadFile(Path(file));
            const RunResult r = RunShell(std::string("\"$Q\" db - /alltables /format=sqlite ") + redirect + " '" + file + "'",
                                         dir_, 60);
            EXPECT_EQ(r.exitStatus, 1) << r.err;
            EXPECT_EQ(r.out + r.err, "The target file is the source table or its memo file.\n");
            EXPECT_TRUE(ReadFile(Path(file)) == before) << "the file was written into";
        }
    }
    // Standard output that is none of them still receives the stream.
    const RunResult r = RunShell("\"$Q\" db - /alltables /format=sqlite > db/notes.txt", dir_, 60);
    EXPECT_EQ(r.exitStatus, 1) << r.err;  // the table with a password fails, as always
    EXPECT_NE(ReadFile(Path("db/notes.txt")).find("COMMIT;"), std::string::npos);
}

// The stream of scripts: every table but the failed ones loads; the stream does not depend on
// the number of jobs.
TEST_F(FolderRun, StreamLoadsIntoPostgresAndSqlite) {
    const bool haveSqlite = Shell("command -v sqlite3 >/dev/null 2>&1") == 0;
    if (!haveSqlite) QZ_SKIP_OR_FAIL_IN_CI("sqlite3 is not installed");
    const PostgresServer server;
    std::string why;
    if (!server.Answers(why)) QZ_SKIP_OR_FAIL_IN_CI(why);
    const ScratchDatabase scratch(server, "qz_folder_" + std::to_string(getpid()));
    ASSERT_TRUE(scratch.Made());
    const std::string& database = scratch.Name();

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

// Choosing tables: /tables= and /exclude= with patterns, letter case ignored, in name order;
// names that match no table warned about, as /fields= names are.
TEST_F(FolderRun, TablesChosenAndLeftOut) {
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> files;  // in the target folder
        std::string err;                 // the start of standard error
    };
    const Case cases[] = {
        {{"/tables=cust*;EMPTY;nothing"}, {"customers.txt", "empty.txt"},
         "Warning: /tables= names no table of the folder: \"nothing\".\ncustomers.adt: "},
        {{"/exclude=b*;locked"}, {"customers.txt", "empty.txt"}, "customers.adt: "},
        {{"/tables=*o*", "/exclude=?mpty;gone"}, {"Big Orders.txt", "broken.txt", "customers.txt", "locked.txt"},
         "Warning: /exclude= names no table of the folder: \"gone\".\nBig Orders.ADT: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[0]);
        std::filesystem::remove_all(Path("out"));
        std::vector<std::string> args = {"db", "out", "/alltables"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult r = RunQuillex(args, dir_);
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(Path("out"))) {
            files.push_back(entry.path().filename().string());
        }
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, c.files);
    }
    const Case refused[] = {
        {{"db", "out", "/alltables", "/tables=x*"}, {}, "No table of the folder \"db\" is chosen by /tables= and /exclude=.\n"},
        {{"db", "out", "/alltables", "/tables=customers;nothing", "/strict"}, {},
         "/tables= names no table of the folder: \"nothing\".\n"},
        {{"db/customers.adt", "out", "/tables=customers"}, {}, "The option \"/tables=customers\" applies only with /alltables.\n"},
        {{"db/customers.adt", "out", "/format=sqlite", "/schema=x"}, {},
         "The option \"/schema=x\" does not apply to /format=sqlite.\n"},
        {{"db/customers.adt", "out", "/format=postgresql", "/names=upper"}, {},
         "The value of /names= must be lower or asis: \"upper\".\n"},
        {{"db/customers.adt", "out", "/names=lower"}, {}, "The option \"/names=lower\" does not apply to /format=text.\n"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.err);
        std::filesystem::remove_all(Path("out"));
        const RunResult r = RunQuillex(c.options, dir_);
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.out + r.err, c.err);
        EXPECT_FALSE(std::filesystem::exists(Path("out")));
    }
}

// The stream is one transaction: a table the database refuses (one already there, one a view
// depends on) stops the load with nothing of the run committed; a re-run with /replace without
// the view replaces every table. /names=lower and /schema= shape the names.
TEST_F(FolderRun, StreamIsAllOrNothing) {
    const bool haveSqlite = Shell("command -v sqlite3 >/dev/null 2>&1") == 0;
    if (!haveSqlite) QZ_SKIP_OR_FAIL_IN_CI("sqlite3 is not installed");
    const PostgresServer server;
    std::string why;
    if (!server.Answers(why)) QZ_SKIP_OR_FAIL_IN_CI(why);
    const ScratchDatabase scratch(server, "qz_allornothing_" + std::to_string(getpid()));
    ASSERT_TRUE(scratch.Made());
    const std::string& database = scratch.Name();
    auto psql = [&](const std::string& sql) {
        WriteFile(Path("q.sql"), sql);
        Shell(server.Psql(database) + " -A -t -f '" + Path("q.sql") + "' > '" + Path("q.out") + "' 2>&1");
        return ReadFile(Path("q.out"));
    };
    auto sqlite = [&](const std::string& sql) {
        WriteFile(Path("q.sql"), sql);
        Shell("sqlite3 '" + Path("s.db") + "' < '" + Path("q.sql") + "' > '" + Path("q.out") + "' 2>&1");
        return ReadFile(Path("q.out"));
    };
    auto stream = [&](const std::string& format, const std::vector<std::string>& more) {
        std::vector<std::string> args = {"db", "-", "/alltables", "/tables=customers;empty", "/format=" + format};
        args.insert(args.end(), more.begin(), more.end());
        const RunResult r = RunQuillex(args, dir_);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        WriteFile(Path("stream.sql"), r.out);
        return Path("stream.sql");
    };
    const std::string count = "SELECT (SELECT count(*) FROM customers) || ' ' || (SELECT count(*) FROM empty);\n";

    // A table already there, after the first: nothing of the stream is committed.
    psql("CREATE TABLE empty (x integer);");
    EXPECT_NE(Shell(server.Psql(database) + " -f '" + stream("postgresql", {}) + "' >/dev/null 2>&1"), 0);
    EXPECT_EQ(psql("SELECT to_regclass('customers') IS NULL;"), "t\n");
    sqlite("CREATE TABLE empty (x INTEGER);");
    EXPECT_NE(Shell("sqlite3 '" + Path("s.db") + "' < '" + stream("sqlite", {}) + "' >/dev/null 2>&1"), 0);
    EXPECT_EQ(sqlite("SELECT count(*) FROM sqlite_master WHERE name = 'customers';"), "0\n");

    // With /replace every table is replaced, unless a view depends on one: then nothing is.
    psql("INSERT INTO empty VALUES (1);");
    ASSERT_EQ(Shell(server.Psql(database) + " -f '" + stream("postgresql", {"/replace"}) + "' >/dev/null"), 0);
    EXPECT_EQ(psql(count), "5 0\n");
    psql("INSERT INTO empty VALUES (1); CREATE VIEW v AS SELECT * FROM customers;");
    EXPECT_NE(Shell(server.Psql(database) + " -f '" + stream("postgresql", {"/replace"}) + "' >/dev/null 2>&1"), 0);
    EXPECT_EQ(psql(count), "5 1\n");
    psql("DROP VIEW v;");
    ASSERT_EQ(Shell(server.Psql(database) + " -f '" + stream("postgresql", {"/replace"}) + "' >/dev/null"), 0);
    EXPECT_EQ(psql(count), "5 0\n");

    // /names=lower and /schema=: every name lower-cased, every table in the schema.
    ASSERT_EQ(Shell(server.Psql(database) + " -f '" +
                    stream("postgresql", {"/tables=big*", "/names=lower", "/schema=legacy"}) + "' >/dev/null"),
              0);
    EXPECT_EQ(psql("SELECT string_agg(table_name || '.' || column_name, ',' ORDER BY ordinal_position) FROM "
                   "information_schema.columns WHERE table_schema = 'legacy';"),
              "big orders.id,big orders.what,big orders.notes\n");
    EXPECT_EQ(psql("SELECT count(*) FROM legacy.\"big orders\";"), "2700\n");
}

// /info with /alltables: the chosen tables described, one line each with /summary; exit status
// 1 when a table cannot be read; nothing converted.
TEST_F(FolderRun, InfoDescribesEveryTable) {
    const RunResult summary = RunQuillex({"db", "-", "/alltables", "/info", "/summary", "/exclude=big*"}, dir_);
    EXPECT_EQ(summary.exitStatus, 1);
    EXPECT_EQ(summary.err, "");
    EXPECT_EQ(summary.out,
              "Table\tRecords\tDeleted\tFields\tMemo file\tPassword set\tWarnings\n"
              "broken.adt\t0\t0\t0\tmissing\tno\tthe file holds 15 bytes, fewer than the 400 of a table header\n"
              "customers.adt\t" + std::to_string(Records().size()) + "\t1\t" + std::to_string(Fields().size()) +
                  "\tcustomers.adm\tno\t\n"
              "empty.adt\t0\t0\t2\tmissing\tno\t\n"
              "locked.adt\t4\t0\t2\tmissing\tyes\t\n");
    // Each table as /info describes it alone, an empty line between two.
    const RunResult full = RunQuillex({"db", "-", "/alltables", "/info", "/tables=customers;empty"}, dir_);
    EXPECT_EQ(full.exitStatus, 0) << full.err;
    const std::string customers = RunQuillex({"db/customers.adt", "-", "/info"}, dir_).out;
    const std::string empty = RunQuillex({"db/empty.adt", "-", "/info"}, dir_).out;
    EXPECT_EQ(full.out, customers + "\n" + empty);
    EXPECT_FALSE(std::filesystem::exists(Path("db/customers.txt")));
}

// A table of a data dictionary refused for its password: the refusal stands, and standard error
// says which dictionary its header names and that /ignorepassword reads it.
TEST_F(FolderRun, DictionaryTableRefusedWithAHint) {
    std::filesystem::create_directory(Path("dd"));
    TableOptions bound;
    bound.password = "digest";
    const std::string path = ".\\legacy.add";
    bound.patches = {{20, tablebuilder::Le32(2)}, {92, path + std::string(1, '\0')}};
    tablebuilder::WriteTable(Path("dd/leases.adt"), {{"ID", aftInteger}}, {{{Cell::Int(1)}}}, bound);
    const std::string hint = "The table's header names the data dictionary \".\\legacy.add\": a dictionary keeps a "
                             "digest where a table's password is kept, and /ignorepassword reads such tables.";
    const RunResult alone = RunQuillex({"dd/leases.adt", "out.txt"}, dir_);
    EXPECT_EQ(alone.exitStatus, 1);
    EXPECT_EQ(alone.out, "This file is encrypted but valid password is not specified.\n");
    EXPECT_EQ(alone.err, hint + "\n");
    const RunResult folder = RunQuillex({"dd", "out", "/alltables"}, dir_);
    EXPECT_NE(folder.err.find("leases.adt: failed: This file is encrypted but valid password is not specified.\n"
                              "leases.adt: " + hint + "\n"),
              std::string::npos)
        << folder.err;
    // A free table with a password says nothing more.
    const RunResult free = RunQuillex({"db/locked.adt", "out.txt"}, dir_);
    EXPECT_EQ(free.err, "");
    EXPECT_EQ(RunQuillex({"dd/leases.adt", "out.txt", "/ignorepassword"}, dir_).exitStatus, 0);
}

// /progress with /alltables on a terminal: the tables done of all, the records of the run, the
// table being converted; cleared before the report. Nothing when standard error is no terminal.
TEST_F(FolderRun, ProgressOnATerminal) {
    if (Shell("command -v script >/dev/null 2>&1") != 0) QZ_SKIP_OR_FAIL_IN_CI("script (util-linux) is not installed");
    const RunResult r = RunShell("script -qec \"\\\"$Q\\\" db out /alltables /progress /jobs=1 /exclude=locked\" /dev/null", dir_, 60);
    EXPECT_NE(r.out.find("\r0 of 4 tables, 0 of 3006 records, converting Big Orders.ADT\x1b[K"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\r3 of 4 tables, 3006 of 3006 records, converting empty.adt\x1b[K"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\r4 of 4 tables, 3006 of 3006 records\x1b[K\r\x1b[KBig Orders.ADT: "), std::string::npos) << r.out;
    const RunResult plain = RunQuillex({"db", "out", "/alltables", "/progress", "/exclude=locked"}, dir_);
    EXPECT_EQ(plain.err.find(" of 4 tables"), std::string::npos) << plain.err;
}

}  // namespace
}  // namespace qz::test
