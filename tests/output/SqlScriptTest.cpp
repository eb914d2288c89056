// The pieces of the database scripts: numbers read as plain decimals, column and table names made
// to fit the database, the limits it sets, and the values' texts in COPY's text form and as
// SQLite literals.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>

#include "output/SqlScript.h"
#include "platform/Errors.h"
#include "platform/Text.h"

namespace qz {
namespace {

TEST(PlainDecimal, ReadsTheNumbersATableHolds) {
    struct Case {
        const char* text;
        const char* plain;  // nullptr: no number
        int32_t whole;
        int32_t fraction;
    };
    const Case cases[] = {
        {"  123.45", "123.45", 3, 2},
        {"-0.01", "-0.01", 0, 2},
        {"+007", "7", 1, 0},
        {"12.50  ", "12.50", 2, 1},     // the digits as written; the trailing zero is no precision
        {"-0", "0", 0, 0},              // a decimal has no negative zero
        {"-0.000", "0.000", 0, 0},
        {".5", "0.5", 0, 1},
        {"5.", "5", 1, 0},
        {"1.5E3", "1500", 4, 0},
        {"1.25e-3", "0.00125", 0, 5},
        {"12345678901234567890.12", "12345678901234567890.12", 20, 2},
        {"0.50", "0.50", 0, 1},
        {"  -7", "-7", 1, 0},
        {"  12.5  ", "12.5", 2, 1},     // blanks on both sides: none kept
        {" -3 ", "-3", 1, 0},
        {"00", "0", 0, 0},
        {"-.5", "-0.5", 0, 1},
        {"+0.5", "0.5", 0, 1},
        {"-5.", "-5", 1, 0},
        {"-1.5e1", "-15", 2, 0},
        {"-1e-1", "-0.1", 0, 1},
        {"1e1001", nullptr, 0, 0},  // too far for any column: refused
        {"", nullptr, 0, 0},
        {"   ", nullptr, 0, 0},
        {"abc", nullptr, 0, 0},
        {"1.2.3", nullptr, 0, 0},
        {"1e", nullptr, 0, 0},
        {"-", nullptr, 0, 0},
        {"1 2", nullptr, 0, 0},
        {"0x10", nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string buffer = "stale";
        std::string_view out;
        int32_t whole = -1, fraction = -1;
        const bool read = ReadPlainDecimal(c.text, buffer, out, whole, fraction);
        ASSERT_EQ(read, c.plain != nullptr);
        if (!read) continue;
        EXPECT_EQ(out, c.plain);
        EXPECT_EQ(whole, c.whole);
        EXPECT_EQ(fraction, c.fraction);
    }
}

std::vector<TScriptColumn> ColumnsNamed(const std::vector<std::string>& names) {
    std::vector<TScriptColumn> columns;
    for (const std::string& name : names) columns.push_back({name, &FieldTypeOf(aftInteger)});
    return columns;
}

std::vector<std::string> NamesOf(const std::vector<TScriptColumn>& columns) {
    std::vector<std::string> names;
    for (const TScriptColumn& c : columns) names.push_back(c.name);
    return names;
}

TEST(ColumnNames, MadeUniqueAndFitForTheDatabase) {
    const std::string long70(70, 'x');
    auto pg = ColumnsNamed({"ID", "id", "", "ID", long70, long70 + "y"});
    const TRenamedColumns pgRenamed = MakeColumnNamesFit(pg, TOutputFormat::PostgreSql);
    // PostgreSQL tells letter cases apart and keeps 63 bytes of a name.
    EXPECT_EQ(NamesOf(pg), (std::vector<std::string>{"ID", "id", "field3", "ID_2", std::string(63, 'x'),
                                                     std::string(61, 'x') + "_2"}));
    EXPECT_EQ(pgRenamed.count, 4);
    EXPECT_EQ(pgRenamed.firstName, "");
    EXPECT_EQ(pgRenamed.firstColumn, "field3");

    // SQLite does not tell A to Z from a to z apart.
    auto lite = ColumnsNamed({"ID", "id", "Id_2", "field1"});
    const TRenamedColumns liteRenamed = MakeColumnNamesFit(lite, TOutputFormat::Sqlite);
    EXPECT_EQ(NamesOf(lite), (std::vector<std::string>{"ID", "id_2", "Id_2_2", "field1"}));
    EXPECT_EQ(liteRenamed.count, 2);

    // A name of multi-byte letters is cut between letters.
    std::string greek;
    for (int i = 0; i < 40; ++i) greek += "\xCE\xA9";  // 80 bytes
    auto cut = ColumnsNamed({greek});
    MakeColumnNamesFit(cut, TOutputFormat::PostgreSql);
    EXPECT_EQ(cut[0].name, greek.substr(0, 62));
}

// Names drawn from a few, in other letter cases and with suffixes of their own, fitted one after
// the other: the same names as the plain rule gives (each name against every name before it,
// suffixes tried from 2), for every format; and a table of 30,000 columns of one name (a header
// a damaged file may declare) is fitted name by name without going over the names before it.
TEST(ColumnNames, ManyRepeatsLikeThePlainRule) {
    auto plainRule = [](std::vector<std::string> names, TOutputFormat format, size_t bytes) {
        auto kept = [bytes](std::string_view name, size_t suffix) {
            return std::string(bytes == 0 ? name : Utf8Prefix(name, bytes - suffix));
        };
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string base = kept(names[i].empty() ? "field" + std::to_string(i + 1) : names[i], 0);
            auto taken = [&](const std::string& candidate) {
                for (size_t k = 0; k < i; ++k) {
                    if (SameName(names[k], candidate, format)) return true;
                }
                return false;
            };
            std::string name = base;
            for (int n = 2; taken(name); ++n) {
                const std::string suffix = "_" + std::to_string(n);
                name = kept(base, suffix.size()) + suffix;
            }
            names[i] = name;
        }
        return names;
    };
    const char* const pool[] = {"A", "a", "A_2", "a_3", "", "B", "b_2", "A_2_2", "field7"};
    uint32_t state = 7;
    std::vector<std::string> drawn;
    for (int i = 0; i < 600; ++i) {
        state = state * 1103515245u + 12345u;
        drawn.push_back(pool[(state >> 16) % std::size(pool)]);
    }
    drawn.push_back(std::string(70, 'x'));
    drawn.push_back(std::string(70, 'x'));
    for (const auto& [format, bytes] : {std::pair{TOutputFormat::PostgreSql, size_t{63}},
                                        std::pair{TOutputFormat::Sqlite, size_t{0}},
                                        std::pair{TOutputFormat::JsonLines, size_t{0}}}) {
        auto columns = ColumnsNamed(drawn);
        MakeColumnNamesFit(columns, format);
        EXPECT_EQ(NamesOf(columns), plainRule(drawn, format, bytes));
    }
    auto wide = ColumnsNamed(std::vector<std::string>(30000, "A"));
    const TRenamedColumns renamed = MakeColumnNamesFit(wide, TOutputFormat::Sqlite);
    EXPECT_EQ(renamed.count, 29999);
    EXPECT_EQ(wide[1].name, "A_2");
    EXPECT_EQ(wide.back().name, "A_30000");
}

// A name repeated at the byte limit: each repeat after the first gets "_2", "_3", ... and, in
// PostgreSQL, gives up as many bytes of the name as its suffix needs (never a letter cut in two),
// so that the name with its suffix stays within 63 bytes: a one-digit, a two-digit and a
// three-digit suffix.
TEST(ColumnNames, RepeatsOfANameAtTheByteLimit) {
    // The first n bytes of a UTF-8 text, moved back to the start of a letter.
    auto prefix = [](const std::string& text, size_t n) {
        while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
        return text.substr(0, n);
    };
    std::string greek = "x";
    for (int i = 0; i < 31; ++i) greek += "\xCE\xA9";  // 63 bytes, letters at odd offsets
    for (const std::string& name : {std::string(63, 'n'), greek}) {
        ASSERT_EQ(name.size(), 63u);
        for (const int repeats : {1, 9, 10, 11, 100}) {
            SCOPED_TRACE(testing::Message() << name.substr(0, 2) << " x " << repeats);
            auto pg = ColumnsNamed(std::vector<std::string>(static_cast<size_t>(repeats), name));
            auto lite = pg;
            const TRenamedColumns pgRenamed = MakeColumnNamesFit(pg, TOutputFormat::PostgreSql);
            const TRenamedColumns liteRenamed = MakeColumnNamesFit(lite, TOutputFormat::Sqlite);
            std::vector<std::string> pgWanted = {name}, liteWanted = {name};
            for (int k = 2; k <= repeats; ++k) {
                const std::string suffix = "_" + std::to_string(k);
                pgWanted.push_back(prefix(name, 63 - suffix.size()) + suffix);
                liteWanted.push_back(name + suffix);
            }
            EXPECT_EQ(NamesOf(pg), pgWanted);
            EXPECT_EQ(NamesOf(lite), liteWanted);
            for (const std::string& fitted : NamesOf(pg)) EXPECT_LE(fitted.size(), 63u) << fitted;
            EXPECT_EQ(pgRenamed.count, repeats - 1);
            EXPECT_EQ(liteRenamed.count, repeats - 1);
            if (repeats > 1) {
                EXPECT_EQ(pgRenamed.firstName, name);
                EXPECT_EQ(pgRenamed.firstColumn, pgWanted[1]);
            }
        }
    }
}

TEST(TableNames, InUtf8FitAndApartFromTheCatalog) {
    const CodePage* latin = FindCodePage(1252);
    struct Case {
        std::string name;
        TOutputFormat format;
        std::string fitted;
    };
    const std::string long70(70, 'L');
    const Case cases[] = {
        {"B\xe4nde", TOutputFormat::PostgreSql, "B\xc3\xa4nde"},  // a Windows file name: read in the code page
        {"B\xc3\xa4nde", TOutputFormat::PostgreSql, "B\xc3\xa4nde"},  // already UTF-8: as it is
        {"B\xe4nde", TOutputFormat::Sqlite, "B\xc3\xa4nde"},
        {long70, TOutputFormat::PostgreSql, std::string(63, 'L')},
        {long70, TOutputFormat::Sqlite, long70},
        {std::string(62, 'x') + "\xe4", TOutputFormat::PostgreSql, std::string(62, 'x')},  // not cut inside a letter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FitTableName(c.name, latin, c.format), c.fitted);
    }
    // Two long names equal once cut are one table; SQLite does not tell letter cases apart.
    EXPECT_TRUE(SameName(FitTableName(long70, latin, TOutputFormat::PostgreSql),
                         FitTableName(long70 + "y", latin, TOutputFormat::PostgreSql), TOutputFormat::PostgreSql));
    EXPECT_FALSE(SameName("T", "t", TOutputFormat::PostgreSql));
    EXPECT_TRUE(SameName("T", "t", TOutputFormat::Sqlite));
    // In PostgreSQL the table is in the schema public, so that pg_class is never the catalog's.
    std::string pg, lite, schema;
    AppendTableName(pg, "pg_class", TOutputFormat::PostgreSql, {});
    AppendTableName(lite, "pg_class", TOutputFormat::Sqlite, {});
    AppendTableName(schema, "pg_class", TOutputFormat::PostgreSql, {"legacy \"db\""});
    EXPECT_EQ(pg, "\"public\".\"pg_class\"");
    EXPECT_EQ(lite, "\"pg_class\"");
    EXPECT_EQ(schema, "\"legacy \"\"db\"\"\".\"pg_class\"");
}

TEST(TableNames, LimitsTheDatabaseCannotTake) {
    EXPECT_NO_THROW(CheckScriptLimits("t", ColumnsNamed(std::vector<std::string>(1600, "c")), TOutputFormat::PostgreSql));
    EXPECT_NO_THROW(CheckScriptLimits("t", ColumnsNamed(std::vector<std::string>(2000, "c")), TOutputFormat::Sqlite));
    EXPECT_NO_THROW(CheckScriptLimits("a\rb", ColumnsNamed({"x\ry"}), TOutputFormat::PostgreSql));
    struct Case {
        std::string table;
        std::vector<TScriptColumn> columns;
        TOutputFormat format;
        std::string message;
    };
    const Case cases[] = {
        {"t", ColumnsNamed(std::vector<std::string>(1601, "c")), TOutputFormat::PostgreSql,
         "The table has 1601 columns, more than PostgreSQL takes (1600)."},
        {"t", ColumnsNamed(std::vector<std::string>(2001, "c")), TOutputFormat::Sqlite,
         "The table has 2001 columns, more than SQLite takes (2000)."},
        {"t", ColumnsNamed({"ok", "two\r\nlines"}), TOutputFormat::Sqlite,
         "The name \"two\r\nlines\" holds a carriage return, which the sqlite3 shell does not keep."},
        {"a\rb", ColumnsNamed({"ok"}), TOutputFormat::Sqlite,
         "The name \"a\rb\" holds a carriage return, which the sqlite3 shell does not keep."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            CheckScriptLimits(c.table, c.columns, c.format);
            ADD_FAILURE() << "not refused";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(ScriptText, QuotedNamesAndTheEnding) {
    std::string out;
    AppendQuotedName(out, "say \"hi\"");
    EXPECT_EQ(out, "\"say \"\"hi\"\"\"");
    EXPECT_EQ(ScriptEnding(TOutputFormat::PostgreSql, true, false), "\\.\nCOMMIT;\n");
    EXPECT_EQ(ScriptEnding(TOutputFormat::PostgreSql, false, false), "\\.\nROLLBACK;\n");
    EXPECT_EQ(ScriptEnding(TOutputFormat::Sqlite, true, true), ";\nCOMMIT;\n");
    EXPECT_EQ(ScriptEnding(TOutputFormat::Sqlite, false, false), "ROLLBACK;\n");
    // A table's part of a stream: its savepoint released, or rolled back to first.
    EXPECT_EQ(ScriptEnding(TOutputFormat::PostgreSql, true, false, true), "\\.\nRELEASE SAVEPOINT quillex_table;\n");
    EXPECT_EQ(ScriptEnding(TOutputFormat::Sqlite, false, true, true),
              ";\nROLLBACK TO SAVEPOINT quillex_table;\nRELEASE SAVEPOINT quillex_table;\n");
    EXPECT_EQ(StreamBeginning(TOutputFormat::PostgreSql), "\\set ON_ERROR_STOP on\nBEGIN;\n");
    EXPECT_EQ(StreamBeginning(TOutputFormat::Sqlite), ".bail on\nBEGIN;\n");
    EXPECT_EQ(StreamEnding(), "COMMIT;\n");
    // The beginning of a part in a schema, replacing its table.
    EXPECT_EQ(ScriptBeginning(TOutputFormat::PostgreSql, "t", ColumnsNamed({"ID"}), {"s", true, true}),
              "\\set ON_ERROR_STOP on\nSET client_encoding = 'UTF8';\nSAVEPOINT quillex_table;\n"
              "CREATE SCHEMA IF NOT EXISTS \"s\";\nDROP TABLE IF EXISTS \"s\".\"t\";\n"
              "CREATE TABLE \"s\".\"t\" (\n    \"ID\" integer\n);\nCOPY \"s\".\"t\" (\"ID\") FROM stdin;\n");
}

TPortableValue ValueOf(TValueKind kind, std::string_view text = {}) {
    TPortableValue v;
    v.kind = kind;
    v.text = text;
    return v;
}

TPortableValue DecimalOf(std::string_view text, int32_t whole, int32_t fraction) {
    TPortableValue v = ValueOf(TValueKind::Decimal, text);
    v.wholeDigits = whole;
    v.fractionDigits = fraction;
    return v;
}

TPortableValue FloatOf(double x) {
    TPortableValue v = ValueOf(TValueKind::Float);
    v.real = x;
    return v;
}

TEST(ScriptText, ValuesInCopyFormAndAsSqliteLiterals) {
    const TScriptColumn plain{"c", &FieldTypeOf(aftString)};
    const TScriptColumn numeric{"n", &FieldTypeOf(aftNumeric), 6, 2};
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        TPortableValue value;
        const TScriptColumn* column;
        const char* copy;    // nullptr: the column cannot hold it
        const char* sqlite;  // nullptr: SQLite cannot hold it
    };
    const std::string withNul("a\0b", 3);
    const Case cases[] = {
        {ValueOf(TValueKind::Null), &plain, "\\N", "NULL"},
        {ValueOf(TValueKind::Text), &plain, "", "''"},
        {ValueOf(TValueKind::Text, "a\\b\tc\nd\re'f"), &plain, "a\\\\b\\tc\\nd\\re'f", "'a\\b\tc\nd'||char(13)||'e''f'"},
        // A CR without a quote: still written apart from the text around it.
        {ValueOf(TValueKind::Text, "a\rb"), &plain, "a\\rb", "'a'||char(13)||'b'"},
        {ValueOf(TValueKind::Text, "\r"), &plain, "\\r", "''||char(13)||''"},
        {ValueOf(TValueKind::Text, "\\."), &plain, "\\\\.", "'\\.'"},
        {ValueOf(TValueKind::Text, withNul), &plain, nullptr, "CAST(X'610062' AS TEXT)"},
        {ValueOf(TValueKind::Bytes, std::string_view("\x00\xFF", 2)), &plain, "\\\\x00ff", "X'00ff'"},
        {ValueOf(TValueKind::Date, "0099-01-02"), &plain, "0099-01-02", "'0099-01-02'"},
        {ValueOf(TValueKind::Time, "13:05:09.007"), &plain, "13:05:09.007", "'13:05:09.007'"},
        // A time outside its day keeps its date: no time column holds that.
        {ValueOf(TValueKind::Time, "1899-12-31 01:00:00"), &plain, nullptr, "'1899-12-31 01:00:00'"},
        {DecimalOf("1234.5", 4, 1), &numeric, "1234.5", "1234.5"},
        {DecimalOf("12345", 5, 0), &numeric, nullptr, "12345"},     // beyond 4 digits before the point
        {DecimalOf("1.125", 1, 3), &numeric, nullptr, "1.125"},     // beyond 2 decimals
        {DecimalOf("1.100", 1, 1), &numeric, "1.100", "1.100"},     // trailing zeros are no precision
        {FloatOf(0.1), &plain, "0.1", "0.1"},
        {FloatOf(std::nan("")), &plain, "NaN", nullptr},
        {FloatOf(-inf), &plain, "-Infinity", "-9e999"},
        {FloatOf(inf), &numeric, nullptr, "9e999"},  // a numeric column of a precision holds no infinity
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value.text) + " / " + c.column->name);
        std::string copy = "<", lite = "<";
        EXPECT_EQ(AppendCopyValue(copy, c.value, *c.column), c.copy != nullptr);
        EXPECT_EQ(copy, std::string("<") + (c.copy ? c.copy : ""));
        EXPECT_EQ(AppendSqliteValue(lite, c.value), c.sqlite != nullptr);
        EXPECT_EQ(lite, std::string("<") + (c.sqlite ? c.sqlite : ""));
    }
}

// A Currency field holds a double; its exact decimal (the shortest text that reads back as the
// same double, as JSON lines and SQLite get it) may have more decimals than numeric(19,4) keeps:
// COPY's text is then that decimal rounded to four decimals, half away from zero, as the column
// rounds the text it is given; an amount that fits is written as it is. Only amounts of 10^15 and
// more (and NaN and the infinities) are beyond the column.
TEST(ScriptText, CurrencyRoundedToItsColumnsScale) {
    const TScriptColumn currency{"c", &FieldTypeOf(aftCurrency), 19, 4};
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double amount;
        const char* copy;  // nullptr: the column cannot hold it
    };
    const Case cases[] = {
        {134.85000000000002, "134.8500"},
        {0.30000000000000004, "0.3000"},
        {1.0 / 3, "0.3333"},
        {-2.0 / 3, "-0.6667"},
        // Halves at the fifth decimal, away from zero.
        {0.00005, "0.0001"},                 // 5e-05
        {-0.00005, "-0.0001"},
        {2.00005, "2.0001"},
        {12.34565, "12.3457"},
        {-1.23455, "-1.2346"},
        {123456.78905, "123456.7891"},
        {0.00004999999999999999, "0.0000"},  // just below the half
        {0.99995, "1.0000"},                 // the carry into the whole part
        {-9.99995, "-10.0000"},
        {-0.00001, "0.0000"},                // rounded to zero: no minus
        {5e-324, "0.0000"},
        // Amounts that fit are written as they are.
        {1.5, "1.5"},
        {0.1, "0.1"},
        {-0.0001, "-0.0001"},
        {-0.0, "0"},
        {999999999999999.9, "999999999999999.9"},
        {-922337203685477.5807, "-922337203685477.6"},
        // Beyond the column.
        {999999999999999.99, nullptr},  // the double is 10^15
        {1e15, nullptr},
        {-1e15, nullptr},
        {1e300, nullptr},
        {std::nan(""), nullptr},
        {inf, nullptr},
        {-inf, nullptr},
    };
    TPortableReader reader(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::setprecision(17) << c.amount);
        const Variant value = Variant::Double(c.amount);
        std::string copy = "<";
        EXPECT_EQ(AppendCopyValue(copy, reader.Read(nullptr, 0, *currency.type, value), currency), c.copy != nullptr);
        EXPECT_EQ(copy, std::string("<") + (c.copy ? c.copy : ""));
    }
    // A Numeric field's digits are its own: more decimals than its column declares stay unfit.
    const TScriptColumn numeric{"n", &FieldTypeOf(aftNumeric), 19, 4};
    std::string copy;
    EXPECT_FALSE(AppendCopyValue(copy, DecimalOf("134.85000000000002", 3, 14), numeric));
    EXPECT_EQ(copy, "");
}

TEST(ScriptText, ColumnTypes) {
    struct Case {
        TScriptColumn column;
        const char* postgres;
        const char* sqlite;
    };
    const Case cases[] = {
        {{"", &FieldTypeOf(aftLogical)}, "boolean", "INTEGER"},
        {{"", &FieldTypeOf(aftShortInt)}, "smallint", "INTEGER"},
        {{"", &FieldTypeOf(aftAutoInc)}, "integer", "INTEGER"},
        {{"", &FieldTypeOf(aftRowVersion)}, "bigint", "INTEGER"},
        {{"", &FieldTypeOf(aftDouble)}, "double precision", "REAL"},
        {{"", &FieldTypeOf(aftMoney), 19, 4}, "numeric(19,4)", "NUMERIC"},
        {{"", &FieldTypeOf(aftNumeric), 10, 0}, "numeric(10)", "NUMERIC"},
        {{"", &FieldTypeOf(aftNumeric)}, "numeric", "NUMERIC"},
        {{"", &FieldTypeOf(aftCompactDate)}, "date", "TEXT"},
        {{"", &FieldTypeOf(aftTime)}, "time", "TEXT"},
        {{"", &FieldTypeOf(aftModTime)}, "timestamp", "TEXT"},
        {{"", &FieldTypeOf(aftNMemo)}, "text", "TEXT"},
        {{"", &FieldTypeOf(aftImage)}, "bytea", "BLOB"},
        {{"", &FieldTypeOf(aftRaw)}, "bytea", "BLOB"},
        {{"", &FieldTypeOf(25)}, "text", "TEXT"},
        {{"", &FieldTypeOf(999)}, "text", "TEXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column.type->name);
        EXPECT_EQ(ColumnTypeName(c.column, TOutputFormat::PostgreSql), c.postgres);
        EXPECT_EQ(ColumnTypeName(c.column, TOutputFormat::Sqlite), c.sqlite);
    }
}

}  // namespace
}  // namespace qz
