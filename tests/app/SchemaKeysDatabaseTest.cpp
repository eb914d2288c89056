// Proof of the keys' fragments against the real databases: a script assembled from them for four
// related tables (child tables before their parents), loaded by psql into the private PostgreSQL
// server and by the sqlite3 shell, then read back from the catalogs (constraints, indexes,
// identity, defaults, citext and collations, comments, foreign keys) and tried with rows that
// break each rule: a duplicate under a unique key, a child without its parent, an orphan row in
// the load itself. An insert without the AutoInc column gets the next number after the loaded
// rows, a lookup in another letter case finds a CIString row, and the relations' rules act.
//
// Skipped, saying why, when no PostgreSQL server answers or sqlite3 is missing; failed instead
// under continuous integration (CI=true, NeedProgram.h).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "NeedProgram.h"
#include "RoundTripSupport.h"
#include "adt/AdtFormat.h"
#include "output/SchemaKeys.h"
#include "output/SqlScript.h"

namespace qz::test {
namespace {

using namespace roundtrip;

// Returns the shared field-type row for a code, as the TSourceField lists in Shop take it.
const FieldTypeRow* T(TAdtFieldType code) { return &FieldTypeOf(code); }

// Expression holds field names separated by ';' for a compound key, or an expression such as
// UPPER(Label).
AdtDictKey Key(const char* name, const char* expression, bool unique, bool descending = false) {
    AdtDictKey k;
    k.Name = name;
    k.Expression = expression;
    k.Unique = unique;
    k.Descending = descending;
    return k;
}

// Position is one-based within the table's fields: Placed is 3 in orders (Id, Buyer, Placed). A
// null defaultText means no default at all, which is not the same as an empty default.
AdtDictField Field(int32_t position, const char* name, const char* defaultText, const char* comment = "") {
    AdtDictField f;
    f.Name = name;
    f.Position = position;
    f.HasDefault = defaultText != nullptr;
    f.Default = defaultText != nullptr ? defaultText : "";
    f.Comment = comment;
    return f;
}

// Parent and child keys are named by dictionary key name, not by column; the tests below check
// each rule, such as lines_orders refusing an update but cascading a delete.
AdtDictRelation Relation(const char* name, const char* parent, const char* parentKey, const char* child,
                         const char* childKey, TAdtRelationRule update, TAdtRelationRule del) {
    AdtDictRelation r;
    r.Name = name;
    r.ParentTable = parent;
    r.ParentKey = parentKey;
    r.ChildTable = child;
    r.ChildKey = childKey;
    r.UpdateRule = update;
    r.DeleteRule = del;
    return r;
}

// Hostile texts: a comment, a default and a key name that try to end their quotes and run SQL.
const char* const kHostileComment = "Buyers' list\\\r\n'); DROP TABLE \"orders\"; --\n.shell echo x";
const char* const kHostileDefault = "\"it's \\ '); DROP TABLE buyers; --\"";
const char* const kHostileKey = "REF\"'); DROP TABLE lines; --";

// lines (child of orders), orders (child of buyers), buyers, notes (no rows): in this order.
struct Database {
    AdtDictionary dictionary;
    // One entry per dictionary table, in the same order as Tables.
    std::vector<std::optional<std::vector<TSourceField>>> fields;
    // Inserted verbatim with no column list, so each list follows the field order in fields.
    std::vector<std::vector<std::string>> rows;  // each table's rows as SQL value lists
};

// The rows are chosen so every key holds: each OrderId in lines (1 and 7) is an orders Id, and
// each orders Buyer ('acme', 'BOLT') matches a buyers Code only when letter case is ignored. The
// highest loaded orders Id is 7, which the identity tests expect to continue at 8.
Database Shop() {
    Database d;
    AdtDictTable lines;
    lines.Name = "lines";
    lines.Keys = {Key("LINEKEY", "OrderId;LineNo", true), Key("BYORDER", "OrderId", false)};
    lines.PrimaryKey = "LINEKEY";
    AdtDictTable orders;
    orders.Name = "orders";
    orders.Fields = {Field(3, "Placed", "TODAY()"), Field(4, "Qty", "1"), Field(5, "Note", kHostileDefault),
                     Field(6, "Stamp", "NOW()")};
    orders.Keys = {Key("ORDNUM", "Id", true), Key("BYBUYER", "Buyer", false), Key(kHostileKey, "Ref", true)};
    orders.PrimaryKey = "ORDNUM";
    AdtDictTable buyers;
    buyers.Name = "buyers";
    buyers.Comment = kHostileComment;
    buyers.Fields = {Field(2, "Label", nullptr, "shown as 'Label' \\ on forms"), Field(3, "Active", "TRUE")};
    buyers.Keys = {Key("BUYERCODE", "Code", true), Key("BYLABEL", "UPPER(Label)", false, true)};
    buyers.PrimaryKey = "BUYERCODE";
    AdtDictTable notes;
    notes.Name = "notes";
    notes.Keys = {Key("NOTEID", "Id", true)};
    notes.PrimaryKey = "NOTEID";
    d.dictionary.Tables = {lines, orders, buyers, notes};
    d.dictionary.Relations = {
        Relation("lines_orders", "orders", "ORDNUM", "lines", "BYORDER", TAdtRelationRule::Restrict,
                 TAdtRelationRule::Cascade),
        Relation("orders_buyers", "buyers", "BUYERCODE", "orders", "BYBUYER", TAdtRelationRule::Cascade,
                 TAdtRelationRule::Restrict),
    };
    d.fields = {
        std::vector<TSourceField>{{"OrderId", T(aftInteger)}, {"LineNo", T(aftShortInt)}, {"Item", T(aftString)}},
        std::vector<TSourceField>{{"Id", T(aftAutoInc)},
                                  {"Buyer", T(aftCIString)},
                                  {"Placed", T(aftDate)},
                                  {"Qty", T(aftInteger)},
                                  {"Note", T(aftString)},
                                  {"Stamp", T(aftTimeStamp)},
                                  {"Ref", T(aftString)}},
        std::vector<TSourceField>{{"Code", T(aftCIString)}, {"Label", T(aftString)}, {"Active", T(aftLogical)}},
        std::vector<TSourceField>{{"Id", T(aftAutoInc)}, {"Text", T(aftMemo)}},
    };
    d.rows = {
        {"1, 1, 'bolt'", "1, 2, 'nut'", "7, 1, 'gear'"},
        {"1, 'acme', '2024-03-01', 5, 'x', '2024-03-01 10:00:00', 'R1'",
         "7, 'BOLT', '2024-03-02', 1, 'y', '2024-03-02 11:00:00', 'R2'"},
        {"'ACME', 'Acme Corp', '1'", "'bolt', 'Bolt Ltd', '0'"},
        {},
    };
    return d;
}

// The whole load script of the database in the dialect, assembled as the script writer places
// the fragments.
std::string LoadScript(const Database& d, TOutputFormat format) {
    const bool postgres = format == TOutputFormat::PostgreSql;
    // The test expects nothing to be left out; otherwise the first message explains why.
    TDatabaseKeys keys = KeysFromDictionary(d.dictionary, d.fields, nullptr);
    EXPECT_TRUE(keys.leftOut.empty()) << LeftOutMessages(keys.leftOut).front();
    TSchemaNames names(format);
    // Every table's name is reserved before NameKeys names the keys of any table.
    for (const TTableKeys& t : keys.tables) names.Reserve(t.name);
    std::vector<TTableNames> tableNames;
    bool citext = false;
    for (TTableKeys& t : keys.tables) {
        NameKeys(t, t.name, names, nullptr);
        TTableNames n;
        n.name = t.name;
        // Only PostgreSQL gets the schema prefix; in SQLite the name is just quoted.
        if (postgres) n.qualified = "\"public\".";
        AppendQuotedName(n.qualified, t.name);
        for (const TKeyField& f : t.fields) n.columns.push_back(f.name);
        tableNames.push_back(n);
        // Set when any table has a CIString field, so that KeysPreamble receives it.
        citext = citext || t.UsesCiString();
    }
    // Both shells stop at the first failing statement (ON_ERROR_STOP, .bail), so a failure leaves
    // the transaction uncommitted; the orphan-row tests rely on this.
    std::string s = postgres ? "\\set ON_ERROR_STOP on\nSET client_encoding = 'UTF8';\n" : ".bail on\n";
    s += KeysPreamble(format, citext);
    s += "BEGIN;\n";
    for (size_t t = 0; t < keys.tables.size(); ++t) {
        const TTableKeys& k = keys.tables[t];
        const TTableNames& n = tableNames[t];
        s += "CREATE TABLE " + n.qualified + " (";
        for (size_t i = 0; i < k.fields.size(); ++i) {
            // The table's comment goes before the first column inside the parentheses, and each
            // column's comment before that column.
            s += i == 0 ? "\n    " + TableComment(k, format, "    ") : ",\n    ";
            s += ColumnComment(k, i, format, "    ");
            AppendQuotedName(s, n.columns[i]);
            const TScriptColumn column{n.columns[i], k.fields[i].type};
            s += " " + (postgres && k.fields[i].ciString ? "citext" : ColumnTypeName(column, format));
            s += ColumnClauses(k, i, format);
        }
        s += TableConstraints(k, n, tableNames, format, "    ");
        s += "\n);\n";
        // notes has no rows and gets no INSERT, since VALUES needs at least one row.
        if (!d.rows[t].empty()) {
            s += "INSERT INTO " + n.qualified + " VALUES\n";
            // Example: rows "a" and "b" give "(a),\n(b);".
            for (size_t r = 0; r < d.rows[t].size(); ++r) s += (r ? "),\n(" : "(") + d.rows[t][r];
            s += ");\n";
        }
        // Comes after the INSERT, so whatever it emits sees the loaded rows.
        s += AfterRows(k, n, format);
    }
    s += AfterAllTables(keys, tableNames, format);
    // The whole load is one transaction.
    s += "COMMIT;\n";
    return s;
}

class SchemaKeysDatabase : public ::testing::Test {
protected:
    // Each test gets a fresh folder, which holds the SQLite databases too; it is removed
    // afterwards.
    void SetUp() override { dir_ = MakeTempFolder(); }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    // Runs sql (a script, from a file) through psql in the database; its exit status, with its
    // output in out_ and its errors in err_.
    int Psql(const std::string& db, const std::string& sql) {
        // Both runners reuse in.sql, out and err, so out_ and err_ hold only the latest run.
        WriteFile(Path("in.sql"), sql);
        // -A -t print unaligned rows without headers, as values joined by '|', which is the form
        // the expected strings use.
        const int status = Shell(server_.Psql(db) + " -v ON_ERROR_STOP=1 -A -t < '" + Path("in.sql") + "' > '" +
                                 Path("out") + "' 2> '" + Path("err") + "'");
        out_ = ReadFile(Path("out"));
        err_ = ReadFile(Path("err"));
        return status;
    }
    int Sqlite(const std::string& db, const std::string& sql) {
        WriteFile(Path("in.sql"), sql);
        const int status =
            Shell("sqlite3 '" + db + "' < '" + Path("in.sql") + "' > '" + Path("out") + "' 2> '" + Path("err") + "'");
        out_ = ReadFile(Path("out"));
        err_ = ReadFile(Path("err"));
        return status;
    }

    PostgresServer server_;
    std::string dir_;
    std::string out_;
    std::string err_;
};

TEST_F(SchemaKeysDatabase, PostgresHoldsAndEnforcesTheKeys) {
    std::string why;
    if (!server_.Answers(why)) QZ_SKIP_OR_FAIL_IN_CI(why);
    // The process id in the name keeps concurrent runs apart.
    ScratchDatabase scratch(server_, "qz_schemakeys_" + std::to_string(getpid()));
    ASSERT_TRUE(scratch.Made());
    const std::string db = scratch.Name();
    const Database shop = Shop();
    ASSERT_EQ(Psql(db, LoadScript(shop, TOutputFormat::PostgreSql)), 0) << err_;
    EXPECT_EQ(err_, "");
    EXPECT_EQ(out_, "");  // \gset keeps setval's answer out of the output

    // COLLATE "C" makes the order independent of the server's locale: upper-case names sort before
    // lower-case ones, so REF... comes before orders_buyers.
    ASSERT_EQ(Psql(db, "SELECT conrelid::regclass, conname, pg_get_constraintdef(oid) FROM pg_constraint "
                       "WHERE connamespace = 'public'::regnamespace ORDER BY conrelid::regclass::text COLLATE \"C\", conname COLLATE \"C\";"),
              0)
        << err_;
    EXPECT_EQ(out_,
              "buyers|BUYERCODE|PRIMARY KEY (\"Code\")\n"
              "lines|LINEKEY|PRIMARY KEY (\"OrderId\", \"LineNo\")\n"
              "lines|lines_orders|FOREIGN KEY (\"OrderId\") REFERENCES orders(\"Id\") ON UPDATE RESTRICT ON DELETE "
              "CASCADE\n"
              "notes|NOTEID|PRIMARY KEY (\"Id\")\n"
              "orders|ORDNUM|PRIMARY KEY (\"Id\")\n"
              "orders|REF\"'); DROP TABLE lines; --|UNIQUE (\"Ref\")\n"
              "orders|orders_buyers|FOREIGN KEY (\"Buyer\") REFERENCES buyers(\"Code\") ON UPDATE CASCADE ON DELETE "
              "RESTRICT\n");
    // Indexes that back constraints are listed above, so only the plain indexes remain.
    ASSERT_EQ(Psql(db, "SELECT indexname, indexdef FROM pg_indexes WHERE schemaname = 'public' "
                       "AND indexname NOT IN (SELECT conname FROM pg_constraint) ORDER BY indexname COLLATE \"C\";"),
              0)
        << err_;
    EXPECT_EQ(out_,
              "BYBUYER|CREATE INDEX \"BYBUYER\" ON public.orders USING btree (\"Buyer\")\n"
              "BYLABEL|CREATE INDEX \"BYLABEL\" ON public.buyers USING btree (upper(\"Label\") DESC)\n"
              "BYORDER|CREATE INDEX \"BYORDER\" ON public.lines USING btree (\"OrderId\")\n");
    // '-' stands for no default or no comment; only the AutoInc column is an identity.
    ASSERT_EQ(Psql(db, "SELECT table_name, column_name, udt_name, is_identity, coalesce(column_default, '-'), "
                       "coalesce(col_description(('public.' || table_name)::regclass, ordinal_position), '-') "
                       "FROM information_schema.columns WHERE table_schema = 'public' "
                       "AND table_name IN ('buyers', 'orders') ORDER BY table_name, ordinal_position;"),
              0)
        << err_;
    EXPECT_EQ(out_,
              "buyers|Code|citext|NO|-|-\n"
              "buyers|Label|text|NO|-|shown as 'Label' \\ on forms\n"
              "buyers|Active|bool|NO|true|-\n"
              "orders|Id|int4|YES|-|-\n"
              "orders|Buyer|citext|NO|-|-\n"
              "orders|Placed|date|NO|CURRENT_DATE|-\n"
              "orders|Qty|int4|NO|1|-\n"
              "orders|Note|text|NO|'it''s \\ ''); DROP TABLE buyers; --'::text|-\n"
              "orders|Stamp|timestamp|NO|LOCALTIMESTAMP|-\n"
              "orders|Ref|text|NO|-|-\n");
    // The E'' literal rebuilds the hostile comment: doubled quotes for each quote, and escaped
    // backslash, \r and \n. The answer is t only when the comment was stored unchanged.
    ASSERT_EQ(Psql(db, "SELECT obj_description('public.buyers'::regclass, 'pg_class') = E'" +
                           std::string("Buyers'' list\\\\\\r\\n''); DROP TABLE \"orders\"; --\\n.shell echo x") +
                           "';"),
              0)
        << err_;
    EXPECT_EQ(out_, "t\n");

    // Identity past the loaded rows (and from 1 in the empty table), defaults, citext lookups.
    ASSERT_EQ(Psql(db, "INSERT INTO orders (\"Buyer\", \"Ref\") VALUES ('Acme', 'R3') RETURNING \"Id\", \"Qty\", "
                       "\"Note\", \"Placed\" = CURRENT_DATE, \"Stamp\" IS NOT NULL;\n"
                       "INSERT INTO notes (\"Text\") VALUES ('n') RETURNING \"Id\";\n"
                       "SELECT \"Label\", \"Active\" FROM buyers WHERE \"Code\" = 'aCmE';\n"),
              0)
        << err_;
    // 8 follows the loaded Id 7, notes starts at 1, and 'aCmE' finds ACME through citext.
    EXPECT_EQ(out_, "8|1|it's \\ '); DROP TABLE buyers; --|t|t\n1\nAcme Corp|t\n");

    // Each rule refuses the row that breaks it.
    const struct {
        const char* name;
        const char* sql;
        const char* error;
    } refused[] = {
        {"primary key, other letter case", "INSERT INTO buyers VALUES ('acme', 'again', true);", "BUYERCODE"},
        {"unique key", "INSERT INTO orders (\"Buyer\", \"Ref\") VALUES ('acme', 'R1');", "DROP TABLE lines"},
        {"child without parent", "INSERT INTO orders (\"Buyer\", \"Ref\") VALUES ('nobody', 'R9');", "orders_buyers"},
        {"compound primary key", "INSERT INTO lines VALUES (1, 2, 'again');", "LINEKEY"},
        {"delete restricted", "DELETE FROM buyers WHERE \"Code\" = 'BOLT';", "orders_buyers"},
        {"update restricted", "UPDATE orders SET \"Id\" = 70 WHERE \"Id\" = 7;", "lines_orders"},
    };
    for (const auto& r : refused) {
        EXPECT_NE(Psql(db, r.sql), 0) << r.name;
        EXPECT_NE(err_.find(r.error), std::string::npos) << r.name << ": " << err_;
    }
    // Update cascade from buyers to orders, delete cascade from orders to lines.
    ASSERT_EQ(Psql(db, "UPDATE buyers SET \"Code\" = 'BOLTS' WHERE \"Code\" = 'bolt';\n"
                       "DELETE FROM orders WHERE \"Id\" = 1;\n"
                       "SELECT \"Buyer\" FROM orders ORDER BY \"Id\";\n"
                       "SELECT count(*) FROM lines;\n"),
              0)
        << err_;
    EXPECT_EQ(out_, "BOLTS\nAcme\n1\n");
}

TEST_F(SchemaKeysDatabase, PostgresLoadWithAnOrphanRowCommitsNothing) {
    std::string why;
    if (!server_.Answers(why)) QZ_SKIP_OR_FAIL_IN_CI(why);
    ScratchDatabase scratch(server_, "qz_schemakeys_orphan_" + std::to_string(getpid()));
    ASSERT_TRUE(scratch.Made());
    Database shop = Shop();
    // A line for order 99, which does not exist: the load must fail on lines_orders and, being one
    // transaction, leave no table behind.
    shop.rows[0].push_back("99, 1, 'orphan'");
    EXPECT_NE(Psql(scratch.Name(), LoadScript(shop, TOutputFormat::PostgreSql)), 0);
    EXPECT_NE(err_.find("lines_orders"), std::string::npos) << err_;
    ASSERT_EQ(Psql(scratch.Name(), "SELECT count(*) FROM pg_tables WHERE schemaname = 'public';"), 0) << err_;
    EXPECT_EQ(out_, "0\n");
}

bool SqliteMissing(std::string& why) {
    if (Shell("command -v sqlite3 >/dev/null 2>&1") == 0) return false;
    why = "sqlite3 is not installed";
    return true;
}

TEST_F(SchemaKeysDatabase, SqliteHoldsAndEnforcesTheKeys) {
    std::string why;
    if (SqliteMissing(why)) QZ_SKIP_OR_FAIL_IN_CI(why);
    const std::string db = Path("shop.db");
    const Database shop = Shop();
    ASSERT_EQ(Sqlite(db, LoadScript(shop, TOutputFormat::Sqlite)), 0) << err_;
    EXPECT_EQ(err_, "");

    // Primary keys become sqlite_autoindex indexes (origin pk), while the other keys, the unique
    // hostile key among them, are created indexes (origin c).
    ASSERT_EQ(Sqlite(db, "SELECT m.name, l.name, l.\"unique\", l.origin FROM sqlite_schema m, "
                         "pragma_index_list(m.name) l WHERE m.type = 'table' ORDER BY 1, 2;"),
              0)
        << err_;
    EXPECT_EQ(out_,
              "buyers|BYLABEL|0|c\n"
              "buyers|sqlite_autoindex_buyers_1|1|pk\n"
              "lines|BYORDER|0|c\n"
              "lines|sqlite_autoindex_lines_1|1|pk\n"
              "orders|BYBUYER|0|c\n"
              "orders|REF\"'); DROP TABLE lines; --|1|c\n");
    // In BYLABEL, cid -2 is the expression column (descending) and cid -1 the rowid; the primary
    // key of buyers compares with NOCASE, as a CIString key should.
    ASSERT_EQ(Sqlite(db, "SELECT seqno, cid, coalesce(name, '-'), desc, coll, key FROM pragma_index_xinfo('BYLABEL');\n"
                         "SELECT coll FROM pragma_index_xinfo('sqlite_autoindex_buyers_1') WHERE key;\n"),
              0)
        << err_;
    EXPECT_EQ(out_, "0|-2|-|1|BINARY|1\n1|-1|-|0|BINARY|0\nNOCASE\n");
    ASSERT_EQ(Sqlite(db, "SELECT m.name, f.\"table\", f.\"from\", f.\"to\", f.on_update, f.on_delete FROM sqlite_schema m, "
                         "pragma_foreign_key_list(m.name) f WHERE m.type = 'table' ORDER BY 1;"),
              0)
        << err_;
    EXPECT_EQ(out_,
              "lines|orders|OrderId|Id|RESTRICT|CASCADE\n"
              "orders|buyers|Buyer|Code|CASCADE|RESTRICT\n");
    // pk 1 marks Id as the primary key, and the defaults come out as SQLite date functions.
    ASSERT_EQ(Sqlite(db, "SELECT name, type, coalesce(dflt_value, '-'), pk FROM pragma_table_info('orders');\n"
                         "SELECT name, type, coalesce(dflt_value, '-'), pk FROM pragma_table_info('buyers');\n"),
              0)
        << err_;
    EXPECT_EQ(out_,
              "Id|INTEGER|-|1\n"
              "Buyer|TEXT|-|0\n"
              "Placed|TEXT|date('now','localtime')|0\n"
              "Qty|INTEGER|1|0\n"
              "Note|TEXT|'it''s \\ ''); DROP TABLE buyers; --'|0\n"
              "Stamp|TEXT|datetime('now','localtime')|0\n"
              "Ref|TEXT|-|0\n"
              "Code|TEXT|-|1\n"
              "Label|TEXT|-|0\n"
              "Active|INTEGER|1|0\n");
    // The comments stand in the table's definition, every line of them a comment.
    ASSERT_EQ(Sqlite(db, "SELECT instr(sql, '-- Buyers'' list\\') > 0, instr(sql, '    -- ''); DROP TABLE') > 0, "
                         "instr(sql, '    -- .shell echo x') > 0, instr(sql, '-- shown as ''Label''') > 0 "
                         "FROM sqlite_schema WHERE name = 'buyers';\n"
                         "PRAGMA foreign_key_check;\n"),
              0)
        << err_;
    EXPECT_EQ(out_, "1|1|1|1\n");

    const std::string on = "PRAGMA foreign_keys=ON;\n";
    ASSERT_EQ(Sqlite(db, on + "INSERT INTO orders (\"Buyer\", \"Ref\") VALUES ('Acme', 'R3') RETURNING \"Id\", \"Qty\", "
                              "\"Note\", \"Placed\" = date('now','localtime'), \"Stamp\" IS NOT NULL;\n"
                              "INSERT INTO notes (\"Text\") VALUES ('n') RETURNING \"Id\";\n"
                              "SELECT \"Label\", \"Active\" FROM buyers WHERE \"Code\" = 'aCmE';\n"),
              0)
        << err_;
    // SQLite answers the booleans as 1.
    EXPECT_EQ(out_, "8|1|it's \\ '); DROP TABLE buyers; --|1|1\n1\nAcme Corp|1\n");
    const struct {
        const char* name;
        const char* sql;
        const char* error;
    } refused[] = {
        {"primary key, other letter case", "INSERT INTO buyers VALUES ('acme', 'again', 1);", "UNIQUE"},
        {"unique key", "INSERT INTO orders (\"Buyer\", \"Ref\") VALUES ('acme', 'R1');", "UNIQUE"},
        {"child without parent", "INSERT INTO orders (\"Buyer\", \"Ref\") VALUES ('nobody', 'R9');", "FOREIGN KEY"},
        {"compound primary key", "INSERT INTO lines VALUES (1, 2, 'again');", "UNIQUE"},
        {"delete restricted", "DELETE FROM buyers WHERE \"Code\" = 'BOLT';", "FOREIGN KEY"},
    };
    for (const auto& r : refused) {
        EXPECT_NE(Sqlite(db, on + r.sql), 0) << r.name;
        EXPECT_NE(err_.find(r.error), std::string::npos) << r.name << ": " << err_;
    }
    ASSERT_EQ(Sqlite(db, on + "UPDATE buyers SET \"Code\" = 'BOLTS' WHERE \"Code\" = 'bolt';\n"
                              "DELETE FROM orders WHERE \"Id\" = 1;\n"
                              "SELECT \"Buyer\" FROM orders ORDER BY \"Id\";\n"
                              "SELECT count(*) FROM lines;\n"),
              0)
        << err_;
    EXPECT_EQ(out_, "BOLTS\nAcme\n1\n");
}

TEST_F(SchemaKeysDatabase, SqliteLoadWithAnOrphanRowCommitsNothing) {
    std::string why;
    if (SqliteMissing(why)) QZ_SKIP_OR_FAIL_IN_CI(why);
    Database shop = Shop();
    shop.rows[0].push_back("99, 1, 'orphan'");
    const std::string db = Path("orphan.db");
    EXPECT_NE(Sqlite(db, LoadScript(shop, TOutputFormat::Sqlite)), 0);
    EXPECT_NE(err_.find("CHECK constraint failed"), std::string::npos) << err_;
    // No table in sqlite_schema shows that .bail stopped the script before COMMIT.
    ASSERT_EQ(Sqlite(db, "SELECT count(*) FROM sqlite_schema;"), 0) << err_;
    EXPECT_EQ(out_, "0\n");
}

}  // namespace
}  // namespace qz::test
