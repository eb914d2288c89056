// The table that the round-trip tests load into PostgreSQL and SQLite: every field type, text
// from several code pages, tabs, line breaks and backslashes in values, Nulls beside empty
// texts, binary values, dates before 1900 and after 2000, and extreme numbers. Beside it, what
// each database holds afterwards, written out in full.
#pragma once

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sstream>

#include "RoundTripSupport.h"
#include "TableBuilder.h"

namespace qz::test::roundtrip {

using tablebuilder::Cell;
using tablebuilder::FieldSpec;
using tablebuilder::RecordSpec;

constexpr int32_t Ms(int h, int m, int s, int ms = 0) { return ((h * 60 + m) * 60 + s) * 1000 + ms; }

// Field name, field, and the column types it gets in PostgreSQL and SQLite. Binary values
// arrive as hexadecimal text and become bytea in PostgreSQL (decode(..., 'hex')). SQLite has no
// exact decimal type: Numeric and Money stay text there, so that no digit is lost.
struct Column {
    FieldSpec field;
    const char* postgresType;
    const char* sqliteType;
};

inline std::vector<Column> Columns() {
    return {
        {{"ID", aftAutoInc}, "integer", "INTEGER"},
        {{"LOG", aftLogical}, "boolean", "INTEGER"},
        {{"NUM", aftNumeric, 20, 2}, "numeric", "TEXT"},
        {{"NUMI", aftNumeric, 20, 0}, "bigint", "INTEGER"},
        {{"DAT", aftDate}, "date", "TEXT"},
        {{"STR", aftString, 30}, "text", "TEXT"},
        {{"CIS", aftCIString, 10}, "text", "TEXT"},
        {{"MEM", aftMemo}, "text", "TEXT"},
        {{"BIN", aftBinary}, "bytea", "TEXT"},
        {{"IMG", aftImage}, "bytea", "TEXT"},
        {{"VCH", aftVarChar}, "text", "TEXT"},
        {{"CDT", aftCompactDate}, "date", "TEXT"},
        {{"DBL", aftDouble}, "double precision", "REAL"},
        {{"INT", aftInteger}, "integer", "INTEGER"},
        {{"SHO", aftShortInt}, "smallint", "INTEGER"},
        {{"TIM", aftTime}, "time", "TEXT"},
        {{"TST", aftTimeStamp}, "timestamp", "TEXT"},
        {{"RAW", aftRaw, 6}, "bytea", "TEXT"},
        {{"CUR", aftCurrency}, "double precision", "REAL"},
        {{"MON", aftMoney}, "numeric(19,4)", "TEXT"},
        {{"LLG", aftLongLong}, "bigint", "INTEGER"},
        {{"ROV", aftRowVersion}, "bigint", "INTEGER"},
        {{"MDT", aftModTime}, "timestamp", "TEXT"},
        {{"NCH", aftNChar, 24}, "text", "TEXT"},
        {{"NVC", aftNVarChar, 24}, "text", "TEXT"},
        {{"NMM", aftNMemo}, "text", "TEXT"},
    };
}

inline std::vector<FieldSpec> Fields() {
    std::vector<FieldSpec> fields;
    for (const Column& c : Columns()) fields.push_back(c.field);
    return fields;
}

// The records, in field order; the one with ID 99 is deleted. 8-bit text is Windows-1252.
inline std::vector<RecordSpec> Records() {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<RecordSpec> records;
    records.push_back({{
        Cell::Int(1), Cell::Logical(true), Cell::Double(123.45), Cell::Int(12345678901234),
        Cell::Date(2023, 12, 31), Cell::Text("Gr\xFC\xDF" "e \x80 \\ Ende"), Cell::Text("Ciudad"),
        Cell::Memo("line1\r\nline2\ttab \\N end"), Cell::Memo(std::string("\x00\x01\xFF\\\t\r\n", 7)),
        Cell::Memo(std::string("GIF89a\x00", 7)), Cell::Memo("varchar \"quoted\", comma"),
        Cell::Date(2024, 2, 29), Cell::Double(0.1 + 0.2), Cell::Int(-5), Cell::Int(-1), Cell::Time(Ms(13, 5, 9)),
        Cell::TimeStamp(2023, 12, 31, Ms(13, 5, 9, 123)), Cell::Raw(std::string("\x00\x01 \x02 \x00", 6)),
        Cell::Double(1.5), Cell::Money(12345), Cell::Int(-9007199254740993LL), Cell::Int(5),
        Cell::TimeStamp(1850, 6, 15, Ms(14, 30, 0)), Cell::Wide(u"\u03A9mega \u0416\u0443\u043A"),
        Cell::Wide(u"\u05E9\u05DC\u05D5\u05DD"),
        Cell::WideMemo(u"\u0E44\u0E17\u0E22 \u0395\u03BB\u03BB\u03AC\u03B4\u03B1 "
                       u"\u017Dlu\u0165ou\u010Dk\u00FD \U0001F600\t\\"),
    }});
    records.push_back({{
        Cell::Int(2), Cell::Logical(false), Cell::Double(-0.01), Cell::Int(-9223372036854775807LL),
        Cell::Date(1, 1, 1), Cell::Text(""), Cell::Text("\\N"), Cell::Memo("\\"), Cell::Memo(std::string(1, '\0')),
        Cell::Null(), Cell::Memo("\t"), Cell::Date(1899, 12, 30), Cell::Double(std::numeric_limits<double>::max()),
        Cell::Int(2147483647), Cell::Int(32767), Cell::Time(Ms(23, 59, 59, 999)),
        Cell::TimeStamp(9999, 12, 31, Ms(23, 59, 59, 999)), Cell::Raw(std::string(6, '\xFF')), Cell::Double(-0.0),
        Cell::Money(-9223372036854775807LL), Cell::Int(9223372036854775807LL), Cell::Int(-1),
        Cell::Date(1, 1, 1), Cell::Wide(u""), Cell::Wide(u"a\tb"),
        Cell::WideMemo(std::u16string(u"x") + char16_t(0xD800) + u"y"),
    }});
    records.push_back({{Cell::Int(99), Cell::Logical(true), Cell::Double(1), Cell::Int(1), Cell::Date(2000, 1, 1),
                        Cell::Text("deleted")},
                       true});
    records.push_back({{Cell::Int(3)}});  // every other field Null
    records.push_back({{
        Cell::Int(4), Cell::Null(), Cell::Text("1.2345678901234567"), Cell::Null(), Cell::Date(1850, 6, 15),
        Cell::Text(" lead"), Cell::Null(), Cell::Memo(" both \r"), Cell::Null(), Cell::Null(), Cell::Null(),
        Cell::Null(), Cell::Double(std::numeric_limits<double>::denorm_min()), Cell::Null(), Cell::Null(),
        Cell::Time(0), Cell::TimeStamp(1899, 12, 30, 0), Cell::Null(), Cell::Double(-inf), Cell::Null(),
        Cell::Null(), Cell::Null(), Cell::TimeStamp(1899, 12, 30, Ms(12, 0, 0)),
    }});
    records.push_back({{
        Cell::Int(5), Cell::Null(), Cell::Null(), Cell::Null(), Cell::Null(), Cell::Null(), Cell::Null(),
        Cell::Null(), Cell::Null(), Cell::Null(), Cell::Null(), Cell::Null(),
        Cell::Double(std::numeric_limits<double>::quiet_NaN()), Cell::Null(), Cell::Null(), Cell::Null(),
        Cell::Null(), Cell::Null(), Cell::Double(inf), Cell::Null(), Cell::Null(), Cell::Null(), Cell::Null(),
        Cell::Null(), Cell::Null(), Cell::WideMemo(u"1e-300 \u20AC"),
    }});
    return records;
}

// 8-bit text of several code pages, and the same letters in UTF-8.
struct CodePageCase {
    int codePage;
    std::string bytes;
    std::string utf8;
};
inline std::vector<CodePageCase> CodePageCases() {
    return {
        {437, "\x82t\x82 \x9B", "été ¢"},
        {850, "M\x81nchen \xD5", "München ı"},
        {852, "\xA5\xA9\xE4", "ąęń"},
        {866, "\x8F\xE0\xA8\xA2\xA5\xE2", "Привет"},
        {874, "\xA1\xD2\xC3", "การ"},
        {1250, "\x8Elu\x9Dou\xE8k\xFD", "Žluťoučký"},
        {1251, "\xCF\xF0\xE8\xE2\xE5\xF2", "Привет"},
        {1252, "\x80 na\xEFve", "€ naïve"},
        {1253, "\xC5\xEB\xEB\xDC\xE4\xE1", "Ελλάδα"},
        {1254, "\xDE" "ehir \xD0", "Şehir Ğ"},
        {1255, "\xF9\xEC\xE5\xED", "שלום"},
        {1256, "\xC7\xE1\xDA\xD1\xC8\xED\xC9", "العربية"},
        {1257, "\xC0\xE8i\xFB", "Ąčiū"},
        // A letter and a combining mark after it stay two characters.
        {1258, "Vi\xEA\xF2t", "Vi\xC3\xAA\xCC\xA3t"},
    };
}

// What PostgreSQL gives back for the table, ordered by ID, in the text form of COPY ... TO
// STDOUT: columns joined by TAB, \N for Null, backslash escapes in texts, bytea as \\x and hex.
inline std::vector<std::vector<std::string>> PostgresRows() {
    return {
        {"1", "t", "123.45", "12345678901234", "2023-12-31", "Grüße € \\\\ Ende", "Ciudad",
         "line1\\r\\nline2\\ttab \\\\N end", "\\\\x0001ff5c090d0a", "\\\\x47494638396100",
         "varchar \"quoted\", comma", "2024-02-29", "0.30000000000000004", "-5", "-1", "13:05:09",
         "2023-12-31 13:05:09.123", "\\\\x000120022000", "1.5", "1.2345", "-9007199254740993", "5",
         "1850-06-15 14:30:00", "Ωmega Жук", "שלום", "ไทย Ελλάδα Žluťoučký 😀\\t\\\\"},
        {"2", "f", "-0.01", "-9223372036854775807", "0001-01-01", "", "\\\\N", "\\\\", "\\\\x00", "\\N", "\\t",
         "1899-12-30", "1.7976931348623157e+308", "2147483647", "32767", "23:59:59.999",
         "9999-12-31 23:59:59.999", "\\\\xffffffffffff", "-0", "-922337203685477.5807", "9223372036854775807",
         "-1", "0001-01-01 00:00:00", "", "a\\tb", "x\uFFFDy"},
        {"3", "\\N", "\\N", "\\N", "\\N", "", "", "\\N", "\\N", "\\N", "\\N", "\\N", "\\N", "\\N", "\\N", "\\N",
         "\\N", "\\\\x202020202020", "\\N", "\\N", "\\N", "\\N", "\\N", "", "", "\\N"},
        {"4", "\\N", "1.2345678901234567", "\\N", "1850-06-15", "lead", "", " both \\r", "\\N", "\\N", "\\N",
         "\\N", "5e-324", "\\N", "\\N", "00:00:00", "1899-12-30 00:00:00", "\\\\x202020202020", "-Infinity", "\\N",
         "\\N", "\\N", "1899-12-30 12:00:00", "", "", "\\N"},
        {"5", "\\N", "\\N", "\\N", "\\N", "", "", "\\N", "\\N", "\\N", "\\N", "\\N", "NaN", "\\N", "\\N", "\\N",
         "\\N", "\\\\x202020202020", "Infinity", "\\N", "\\N", "\\N", "\\N", "", "", "1e-300 €"},
    };
}

// A value as SQLite holds it: its storage class and an SQL expression it is equal to (IS). A
// real is compared with SQLite's own reading of the number's text: SQLite 3.40 reads
// 1.7976931348623157e+308 one unit in the last place low, whichever way the text reaches it.
struct SqliteValue {
    std::string type;
    std::string expression;
};
inline SqliteValue Integer(const char* digits) { return {"integer", digits}; }
inline SqliteValue Real(const char* number) { return {"real", number}; }
// A text, given as UTF-8; compared through its bytes, so that any byte can be in it.
inline SqliteValue Text(const std::string& utf8) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char b : utf8) {
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    return {"text", "CAST(X'" + hex + "' AS TEXT)"};
}
// Null and the empty text both arrive as the empty text.
inline SqliteValue Empty() { return Text(""); }

// Checks each expected row of an SQLite table against what the database holds: per value,
// whether its storage class and value are the expected ones, with its SQL text (in hexadecimal,
// so that any byte survives the trip) in the failure message. names: each column as the query
// names it, the first the row's key. query(sql) runs a query in the database and returns its
// output with '|' between values.
template <class Query>
void ExpectSqliteRows(const std::vector<std::string>& names, const std::string& table,
                      const std::vector<std::vector<SqliteValue>>& rows, Query&& query) {
    for (const auto& row : rows) {
        std::vector<std::string> selected;
        for (size_t k = 0; k < names.size(); ++k) {
            const std::string& name = names[k];
            selected.push_back("typeof(" + name + ") = '" + row[k].type + "' AND " + name + " IS " + row[k].expression);
            selected.push_back("hex(typeof(" + name + ") || ' ' || quote(" + name + "))");
        }
        std::string out = query("SELECT " + Join(selected, ", ") + " FROM " + table + " WHERE " + names[0] + " IS " +
                                row[0].expression + ";\n");
        ASSERT_FALSE(out.empty()) << "no row " << row[0].expression;
        if (out.back() == '\n') out.pop_back();
        std::vector<std::string> fields;
        std::stringstream split(out);
        for (std::string f; std::getline(split, f, '|');) fields.push_back(f);
        ASSERT_EQ(fields.size(), 2 * names.size()) << out;
        for (size_t k = 0; k < names.size(); ++k) {
            EXPECT_EQ(fields[2 * k], "1") << "row " << row[0].expression << ", column " << names[k] << ": expected "
                                          << row[k].type << " " << row[k].expression << ", got "
                                          << FromHex(fields[2 * k + 1]);
        }
    }
}

// What SQLite gives back after its CSV import, ordered by ID.
inline std::vector<std::vector<SqliteValue>> SqliteRows() {
    const SqliteValue e = Empty();
    return {
        {Integer("1"), Integer("1"), Text("123.45"), Integer("12345678901234"), Text("2023-12-31"),
         Text("Grüße € \\ Ende"), Text("Ciudad"), Text("line1\r\nline2\ttab \\N end"), Text("0001ff5c090d0a"),
         Text("47494638396100"), Text("varchar \"quoted\", comma"), Text("2024-02-29"), Real("0.30000000000000004"),
         Integer("-5"), Integer("-1"), Text("13:05:09"), Text("2023-12-31 13:05:09.123"), Text("000120022000"),
         Real("1.5"), Text("1.2345"), Integer("-9007199254740993"), Integer("5"), Text("1850-06-15 14:30:00"),
         Text("Ωmega Жук"), Text("שלום"), Text("ไทย Ελλάδα Žluťoučký 😀\t\\")},
        // SQLite keeps no negative zero: -0 arrives as the real 0.
        {Integer("2"), Integer("0"), Text("-0.01"), Integer("-9223372036854775807"), Text("0001-01-01"), e,
         Text("\\N"), Text("\\"), Text("00"), e, Text("\t"), Text("1899-12-30"), Real("1.7976931348623157e+308"),
         Integer("2147483647"), Integer("32767"), Text("23:59:59.999"), Text("9999-12-31 23:59:59.999"),
         Text("ffffffffffff"), Real("0.0"), Text("-922337203685477.5807"), Integer("9223372036854775807"),
         Integer("-1"), Text("0001-01-01 00:00:00"), e, Text("a\tb"), Text("x\uFFFDy")},
        {Integer("3"), e, e, e, e, e, e, e, e, e, e, e, e, e, e, e, e, Text("202020202020"), e, e, e, e, e, e, e, e},
        // SQLite has no infinities or NaN: their texts arrive as texts.
        {Integer("4"), e, Text("1.2345678901234567"), e, Text("1850-06-15"), Text("lead"), e, Text(" both \r"), e, e,
         e, e, Real("5e-324"), e, e, Text("00:00:00"), Text("1899-12-30 00:00:00"), Text("202020202020"),
         Text("-Infinity"), e, e, e, Text("1899-12-30 12:00:00"), e, e, e},
        {Integer("5"), e, e, e, e, e, e, e, e, e, e, e, Text("NaN"), e, e, e, e, Text("202020202020"),
         Text("Infinity"), e, e, e, e, e, e, Text("1e-300 €")},
    };
}

}  // namespace qz::test::roundtrip
