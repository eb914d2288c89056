// The keys a run declares, end to end: the real quillex converts a data dictionary's tables
// (the dictionary as the source) and a free table with its index file (/keys), and the scripts
// are loaded into the private PostgreSQL server and the sqlite3 shell, whose catalogs are then
// read back. Rows that break a key stop the load with nothing committed; /nokeys gives rows only;
// a table without /keys gives the script it always gave, index file or not.
//
// Skipped, saying why, when no PostgreSQL server answers or sqlite3 is missing; failed instead
// under continuous integration (CI=true, NeedProgram.h).
#include <gtest/gtest.h>

#include <filesystem>

#include "DictionaryBuilder.h"
#include "IndexBuilder.h"
#include "NeedProgram.h"
#include "RoundTripSupport.h"
#include "RunProgram.h"
#include "TableBuilder.h"

namespace qz::test {
namespace {

using namespace roundtrip;
using tablebuilder::Cell;

class KeysRun : public ::testing::Test {
protected:
    void SetUp() override { dir_ = MakeTempFolder(); }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    // The shop database: the dictionary (DictionaryBuilder.h's ShopObjects) and its two tables,
    // orders' customers as given; a table of the folder that the dictionary does not list.
    void MakeShop(const std::string& secondCustomer = "bolt") {
        tablebuilder::BuildDictionary(tablebuilder::ShopObjects()).Save(Path("shop.add"));
        tablebuilder::WriteTable(Path("buyers.adt"), {{"BuyerCode", aftString, 10}, {"Label", aftString, 30}},
                                 {{{Cell::Text("acme"), Cell::Text("Acme Ltd")}},
                                  {{Cell::Text("bolt"), Cell::Text("Bolts & Nuts")}}});
        tablebuilder::WriteTable(
            Path("orders.adt"),
            {{"OrderNo", aftInteger}, {"Customer", aftString, 10}, {"Placed", aftDate}, {"Quantity", aftInteger}},
            {{{Cell::Int(1), Cell::Text("acme"), Cell::Date(2024, 3, 1), Cell::Int(5)}},
             {{Cell::Int(2), Cell::Text(secondCustomer), Cell::Date(2024, 3, 15), Cell::Int(3)}}});
        tablebuilder::WriteTable(Path("stray.adt"), {{"X", aftInteger}}, {{{Cell::Int(1)}}});
    }

    // A free table with an index file: an AutoInc key, a CIString code under UPPER, a compound
    // descending key, and a tag with a FOR condition (which no script can declare).
    void MakeFreeTable() {
        tablebuilder::WriteTable(Path("parts.adt"),
                                 {{"ID", aftAutoInc}, {"CODE", aftCIString, 8}, {"NAME", aftString, 20}, {"ADDED", aftDate}},
                                 {{{Cell::Int(1), Cell::Text("AB-1"), Cell::Text("bolt"), Cell::Date(2024, 1, 2)}},
                                  {{Cell::Int(7), Cell::Text("cd-2"), Cell::Text("nut"), Cell::Date(2024, 1, 3)}}});
        tablebuilder::BuildIndex({{"PARTID", "F1", 8, /*unique=*/true},
                                  {"BYCODE", "UPPER(F2)", 8, /*unique=*/true},
                                  {"NAMEDAY", "F3;F4", 28, false, /*descending=*/true},
                                  {"RECENT", "F4", 8, false, false, "F4 > '2024-01-01'"}})
            .Save(Path("parts.adi"));
    }

    RunResult Run(std::vector<std::string> args) { return RunQuillex(args, dir_); }

    // Runs a script (a file of the folder) through psql, or SQL given; the exit status, with the
    // output in out_ and the errors in err_.
    int Psql(const std::string& db, const std::string& sql, bool file = false) {
        if (!file) WriteFile(Path("in.sql"), sql);
        const std::string input = file ? Path(sql) : Path("in.sql");
        const int status = Shell(server_.Psql(db) + " -v ON_ERROR_STOP=1 -A -t < '" + input + "' > '" + Path("out") +
                                 "' 2> '" + Path("err") + "'");
        out_ = ReadFile(Path("out"));
        err_ = ReadFile(Path("err"));
        return status;
    }
    int Sqlite(const std::string& sql, bool file = false) {
        if (!file) WriteFile(Path("in.sql"), sql);
        const std::string input = file ? Path(sql) : Path("in.sql");
        const int status = Shell("sqlite3 '" + Path("db.sqlite") + "' < '" + input + "' > '" + Path("out") + "' 2> '" +
                                 Path("err") + "'");
        out_ = ReadFile(Path("out"));
        err_ = ReadFile(Path("err"));
        return status;
    }
    // A script written to standard output, kept as a file of the folder.
    void Keep(const RunResult& r, const std::string& name) { WriteFile(Path(name), r.out); }

    PostgresServer server_;
    std::string dir_;
    std::string out_;
    std::string err_;
};

TEST_F(KeysRun, DictionaryIntoPostgresDeclaresKeysRelationsDefaultsAndComments) {
    std::string why;
    if (!server_.Answers(why)) QZ_SKIP_OR_FAIL_IN_CI(why);
    MakeShop();
    const RunResult r = Run({"shop.add", "-", "/format=postgresql"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // The table of the folder that the dictionary does not list is named, and not converted.
    EXPECT_NE(r.err.find("does not list the table \"stray.adt\""), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("stray"), std::string::npos);
    Keep(r, "shop.sql");
    ScratchDatabase scratch(server_, "quillex_keysrun");
    ASSERT_TRUE(scratch.Made());
    const std::string db = scratch.Name();
    ASSERT_EQ(Psql(db, "shop.sql", true), 0) << err_;
    ASSERT_EQ(Psql(db, "SELECT conrelid::regclass, conname, pg_get_constraintdef(oid) FROM pg_constraint "
                       "WHERE connamespace = 'public'::regnamespace ORDER BY 1, 2;"),
              0)
        << err_;
    EXPECT_EQ(out_,
              "buyers|BUYERCODE|PRIMARY KEY (\"BuyerCode\")\n"
              "orders|ORDNUM|PRIMARY KEY (\"OrderNo\")\n"
              "orders|orders_buyers|FOREIGN KEY (\"Customer\") REFERENCES buyers(\"BuyerCode\") ON UPDATE CASCADE "
              "ON DELETE RESTRICT\n");
    ASSERT_EQ(Psql(db, "SELECT indexname FROM pg_indexes WHERE schemaname = 'public' ORDER BY 1;"), 0) << err_;
    EXPECT_EQ(out_, "BUYERCODE\nBYBUYER\nORDNUM\n");
    ASSERT_EQ(Psql(db, "SELECT column_default FROM information_schema.columns WHERE table_name = 'orders' "
                       "AND column_name = 'Quantity';"),
              0);
    EXPECT_EQ(out_, "1\n");
    ASSERT_EQ(Psql(db, "SELECT obj_description('public.orders'::regclass, 'pg_class');"), 0);
    EXPECT_EQ(out_, "Sales orders of the buyers\n");
    // The rows are there; a child without its parent and a second key under the primary key are refused.
    ASSERT_EQ(Psql(db, "SELECT count(*) FROM orders JOIN buyers ON \"Customer\" = \"BuyerCode\";"), 0);
    EXPECT_EQ(out_, "2\n");
    EXPECT_NE(Psql(db, "INSERT INTO orders VALUES (3, 'nobody', NULL, 1);"), 0);
    EXPECT_NE(err_.find("orders_buyers"), std::string::npos) << err_;
    EXPECT_NE(Psql(db, "INSERT INTO buyers VALUES ('acme', 'again');"), 0);
    // The default applies to an insert that leaves the column out.
    ASSERT_EQ(Psql(db, "INSERT INTO orders (\"OrderNo\", \"Customer\") VALUES (4, 'acme') RETURNING \"Quantity\";"), 0)
        << err_;
    EXPECT_EQ(out_, "1\n");
}

TEST_F(KeysRun, RowsThatBreakAKeyStopTheLoadWithNothingCommitted) {
    std::string why;
    if (!server_.Answers(why)) QZ_SKIP_OR_FAIL_IN_CI(why);
    if (Shell("command -v sqlite3 >/dev/null 2>&1") != 0) QZ_SKIP_OR_FAIL_IN_CI("sqlite3 is not installed");
    MakeShop("nobody");  // an order whose buyer is not there
    const RunResult pg = Run({"shop.add", "-", "/format=postgresql"});
    ASSERT_EQ(pg.exitStatus, 0) << pg.err;
    Keep(pg, "pg.sql");
    ScratchDatabase scratch(server_, "quillex_keysrun_orphan");
    ASSERT_TRUE(scratch.Made());
    EXPECT_NE(Psql(scratch.Name(), "pg.sql", true), 0);
    EXPECT_NE(err_.find("orders_buyers"), std::string::npos) << err_;
    ASSERT_EQ(Psql(scratch.Name(), "SELECT count(*) FROM pg_tables WHERE schemaname = 'public';"), 0);
    EXPECT_EQ(out_, "0\n");

    const RunResult lite = Run({"shop.add", "-", "/format=sqlite"});
    ASSERT_EQ(lite.exitStatus, 0) << lite.err;
    Keep(lite, "lite.sql");
    EXPECT_NE(Sqlite("lite.sql", true), 0);
    ASSERT_EQ(Sqlite("SELECT count(*) FROM sqlite_schema;"), 0) << err_;
    EXPECT_EQ(out_, "0\n");
}

TEST_F(KeysRun, DictionaryIntoSqliteDeclaresKeysInItsTables) {
    if (Shell("command -v sqlite3 >/dev/null 2>&1") != 0) QZ_SKIP_OR_FAIL_IN_CI("sqlite3 is not installed");
    MakeShop();
    const RunResult r = Run({"shop.add", "-", "/format=sqlite"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    Keep(r, "shop.sql");
    ASSERT_EQ(Sqlite("shop.sql", true), 0) << err_;
    ASSERT_EQ(Sqlite("SELECT \"table\", \"from\", \"to\", on_update, on_delete FROM pragma_foreign_key_list('orders');\n"
                     "SELECT name, pk FROM pragma_table_info('buyers') WHERE pk > 0;\n"
                     "SELECT name, pk FROM pragma_table_info('orders') WHERE pk > 0;\n"
                     "SELECT name, \"unique\" FROM pragma_index_list('orders') ORDER BY name;\n"
                     "SELECT dflt_value FROM pragma_table_info('orders') WHERE name = 'Quantity';\n"
                     "PRAGMA foreign_key_check;\n"),
              0)
        << err_;
    EXPECT_EQ(out_,
              "buyers|Customer|BuyerCode|CASCADE|RESTRICT\n"
              "BuyerCode|1\n"
              "OrderNo|1\n"  // an INTEGER primary key: the rowid, without an index of its own
              "BYBUYER|0\n"
              "1\n");
    EXPECT_NE(Sqlite("PRAGMA foreign_keys=ON; INSERT INTO orders VALUES (9, 'nobody', NULL, 1);"), 0);
}

TEST_F(KeysRun, RowsOnlyAndTextGiveTheTablesWithoutKeys) {
    MakeShop();
    const RunResult rows = Run({"shop.add", "-", "/format=postgresql", "/nokeys"});
    ASSERT_EQ(rows.exitStatus, 0) << rows.err;
    for (const char* absent : {"PRIMARY KEY", "FOREIGN KEY", "CREATE INDEX", "DEFAULT", "COMMENT ON"}) {
        EXPECT_EQ(rows.out.find(absent), std::string::npos) << absent;
    }
    EXPECT_NE(rows.out.find("CREATE TABLE \"public\".\"orders\""), std::string::npos);
    // Text: one file per listed table, named as the dictionary names it.
    const RunResult text = Run({"shop.add", "out", "/h"});
    ASSERT_EQ(text.exitStatus, 0) << text.err;
    EXPECT_EQ(ReadFile(Path("out/buyers.txt")), "BuyerCode\tLabel\r\nacme\tAcme Ltd\r\nbolt\tBolts & Nuts\r\n");
    EXPECT_TRUE(std::filesystem::exists(Path("out/orders.txt")));
    EXPECT_FALSE(std::filesystem::exists(Path("out/stray.txt")));
    // Keys do not apply to text.
    EXPECT_EQ(Run({"shop.add", "out2", "/keys"}).exitStatus, 1);
}

TEST_F(KeysRun, JsonLinesAndParquetWriteAFilePerListedTable) {
    MakeShop();
    const RunResult json = Run({"shop.add", "json", "/format=jsonl"});
    ASSERT_EQ(json.exitStatus, 0) << json.err;
    EXPECT_EQ(ReadFile(Path("json/buyers.jsonl")),
              "{\"BuyerCode\":\"acme\",\"Label\":\"Acme Ltd\"}\n{\"BuyerCode\":\"bolt\",\"Label\":\"Bolts & Nuts\"}\n");
    const RunResult parquet = Run({"shop.add", "pq", "/format=parquet"});
    ASSERT_EQ(parquet.exitStatus, 0) << parquet.err;
    for (const char* file : {"pq/buyers.parquet", "pq/orders.parquet"}) {
        const std::string bytes = ReadFile(Path(file));
        ASSERT_GT(bytes.size(), 8u) << file;
        EXPECT_EQ(bytes.substr(0, 4), "PAR1") << file;
        EXPECT_EQ(bytes.substr(bytes.size() - 4), "PAR1") << file;
    }
    EXPECT_FALSE(std::filesystem::exists(Path("pq/stray.parquet")));
}

TEST_F(KeysRun, AListedTableWhoseFileIsMissingFailsAlone) {
    MakeShop();
    std::filesystem::remove(Path("buyers.adt"));
    const RunResult r = Run({"shop.add", "out", "/h"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.err.find("buyers: failed: the table file"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("orders: 2 written"), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::exists(Path("out/orders.txt")));
}

TEST_F(KeysRun, FreeTableWithKeysIntoPostgres) {
    std::string why;
    if (!server_.Answers(why)) QZ_SKIP_OR_FAIL_IN_CI(why);
    MakeFreeTable();
    const RunResult r = Run({"parts.adt", "parts.sql", "/format=postgresql", "/keys"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // The tag with a FOR condition is named as left out.
    EXPECT_NE(r.err.find("RECENT"), std::string::npos) << r.err;
    ScratchDatabase scratch(server_, "quillex_keysrun_free");
    ASSERT_TRUE(scratch.Made());
    const std::string db = scratch.Name();
    ASSERT_EQ(Psql(db, "parts.sql", true), 0) << err_;
    ASSERT_EQ(Psql(db, "SELECT indexdef FROM pg_indexes WHERE tablename = 'parts' ORDER BY indexname;"), 0) << err_;
    EXPECT_EQ(out_,
              "CREATE UNIQUE INDEX \"BYCODE\" ON public.parts USING btree (upper((\"CODE\")::text))\n"
              "CREATE INDEX \"NAMEDAY\" ON public.parts USING btree (\"NAME\" DESC, \"ADDED\" DESC)\n"
              "CREATE UNIQUE INDEX \"PARTID\" ON public.parts USING btree (\"ID\")\n");
    // The next number goes past the loaded ones; the CIString code is found in another letter case.
    ASSERT_EQ(Psql(db, "INSERT INTO parts (\"CODE\") VALUES ('ef-3') RETURNING \"ID\";\n"
                       "SELECT \"NAME\" FROM parts WHERE \"CODE\" = 'ab-1';\n"
                       "SELECT udt_name FROM information_schema.columns WHERE table_name = 'parts' AND column_name = 'CODE';"),
              0)
        << err_;
    EXPECT_EQ(out_, "8\nbolt\ncitext\n");
    EXPECT_NE(Psql(db, "INSERT INTO parts (\"CODE\") VALUES ('AB-1');"), 0);  // unique under UPPER
}

TEST_F(KeysRun, FreeTableWithKeysIntoSqlite) {
    if (Shell("command -v sqlite3 >/dev/null 2>&1") != 0) QZ_SKIP_OR_FAIL_IN_CI("sqlite3 is not installed");
    MakeFreeTable();
    const RunResult r = Run({"parts.adt", "parts.sql", "/format=sqlite", "/keys"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    ASSERT_EQ(Sqlite("parts.sql", true), 0) << err_;
    ASSERT_EQ(Sqlite("SELECT \"NAME\" FROM parts WHERE \"CODE\" = 'AB-1' AND \"CODE\" = 'ab-1';\n"
                     "SELECT name, \"unique\" FROM pragma_index_list('parts') ORDER BY name;\n"
                     "SELECT name, desc FROM pragma_index_xinfo('NAMEDAY') WHERE key = 1;\n"),
              0)
        << err_;
    EXPECT_EQ(out_, "bolt\nBYCODE|1\nNAMEDAY|0\nPARTID|1\nNAME|1\nADDED|1\n");
    EXPECT_NE(Sqlite("INSERT INTO parts (\"ID\", \"CODE\") VALUES (9, 'Ab-1');"), 0);
}

TEST_F(KeysRun, InfoOnADictionaryAndATablesIndexTags) {
    MakeShop();
    const RunResult info = Run({"shop.add", "-", "/info"});
    ASSERT_EQ(info.exitStatus, 0) << info.err;
    EXPECT_EQ(info.out,
              "Property\tValue\nDictionary file\tshop.add\nTables\t2\nKeys\t3\nRelations\t1\n"
              "\nTable\tPath\tFields\tPrimary key\tComment\n"
              "buyers\tbuyers.adt\t2\tBUYERCODE\t\n"
              "orders\torders.adt\t4\tORDNUM\tSales orders of the buyers\n"
              "\nKey\tTable\tExpression\tUnique\tDescending\tIndex file\n"
              "BUYERCODE\tbuyers\tBuyerCode\tyes\tno\tbuyers.adi\n"
              "ORDNUM\torders\tOrderNo\tyes\tno\torders.adi\n"
              "BYBUYER\torders\tCustomer\tno\tno\torders.adi\n"
              "\nRelation\tParent\tParent key\tChild\tChild key\tOn update\tOn delete\n"
              "orders_buyers\tbuyers\tBUYERCODE\torders\tBYBUYER\tcascade\trestrict\n"
              "\nLeft out\n");
    MakeFreeTable();
    const RunResult tags = Run({"parts.adt", "-", "/info", "/keys"});
    ASSERT_EQ(tags.exitStatus, 0) << tags.err;
    const std::string tail = tags.out.substr(tags.out.find("\n\nIndex tag"));
    EXPECT_EQ(tail,
              "\n\nIndex tag\tExpression\tUnique\tDescending\tCondition\n"
              "BYCODE\tUPPER(F2)\tyes\tno\t\n"
              "NAMEDAY\tF3;F4\tno\tyes\t\n"
              "PARTID\tF1\tyes\tno\t\n"
              "RECENT\tF4\tno\tno\tF4 > '2024-01-01'\n");
    // Without /keys, /info is what it always was.
    EXPECT_EQ(Run({"parts.adt", "-", "/info"}).out, tags.out.substr(0, tags.out.find("\n\nIndex tag") + 1));
}

// /alltables on a folder that holds a dictionary converts as it always did, saying once that the
// dictionary as the source would carry the keys; /strict does not make that an error.
TEST_F(KeysRun, AllTablesOnADictionarysFolderSuggestsTheDictionary) {
    MakeShop();
    for (const char* strict : {"/summary", "/strict"}) {
        const RunResult r = Run({".", "-", "/alltables", "/format=sqlite", strict});
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_NE(r.err.find("Warning: the folder holds the data dictionary \"shop.add\""), std::string::npos) << r.err;
        EXPECT_NE(r.out.find("CREATE TABLE \"stray\""), std::string::npos);
    }
}

// Without /keys a table's script is the one it always was, whether an index file lies beside
// it or not.
TEST_F(KeysRun, WithoutKeysTheIndexFileChangesNothing) {
    MakeFreeTable();
    for (const char* format : {"/format=postgresql", "/format=sqlite"}) {
        const RunResult with = Run({"parts.adt", "-", format});
        std::filesystem::rename(Path("parts.adi"), Path("parts.adi.away"));
        const RunResult without = Run({"parts.adt", "-", format});
        std::filesystem::rename(Path("parts.adi.away"), Path("parts.adi"));
        EXPECT_EQ(with.exitStatus, 0);
        EXPECT_EQ(with.out, without.out) << format;
        EXPECT_EQ(with.out.find("citext"), std::string::npos);
    }
}

}  // namespace
}  // namespace qz::test
