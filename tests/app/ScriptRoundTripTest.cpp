// Proof of the database scripts against the real programs: tables with every field type and the
// edge values of the round-trip table, converted with /format=postgresql and /format=sqlite, run
// as they stand by psql into the private PostgreSQL server and by the sqlite3 shell, then read
// back: every value equal to the table's, Null and the empty text told apart, the column types
// as the scripts declare them. A second load without /replace fails and changes nothing; a run
// that ends with an error leaves a script that loads nothing.
//
// Skipped, saying why, when no PostgreSQL server answers or sqlite3 is missing; failed instead
// under continuous integration (CI=true, NeedProgram.h).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "ConvertFixture.h"
#include "NeedProgram.h"
#include "RoundTripSupport.h"
#include "RoundTripTable.h"

namespace qz::test {
namespace {

using namespace roundtrip;

// The index of a round-trip column by name.
size_t ColumnIndex(const std::string& name) {
    const auto columns = Columns();
    for (size_t k = 0; k < columns.size(); ++k) {
        if (columns[k].field.name == name) return k;
    }
    ADD_FAILURE() << "no column " << name;
    return 0;
}

class ScriptRoundTrip : public ConvertFixture {
protected:
    void TearDown() override {
        if (!database_.empty()) Shell(server_.Psql() + " -c 'DROP DATABASE IF EXISTS " + database_ + "' >/dev/null 2>&1");
        ConvertFixture::TearDown();
    }

    // A fresh database of the private server for this test, dropped at its end; why not (the
    // test is to skip, or fail under CI) when no server answers.
    std::string NewPostgresDatabase() {
        std::string why;
        if (!server_.Answers(why)) return why;
        static int serial = 0;
        database_ = "qz_script_" + std::to_string(getpid()) + "_" + std::to_string(++serial);
        EXPECT_EQ(Shell(server_.Psql() + " -c 'DROP DATABASE IF EXISTS " + database_ + "' -c 'CREATE DATABASE " +
                        database_ + "' >/dev/null"),
                  0);
        return {};
    }

    // Runs the script as the README's recipe does: psql reading it on its standard input.
    int PsqlRuns(const std::string& script) {
        return Shell(server_.Psql(database_) + " -v ON_ERROR_STOP=1 < '" + script + "' > '" + Path("psql.out") +
                     "' 2> '" + Path("psql.err") + "'");
    }

    // The output of psql running sql in the test's database (unaligned, tuples only).
    std::string PsqlQuery(const std::string& sql) {
        WriteFile(Path("query.sql"), sql);
        EXPECT_EQ(Shell(server_.Psql(database_) + " -v ON_ERROR_STOP=1 -A -t -f '" + Path("query.sql") + "' > '" +
                        Path("psql.out") + "' 2> '" + Path("psql.err") + "'"),
                  0)
            << ReadFile(Path("psql.err"));
        return ReadFile(Path("psql.out"));
    }

    // The table's rows in COPY's text form, ordered by ID.
    std::string PostgresRowsOf(const std::string& table) {
        return PsqlQuery("COPY (SELECT * FROM \"" + table + "\" ORDER BY \"ID\") TO STDOUT;");
    }

    // Runs the script through the sqlite3 shell into database db; returns its exit status.
    int SqliteRuns(const std::string& db, const std::string& script) {
        return Shell("sqlite3 '" + db + "' < '" + script + "' > '" + Path("sqlite.out") + "' 2> '" +
                     Path("sqlite.err") + "'");
    }

    std::string SqliteQuery(const std::string& db, const std::string& sql) {
        WriteFile(Path("query.sql"), sql);
        EXPECT_EQ(Shell("sqlite3 -list -separator '|' '" + db + "' < '" + Path("query.sql") + "' > '" +
                        Path("sqlite.out") + "' 2> '" + Path("sqlite.err") + "'"),
                  0)
            << ReadFile(Path("sqlite.err"));
        return ReadFile(Path("sqlite.out"));
    }

    // Converts the round-trip table (rt.adt) into a script of the format; checks the warning
    // the run gives.
    std::string RoundTripScript(const std::string& format, const std::string& warning,
                                std::vector<std::string> more = {}) {
        const std::string table = Table(Fields(), Records(), {}, "rt");
        const std::string script = Path("rt." + format + ".sql");
        std::vector<std::string> args = {table, script, "/format=" + format};
        args.insert(args.end(), more.begin(), more.end());
        const RunResult r = RunQuillex(args, dir_);
        EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, warning);
        return script;
    }

    PostgresServer server_;
    std::string database_;
};

// What PostgreSQL holds after the script: the round-trip values, where the script's column
// types take them as they stand. Numeric(20,2) holds no value with more decimals, and the
// Currency column is numeric(19,4): its amounts show four decimals, and no infinity fits it.
std::vector<std::string> ExpectedPostgresLines() {
    auto rows = PostgresRows();
    const size_t num = ColumnIndex("NUM"), cur = ColumnIndex("CUR");
    rows[3][num] = "\\N";
    const char* currency[] = {"1.5000", "0.0000", "\\N", "\\N", "\\N"};
    for (size_t i = 0; i < rows.size(); ++i) rows[i][cur] = currency[i];
    std::vector<std::string> lines;
    for (const auto& row : rows) lines.push_back(Join(row, "\t"));
    return lines;
}

TEST_F(ScriptRoundTrip, PostgresLoadsEveryFieldTypeAndValue) {
    if (const std::string why = NewPostgresDatabase(); !why.empty()) QZ_SKIP_OR_FAIL_IN_CI(why);
    const std::string script = RoundTripScript(
        "postgresql",
        "Warning: 3 values their column cannot hold were written as null; the first in record 5, field NUM.\n");
    ASSERT_EQ(PsqlRuns(script), 0) << ReadFile(Path("psql.err"));

    EXPECT_EQ(PsqlQuery("SELECT string_agg(attname || ' ' || format_type(atttypid, atttypmod), ', ' ORDER BY attnum) "
                        "FROM pg_attribute WHERE attrelid = '\"rt\"'::regclass AND attnum > 0;"),
              "ID integer, LOG boolean, NUM numeric(20,2), NUMI numeric(20,0), DAT date, STR text, CIS text, "
              "MEM text, BIN bytea, IMG bytea, VCH text, CDT date, DBL double precision, INT integer, SHO smallint, "
              "TIM time without time zone, TST timestamp without time zone, RAW bytea, CUR numeric(19,4), "
              "MON numeric(19,4), LLG bigint, ROV bigint, MDT timestamp without time zone, NCH text, NVC text, "
              "NMM text\n");
    const std::string expected = Join(ExpectedPostgresLines(), "\n") + "\n";
    EXPECT_EQ(PostgresRowsOf("rt"), expected);
    // NULL and the empty text are told apart.
    EXPECT_EQ(PsqlQuery("SELECT count(*) FILTER (WHERE \"STR\" = ''), count(*) FILTER (WHERE \"MEM\" IS NULL) "
                        "FROM \"rt\";"),
              "3|2\n");

    // A second load fails on the existing table and adds nothing; with /replace it replaces it.
    EXPECT_NE(PsqlRuns(script), 0);
    EXPECT_NE(ReadFile(Path("psql.err")).find("already exists"), std::string::npos) << ReadFile(Path("psql.err"));
    EXPECT_EQ(PostgresRowsOf("rt"), expected);
    const std::string replacing = RoundTripScript(
        "postgresql",
        "Warning: 3 values their column cannot hold were written as null; the first in record 5, field NUM.\n",
        {"/replace"});
    ASSERT_EQ(PsqlRuns(replacing), 0) << ReadFile(Path("psql.err"));
    EXPECT_EQ(PostgresRowsOf("rt"), expected);
}

// 8-bit text of several code pages arrives as the same letters; the scripts of several tables
// run one after the other in one stream.
TEST_F(ScriptRoundTrip, PostgresCodePagesInOneStream) {
    if (const std::string why = NewPostgresDatabase(); !why.empty()) QZ_SKIP_OR_FAIL_IN_CI(why);
    std::string stream;
    std::vector<std::string> selects, expected;
    for (const CodePageCase& c : CodePageCases()) {
        const std::string name = "cp" + std::to_string(c.codePage);
        Table({{"ID", aftInteger}, {"STR", aftString, 20}, {"MEM", aftMemo}},
              {{{Cell::Int(c.codePage), Cell::Text(c.bytes), Cell::Memo(c.bytes + "\t" + c.bytes)}}}, {}, name);
        stream += Convert(Path(name + ".adt"), {"/format=postgresql", "/codepage=" + std::to_string(c.codePage)});
        selects.push_back("SELECT * FROM \"" + name + "\"");
        expected.push_back(std::to_string(c.codePage) + "\t" + c.utf8 + "\t" + c.utf8 + "\\t" + c.utf8);
    }
    WriteFile(Path("stream.sql"), stream);
    ASSERT_EQ(PsqlRuns(Path("stream.sql")), 0) << ReadFile(Path("psql.err"));
    EXPECT_EQ(PsqlQuery("COPY (" + Join(selects, " UNION ALL ") + " ORDER BY 1) TO STDOUT;"),
              Join(expected, "\n") + "\n");
}

// A value as SQLite holds it: its storage class and an SQL expression it is equal to (IS).
SqliteValue Null() { return {"null", "NULL"}; }
SqliteValue Blob(const std::string& hex) { return {"blob", "X'" + hex + "'"}; }

// What SQLite holds after the script, ordered by ID. Numbers of the NUMERIC columns are read
// as SQLite reads them (an integer or a real); NaN, which SQLite cannot hold, is written as Null.
std::vector<std::vector<SqliteValue>> ExpectedSqliteRows() {
    const SqliteValue n = Null(), e = Text(""), raw = Blob("202020202020");
    return {
        {Integer("1"), Integer("1"), Real("123.45"), Integer("12345678901234"), Text("2023-12-31"),
         Text("Grüße € \\ Ende"), Text("Ciudad"), Text("line1\r\nline2\ttab \\N end"), Blob("0001FF5C090D0A"),
         Blob("47494638396100"), Text("varchar \"quoted\", comma"), Text("2024-02-29"), Real("0.30000000000000004"),
         Integer("-5"), Integer("-1"), Text("13:05:09"), Text("2023-12-31 13:05:09.123"), Blob("000120022000"),
         Real("1.5"), Real("1.2345"), Integer("-9007199254740993"), Integer("5"), Text("1850-06-15 14:30:00"),
         Text("Ωmega Жук"), Text("שלום"), Text("ไทย Ελλάδα Žluťoučký 😀\t\\")},
        {Integer("2"), Integer("0"), Real("-0.01"), Integer("-9223372036854775807"), Text("0001-01-01"), e,
         Text("\\N"), Text("\\"), Blob("00"), n, Text("\t"), Text("1899-12-30"), Real("1.7976931348623157e+308"),
         Integer("2147483647"), Integer("32767"), Text("23:59:59.999"), Text("9999-12-31 23:59:59.999"),
         Blob("FFFFFFFFFFFF"), Integer("0"), Real("-922337203685477.5807"), Integer("9223372036854775807"),
         Integer("-1"), Text("0001-01-01 00:00:00"), e, Text("a\tb"), Text("x\uFFFDy")},
        {Integer("3"), n, n, n, n, e, e, n, n, n, n, n, n, n, n, n, n, raw, n, n, n, n, n, e, e, n},
        {Integer("4"), n, Real("1.2345678901234567"), n, Text("1850-06-15"), Text("lead"), e, Text(" both \r"), n, n,
         n, n, Real("5e-324"), n, n, Text("00:00:00"), Text("1899-12-30 00:00:00"), raw, Real("-9e999"), n, n, n,
         Text("1899-12-30 12:00:00"), e, e, n},
        {Integer("5"), n, n, n, n, e, e, n, n, n, n, n, n, n, n, n, n, raw, Real("9e999"), n, n, n, n, e, e,
         Text("1e-300 €")},
    };
}

TEST_F(ScriptRoundTrip, SqliteLoadsEveryFieldTypeAndValue) {
    if (Shell("command -v sqlite3 >/dev/null 2>&1") != 0) QZ_SKIP_OR_FAIL_IN_CI("sqlite3 is not installed");
    const std::string script = RoundTripScript(
        "sqlite", "Warning: 1 value its column cannot hold was written as null; the first in record 6, field DBL.\n");
    const std::string db = Path("t.db");
    ASSERT_EQ(SqliteRuns(db, script), 0) << ReadFile(Path("sqlite.err"));

    EXPECT_EQ(SqliteQuery(db, "SELECT group_concat(name || ' ' || type, ', ') FROM pragma_table_info('rt');\n"),
              "ID INTEGER, LOG INTEGER, NUM NUMERIC, NUMI NUMERIC, DAT TEXT, STR TEXT, CIS TEXT, MEM TEXT, "
              "BIN BLOB, IMG BLOB, VCH TEXT, CDT TEXT, DBL REAL, INT INTEGER, SHO INTEGER, TIM TEXT, TST TEXT, "
              "RAW BLOB, CUR NUMERIC, MON NUMERIC, LLG INTEGER, ROV INTEGER, MDT TEXT, NCH TEXT, NVC TEXT, "
              "NMM TEXT\n");
    std::vector<std::string> names;
    for (const Column& c : Columns()) names.push_back("\"" + c.field.name + "\"");
    ExpectSqliteRows(names, "rt", ExpectedSqliteRows(), [&](const std::string& sql) { return SqliteQuery(db, sql); });
    const std::string ids = "SELECT group_concat(\"ID\", ',') FROM (SELECT \"ID\" FROM rt ORDER BY \"ID\");\n";
    EXPECT_EQ(SqliteQuery(db, ids), "1,2,3,4,5\n");

    // A second load fails on the existing table and adds nothing; with /replace it replaces it.
    EXPECT_NE(SqliteRuns(db, script), 0);
    EXPECT_NE(ReadFile(Path("sqlite.err")).find("already exists"), std::string::npos) << ReadFile(Path("sqlite.err"));
    EXPECT_EQ(SqliteQuery(db, ids), "1,2,3,4,5\n");
    const std::string replacing = RoundTripScript(
        "sqlite", "Warning: 1 value its column cannot hold was written as null; the first in record 6, field DBL.\n",
        {"/replace"});
    ASSERT_EQ(SqliteRuns(db, replacing), 0) << ReadFile(Path("sqlite.err"));
    EXPECT_EQ(SqliteQuery(db, ids), "1,2,3,4,5\n");
}

// Rows beyond one INSERT statement, filtered, with every record's text reaching SQLite whole.
TEST_F(ScriptRoundTrip, SqliteManyRowsInSeveralStatements) {
    if (Shell("command -v sqlite3 >/dev/null 2>&1") != 0) QZ_SKIP_OR_FAIL_IN_CI("sqlite3 is not installed");
    std::vector<RecordSpec> records;
    for (int i = 1; i <= 1234; ++i) records.push_back({{Cell::Int(i), Cell::Text("it's " + std::to_string(i))}});
    Table({{"ID", aftInteger}, {"S", aftString, 12}}, records, {}, "many");
    const std::string script = Path("many.sql");
    const RunResult r = RunQuillex({Path("many.adt"), script, "/format=sqlite", "/filter=ID<>7"}, dir_);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const std::string db = Path("many.db");
    ASSERT_EQ(SqliteRuns(db, script), 0) << ReadFile(Path("sqlite.err"));
    EXPECT_EQ(SqliteQuery(db, "SELECT count(*), sum(\"ID\"), sum(\"S\" = 'it''s ' || \"ID\") FROM many;\n"),
              "1233|761988|1233\n");
}

// A run that ends with an error at a record ends its script with ROLLBACK: the rows before the
// record are there, and loading the script leaves no table.
TEST_F(ScriptRoundTrip, FailedRunLoadsNothing) {
    const bool haveSqlite = Shell("command -v sqlite3 >/dev/null 2>&1") == 0;
    if (!haveSqlite) QZ_SKIP_OR_FAIL_IN_CI("sqlite3 is not installed");
    if (const std::string why = NewPostgresDatabase(); !why.empty()) QZ_SKIP_OR_FAIL_IN_CI(why);
    // Under /strict the Numeric text that is no number ends the run at record 3.
    Table({{"ID", aftInteger}, {"NUM", aftNumeric, 8, 2}},
          {{{Cell::Int(1), Cell::Text("1.5")}}, {{Cell::Int(2), Cell::Text("2")}}, {{Cell::Int(3), Cell::Text("x")}},
           {{Cell::Int(4), Cell::Text("4")}}},
          {}, "failing");
    const RunResult pg = RunQuillex({"failing.adt", "pg.sql", "/format=postgresql", "/strict"}, dir_);
    EXPECT_EQ(pg.exitStatus, 1);
    EXPECT_EQ(pg.out, "1 value its column cannot hold was written as null; the first in record 3, field NUM.\n");
    const std::string pgScript = ReadFile(Path("pg.sql"));
    EXPECT_NE(pgScript.find("FROM stdin;\n1\t1.5\n2\t2\n\\.\nROLLBACK;\n"), std::string::npos) << pgScript;
    EXPECT_EQ(pgScript.find("COMMIT"), std::string::npos);
    ASSERT_EQ(PsqlRuns(Path("pg.sql")), 0) << ReadFile(Path("psql.err"));
    EXPECT_EQ(PsqlQuery("SELECT to_regclass('\"failing\"') IS NULL;"), "t\n");

    const RunResult lite = RunQuillex({"failing.adt", "lite.sql", "/format=sqlite", "/strict"}, dir_);
    EXPECT_EQ(lite.exitStatus, 1);
    const std::string liteScript = ReadFile(Path("lite.sql"));
    EXPECT_NE(liteScript.find("VALUES\n(1,1.5),\n(2,2);\nROLLBACK;\n"), std::string::npos) << liteScript;
    const std::string db = Path("f.db");
    ASSERT_EQ(SqliteRuns(db, Path("lite.sql")), 0) << ReadFile(Path("sqlite.err"));
    EXPECT_EQ(SqliteQuery(db, "SELECT count(*) FROM sqlite_master;\n"), "0\n");
}

// Table names as the databases take them: a file name in the code page arrives in UTF-8, a name
// of the system's catalog is a table of its own, a name cut to 63 bytes loads; what a database
// cannot take ends the run before the script starts, with /strict and without; under /strict a
// field name the script would change ends it before the target exists.
TEST_F(ScriptRoundTrip, TableNamesAndLimits) {
    const bool haveSqlite = Shell("command -v sqlite3 >/dev/null 2>&1") == 0;
    if (!haveSqlite) QZ_SKIP_OR_FAIL_IN_CI("sqlite3 is not installed");
    if (const std::string why = NewPostgresDatabase(); !why.empty()) QZ_SKIP_OR_FAIL_IN_CI(why);
    const std::vector<tablebuilder::FieldSpec> fields = {{"ID", aftInteger}};
    const std::vector<tablebuilder::RecordSpec> one = {{{Cell::Int(7)}}};
    Table(fields, one, {}, "B\xe4nde");
    Table(fields, one, {}, "pg_class");
    const std::string long70(70, 'L');
    Table(fields, one, {}, long70);
    const std::string db = Path("n.db");
    for (const std::string& source : {std::string("B\xe4nde"), std::string("pg_class"), long70}) {
        SCOPED_TRACE(source);
        ASSERT_EQ(RunQuillex({source + ".adt", "pg.sql", "/format=postgresql"}, dir_).exitStatus, 0);
        ASSERT_EQ(PsqlRuns(Path("pg.sql")), 0) << ReadFile(Path("psql.err"));
        ASSERT_EQ(RunQuillex({source + ".adt", "lite.sql", "/format=sqlite"}, dir_).exitStatus, 0);
        ASSERT_EQ(SqliteRuns(db, Path("lite.sql")), 0) << ReadFile(Path("sqlite.err"));
    }
    EXPECT_EQ(PsqlQuery("SELECT string_agg(tablename || '=' || length(tablename), ',' ORDER BY tablename) FROM "
                        "pg_tables WHERE schemaname = 'public';"),
              "B\xc3\xa4nde=5," + std::string(63, 'L') + "=63,pg_class=8\n");
    EXPECT_EQ(PsqlQuery("SELECT count(*) FROM public.pg_class;"), "1\n");
    EXPECT_EQ(SqliteQuery(db, "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master ORDER BY name);\n"),
              "B\xc3\xa4nde," + long70 + ",pg_class\n");

    // Eleven fields of one 63-byte name: the repeats with suffixes of one digit and of two keep
    // within 63 bytes and apart, and both databases take every column.
    const std::string name63(63, 'c');
    std::vector<tablebuilder::FieldSpec> same;
    tablebuilder::RecordSpec values;
    for (int i = 0; i < 11; ++i) {
        same.push_back({name63, aftInteger});
        values.values.push_back(Cell::Int(i));
    }
    Table(same, {values}, {}, "same");
    ASSERT_EQ(RunQuillex({"same.adt", "pg.sql", "/format=postgresql"}, dir_).exitStatus, 0);
    ASSERT_EQ(PsqlRuns(Path("pg.sql")), 0) << ReadFile(Path("psql.err"));
    EXPECT_EQ(PsqlQuery("SELECT count(DISTINCT column_name) || ' ' || max(octet_length(column_name)) FROM "
                        "information_schema.columns WHERE table_schema = 'public' AND table_name = 'same';"),
              "11 63\n");
    ASSERT_EQ(RunQuillex({"same.adt", "lite.sql", "/format=sqlite"}, dir_).exitStatus, 0);
    ASSERT_EQ(SqliteRuns(db, Path("lite.sql")), 0) << ReadFile(Path("sqlite.err"));
    EXPECT_EQ(SqliteQuery(db, "SELECT count(*) FROM pragma_table_info('same');\n"), "11\n");

    // Too many columns, a name with a CR: refused before the script starts, the target empty.
    std::vector<tablebuilder::FieldSpec> wide;
    for (int i = 0; i < 2001; ++i) wide.push_back({"c" + std::to_string(i), aftShortInt});
    Table(wide, {}, {}, "wide");
    Table({{"A\rB", aftInteger}}, one, {}, "cr");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"wide.adt", "x.sql", "/format=postgresql"}, "The table has 2001 columns, more than PostgreSQL takes (1600).\n"},
        {{"wide.adt", "x.sql", "/format=sqlite", "/strict"}, "The table has 2001 columns, more than SQLite takes (2000).\n"},
        {{"cr.adt", "x.sql", "/format=sqlite"},
         "The name \"A\rB\" holds a carriage return, which the sqlite3 shell does not keep.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const RunResult r = RunQuillex(c.args, dir_);
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.out, c.message);
        EXPECT_EQ(ReadFile(Path("x.sql")), "");
    }
    // A name the script must change: a warning, or under /strict an error before the target.
    Table({{"A", aftInteger}, {"A", aftInteger}}, {{{Cell::Int(1), Cell::Int(2)}}}, {}, "twice");
    const RunResult strict = RunQuillex({"twice.adt", "strict.sql", "/format=sqlite", "/strict"}, dir_);
    EXPECT_EQ(strict.exitStatus, 1);
    EXPECT_NE(strict.out.find("\"A_2\""), std::string::npos) << strict.out;
    EXPECT_FALSE(std::filesystem::exists(Path("strict.sql")));
}

// A run that ends with an error at the first record has written no row: its script ends with
// ROLLBACK right after CREATE TABLE, with no statement left to close, whichever loop read the
// records (a table long enough for the threaded one).
TEST_F(ScriptRoundTrip, FailedAtTheFirstRecordLeavesNoEmptyStatement) {
    std::vector<RecordSpec> records;
    for (int i = 1; i <= 5000; ++i) records.push_back({{Cell::Int(i), Cell::Text(i == 1 ? "x" : "2")}});
    Table({{"ID", aftInteger}, {"NUM", aftNumeric, 8, 2}}, records, {}, "first");
    const std::string expected =
        ".bail on\nBEGIN;\nCREATE TABLE \"first\" (\n    \"ID\" INTEGER,\n    \"NUM\" NUMERIC\n);\nROLLBACK;\n";
    for (const char* threads : {"/threads=1", "/threads=2"}) {
        SCOPED_TRACE(threads);
        const RunResult r = RunQuillex({"first.adt", "lite.sql", "/format=sqlite", "/strict", threads}, dir_);
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.out, "1 value its column cannot hold was written as null; the first in record 1, field NUM.\n");
        EXPECT_EQ(ReadFile(Path("lite.sql")), expected);
    }
    if (Shell("command -v sqlite3 >/dev/null 2>&1") != 0) QZ_SKIP_OR_FAIL_IN_CI("sqlite3 is not installed");
    const std::string db = Path("first.db");
    ASSERT_EQ(SqliteRuns(db, Path("lite.sql")), 0) << ReadFile(Path("sqlite.err"));
    EXPECT_EQ(SqliteQuery(db, "SELECT count(*) FROM sqlite_master;\n"), "0\n");
}

// A Currency field holds a double: PostgreSQL's numeric(19,4) column receives each amount as it
// rounds the amount's exact decimal itself (the text that JSON lines give), and only amounts
// beyond the column are Null, with the warning.
TEST_F(ScriptRoundTrip, PostgresHoldsCurrencyRoundedAsItsColumnRoundsIt) {
    if (const std::string why = NewPostgresDatabase(); !why.empty()) QZ_SKIP_OR_FAIL_IN_CI(why);
    const double amounts[] = {134.85000000000002, 0.1,   0.00005, -0.00005, 2.00005,          12.34565, -9.99995,
                              -0.00001,           -0.0, 1.5,     5e-324,   999999999999999.9, 999999999999999.99};
    std::vector<RecordSpec> records;
    int id = 0;
    for (const double amount : amounts) records.push_back({{Cell::Int(++id), Cell::Double(amount)}});
    Table({{"ID", aftInteger}, {"CUR", aftCurrency}}, records, {}, "amounts");
    const RunResult pg = RunQuillex({"amounts.adt", "pg.sql", "/format=postgresql"}, dir_);
    EXPECT_EQ(pg.exitStatus, 0);
    EXPECT_EQ(pg.err, "Warning: 1 value its column cannot hold was written as null; the first in record 13, field CUR.\n");
    ASSERT_EQ(PsqlRuns(Path("pg.sql")), 0) << ReadFile(Path("psql.err"));
    EXPECT_EQ(PostgresRowsOf("amounts"),
              "1\t134.8500\n2\t0.1000\n3\t0.0001\n4\t-0.0001\n5\t2.0001\n6\t12.3457\n7\t-10.0000\n8\t0.0000\n"
              "9\t0.0000\n10\t1.5000\n11\t0.0000\n12\t999999999999999.9000\n13\t\\N\n");
    // The exact decimals as PostgreSQL's numeric(19,4) takes them give the same values.
    const RunResult json = RunQuillex({"amounts.adt", "-", "/format=jsonl", "/fields=CUR"}, dir_);
    ASSERT_EQ(json.exitStatus, 0);
    std::istringstream lines(json.out);
    std::string line, casts;
    for (int k = 1; std::getline(lines, line) && k < 13; ++k) {
        const std::string exact = line.substr(7, line.size() - 8);  // {"CUR":...}
        casts += (casts.empty() ? "SELECT " : " UNION ALL SELECT ") + std::to_string(k) + ", '" + exact +
                 "'::numeric(19,4) = \"CUR\" FROM amounts WHERE \"ID\" = " + std::to_string(k);
    }
    EXPECT_EQ(PsqlQuery(casts + " ORDER BY 1;"),
              "1|t\n2|t\n3|t\n4|t\n5|t\n6|t\n7|t\n8|t\n9|t\n10|t\n11|t\n12|t\n");
}

}  // namespace
}  // namespace qz::test
