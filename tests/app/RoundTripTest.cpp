// Proof against the programs users load the text into: tables converted by quillex are loaded
// into PostgreSQL (COPY ... FROM STDIN, text format) and SQLite (.import --csv), and every value
// is read back equal to what the table holds.
//
// PostgreSQL: the tests use the server that tools/start-postgres.sh starts (socket folder
// QZ_PG_DIR, default /tmp/quillex-pg; port QZ_PG_PORT, default 54329) and skip, saying so, when
// none answers. SQLite: the sqlite3 program; the tests skip when it is missing. Under continuous
// integration (CI=true) a missing server or program fails the test instead (NeedProgram.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ConvertFixture.h"
#include "NeedProgram.h"
#include "RoundTripSupport.h"
#include "RoundTripTable.h"
#include "platform/Text.h"

namespace qz::test {
namespace {

using namespace roundtrip;

// The options that make quillex write what COPY's text format reads.
const std::vector<std::string> kPostgresOptions = {"/utf8",           "/escape",       "/null=\\N",
                                                   "/dateformat=iso", "/exactnumbers", "/binary=hex"};
// The options that make quillex write what SQLite's CSV import reads.
const std::vector<std::string> kSqliteOptions = {"/utf8",           "/delimiter=\\44", "/qualifier=\\34",
                                                 "/dateformat=iso", "/exactnumbers",   "/binary=hex"};

class RoundTrip : public ConvertFixture {
protected:
    // psql on the private server, in one session, reading `input` as its standard input; the
    // commands' output (COPY ... TO STDOUT) is returned, errors fail the test.
    std::string Psql(const std::vector<std::string>& commands, const std::string& input) {
        std::string line = "PGCLIENTENCODING=UTF8 psql -X -q -v ON_ERROR_STOP=1 -h '" + pgDir_ + "' -p " + pgPort_ +
                           " -U postgres -d postgres";
        for (size_t i = 0; i < commands.size(); ++i) {
            // COPY ... FROM STDIN reads psql's standard input only as a command (-c), as in the
            // README's recipe; in a script file it would read the lines after it.
            if (commands[i].find("FROM STDIN") != std::string::npos) {
                line += " -c \"" + commands[i] + "\"";
                continue;
            }
            const std::string file = Path("command" + std::to_string(i) + ".sql");
            WriteFile(file, commands[i]);
            line += " -f '" + file + "'";
        }
        line += " < '" + input + "' > '" + Path("psql.out") + "' 2> '" + Path("psql.err") + "'";
        EXPECT_EQ(Shell(line), 0) << ReadFile(Path("psql.err"));
        return ReadFile(Path("psql.out"));
    }

    bool PostgresAnswers(std::string& why) {
        const PostgresServer server;
        pgDir_ = server.dir;
        pgPort_ = server.port;
        return server.Answers(why);
    }

    std::string pgDir_;
    std::string pgPort_;
};

std::string PostgresCreate(const std::string& table, const std::vector<Column>& columns) {
    std::vector<std::string> defs;
    for (const Column& c : columns) {
        // Binary values arrive as hexadecimal text and are decoded once loaded.
        const bool binary = std::string(c.postgresType) == "bytea";
        defs.push_back(AsciiLowerCase(c.field.name) + " " + (binary ? "text" : c.postgresType));
    }
    return "CREATE TEMP TABLE " + table + " (" + Join(defs, ", ") + ");";
}

std::string PostgresDecodeBinary(const std::string& table, const std::vector<Column>& columns) {
    std::string sql;
    for (const Column& c : columns) {
        if (std::string(c.postgresType) != "bytea") continue;
        const std::string name = AsciiLowerCase(c.field.name);
        sql += "ALTER TABLE " + table + " ALTER " + name + " TYPE bytea USING decode(" + name + ", 'hex');\n";
    }
    return sql;
}

TEST_F(RoundTrip, PostgresCopyTextFormat) {
    std::string why;
    if (!PostgresAnswers(why)) QZ_SKIP_OR_FAIL_IN_CI(why);

    const std::string table = Table(Fields(), Records());
    const std::string text = Convert(table, kPostgresOptions);
    WriteFile(Path("copy.txt"), text);

    const auto columns = Columns();
    const std::string back = Psql({PostgresCreate("t", columns), "COPY t FROM STDIN;",
                                   PostgresDecodeBinary("t", columns), "COPY (SELECT * FROM t ORDER BY id) TO STDOUT;"},
                                  Path("copy.txt"));
    std::vector<std::string> lines;
    for (const auto& row : PostgresRows()) lines.push_back(Join(row, "\t"));
    EXPECT_EQ(back, Join(lines, "\n") + "\n");
}

// 8-bit text of several code pages arrives as the same letters.
TEST_F(RoundTrip, PostgresCodePages) {
    std::string why;
    if (!PostgresAnswers(why)) QZ_SKIP_OR_FAIL_IN_CI(why);

    std::string input;
    std::vector<std::string> expected;
    for (const CodePageCase& c : CodePageCases()) {
        const std::string path =
            Table({{"CP", aftInteger}, {"STR", aftString, 20}, {"MEM", aftMemo}},
                  {{{Cell::Int(c.codePage), Cell::Text(c.bytes), Cell::Memo(c.bytes + "\t" + c.bytes)}}}, {},
                  "cp" + std::to_string(c.codePage));
        std::vector<std::string> options = kPostgresOptions;
        options.push_back("/codepage=" + std::to_string(c.codePage));
        input += Convert(path, options);
        expected.push_back(std::to_string(c.codePage) + "\t" + c.utf8 + "\t" + c.utf8 + "\\t" + c.utf8);
    }
    WriteFile(Path("copy.txt"), input);
    const std::string back = Psql({"CREATE TEMP TABLE t (cp integer, str text, mem text);", "COPY t FROM STDIN;",
                                   "COPY (SELECT * FROM t ORDER BY cp) TO STDOUT;"},
                                  Path("copy.txt"));
    EXPECT_EQ(back, Join(expected, "\n") + "\n");
}

TEST_F(RoundTrip, SqliteCsvImport) {
    if (Shell("command -v sqlite3 >/dev/null 2>&1") != 0) QZ_SKIP_OR_FAIL_IN_CI("sqlite3 is not installed");

    const std::string table = Table(Fields(), Records());
    std::vector<std::string> options = kSqliteOptions;
    options.push_back("/h");
    WriteFile(Path("t.csv"), Convert(table, options));

    const auto columns = Columns();
    std::vector<std::string> defs;
    for (const Column& c : columns) defs.push_back(AsciiLowerCase(c.field.name) + " " + c.sqliteType);
    const std::string db = Path("t.db");
    ASSERT_EQ(Shell("sqlite3 '" + db + "' 'CREATE TABLE t (" + Join(defs, ", ") + ");' '.import --csv --skip 1 " +
                    Path("t.csv") + " t' 2> '" + Path("sqlite.err") + "'"),
              0)
        << ReadFile(Path("sqlite.err"));

    std::vector<std::string> names;
    for (const Column& c : columns) names.push_back(AsciiLowerCase(c.field.name));
    ExpectSqliteRows(names, "t", SqliteRows(), [&](const std::string& sql) {
        WriteFile(Path("query.sql"), sql);
        EXPECT_EQ(Shell("sqlite3 -list -separator '|' '" + db + "' < '" + Path("query.sql") + "' > '" +
                        Path("sqlite.out") + "' 2> '" + Path("sqlite.err") + "'"),
                  0)
            << ReadFile(Path("sqlite.err"));
        return ReadFile(Path("sqlite.out"));
    });
    // The deleted record never arrives, and nothing else does.
    WriteFile(Path("query.sql"), "SELECT group_concat(id, ',') FROM (SELECT id FROM t ORDER BY id);\n");
    ASSERT_EQ(Shell("sqlite3 '" + db + "' < '" + Path("query.sql") + "' > '" + Path("sqlite.out") + "'"), 0);
    EXPECT_EQ(ReadFile(Path("sqlite.out")), "1,2,3,4,5\n");
}

}  // namespace
}  // namespace qz::test
