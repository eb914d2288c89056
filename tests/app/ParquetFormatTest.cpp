// /format=parquet end to end: the round-trip table of every field type and edge value converted
// by the real quillex and read back by two independent readers, DuckDB and hyparquet
// (tests/readers/check_table.mjs): the types, every value, Null and the empty text told apart,
// statistics, compression and metadata; a folder run read as one table; names made unique; the
// option rules; and a run that fails leaves no target.
//
// The read-back tests skip, saying why, when node or the readers are missing; under continuous
// integration (CI=true, NeedProgram.h) they fail instead.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>

#include "ConvertFixture.h"
#include "NeedProgram.h"
#include "RoundTripSupport.h"
#include "RoundTripTable.h"
#include "output/ValueEncoders.h"

namespace qz::test {
namespace {

using namespace roundtrip;

// A column as the readers see it: DuckDB's type, the physical and converted type of
// parquet_schema, and a decimal's scale.
struct ReadColumn {
    std::string name;
    std::string duckdb;
    std::string physical;
    std::string converted;
    int scale = 0;
};

// A value as check_table.mjs compares it: DuckDB's text, a double by the hexadecimal of its
// bits, a blob in hexadecimal; std::nullopt for Null.
using Value = std::optional<std::string>;
const Value N = std::nullopt;

Value Bits(double x) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto bits = std::bit_cast<uint64_t>(x);
    std::string text;
    for (int shift = 60; shift >= 0; shift -= 4) text += kHex[(bits >> shift) & 15];
    return text;
}

// The round-trip table's columns in the file, in table order.
std::vector<ReadColumn> RoundTripColumns() {
    const ReadColumn text{"", "VARCHAR", "BYTE_ARRAY", "UTF8"}, blob{"", "BLOB", "BYTE_ARRAY", ""};
    const ReadColumn money{"", "DECIMAL(19,4)", "FIXED_LEN_BYTE_ARRAY", "DECIMAL", 4};
    const ReadColumn date{"", "DATE", "INT32", "DATE"}, stamp{"", "TIMESTAMP", "INT64", "TIMESTAMP_MILLIS"};
    const ReadColumn int32{"", "INTEGER", "INT32", ""}, int64{"", "BIGINT", "INT64", ""};
    std::vector<ReadColumn> columns = {
        int32,  // ID AutoInc
        {"", "BOOLEAN", "BOOLEAN", ""},
        {"", "DECIMAL(20,2)", "FIXED_LEN_BYTE_ARRAY", "DECIMAL", 2},
        {"", "DECIMAL(20,0)", "FIXED_LEN_BYTE_ARRAY", "DECIMAL", 0},
        date, text, text, text, blob, blob, text, date,
        {"", "DOUBLE", "DOUBLE", ""},
        int32,
        {"", "SMALLINT", "INT32", "INT_16"},
        {"", "TIME", "INT32", "TIME_MILLIS"},
        stamp, blob, money, money, int64, int64, stamp, text, text, text,
    };
    const auto fields = Columns();
    for (size_t k = 0; k < columns.size(); ++k) columns[k].name = fields[k].field.name;
    return columns;
}

// What the readers give back for the round-trip table, ordered as the records are. Numeric(20,2)
// holds no value with more decimals, Currency amounts show four decimals and no infinity fits
// them: those are Null, as in the scripts.
std::vector<std::vector<Value>> RoundTripRows() {
    return {
        {"1", "true", "123.45", "12345678901234", "2023-12-31", "Grüße € \\ Ende", "Ciudad",
         "line1\r\nline2\ttab \\N end", "0001FF5C090D0A", "47494638396100", "varchar \"quoted\", comma",
         "2024-02-29", Bits(0.1 + 0.2), "-5", "-1", "13:05:09", "2023-12-31 13:05:09.123", "000120022000", "1.5000",
         "1.2345", "-9007199254740993", "5", "1850-06-15 14:30:00", "Ωmega Жук", "שלום",
         "ไทย Ελλάδα Žluťoučký 😀\t\\"},
        {"2", "false", "-0.01", "-9223372036854775807", "0001-01-01", "", "\\N", "\\", "00", N, "\t", "1899-12-30",
         Bits(std::numeric_limits<double>::max()), "2147483647", "32767", "23:59:59.999", "9999-12-31 23:59:59.999",
         "FFFFFFFFFFFF", "0.0000", "-922337203685477.5807", "9223372036854775807", "-1", "0001-01-01 00:00:00", "",
         "a\tb", "x\uFFFDy"},
        {"3", N, N, N, N, "", "", N, N, N, N, N, N, N, N, N, N, "202020202020", N, N, N, N, N, "", "", N},
        {"4", N, N, N, "1850-06-15", "lead", "", " both \r", N, N, N, N,
         Bits(std::numeric_limits<double>::denorm_min()), N, N, "00:00:00", "1899-12-30 00:00:00", "202020202020", N,
         N, N, N, "1899-12-30 12:00:00", "", "", N},
        {"5", N, N, N, N, "", "", N, N, N, N, N, Bits(std::numeric_limits<double>::quiet_NaN()), N, N, N, N,
         "202020202020", N, N, N, N, N, "", "", "1e-300 €"},
    };
}

std::string Json(std::string_view text) {
    std::string out;
    AppendJsonString(out, text);
    return out;
}

// The expected-values file of check_table.mjs.
std::string ExpectedJson(const std::vector<ReadColumn>& columns, const std::vector<std::vector<Value>>& rows,
                         const std::string& compression,
                         const std::vector<std::pair<std::string, std::string>>& metadata) {
    std::string json = "{\"columns\":[";
    for (size_t k = 0; k < columns.size(); ++k) {
        const ReadColumn& c = columns[k];
        json += (k ? "," : "") + std::string("{\"name\":") + Json(c.name) + ",\"duckdb\":" + Json(c.duckdb) +
                ",\"physical\":" + Json(c.physical) + ",\"converted\":" + Json(c.converted) +
                ",\"scale\":" + std::to_string(c.scale) + "}";
    }
    json += "],\"rows\":[";
    for (size_t r = 0; r < rows.size(); ++r) {
        json += r ? ",[" : "[";
        for (size_t k = 0; k < rows[r].size(); ++k) json += (k ? "," : "") + (rows[r][k] ? Json(*rows[r][k]) : "null");
        json += "]";
    }
    json += "],\"compression\":" + Json(compression) + ",\"metadata\":{";
    for (size_t k = 0; k < metadata.size(); ++k) {
        json += (k ? "," : "") + Json(metadata[k].first) + ":" + Json(metadata[k].second);
    }
    return json + "}}";
}

std::string FieldTypesJson() {
    std::string types = "[";
    for (const Column& c : Columns()) types += (types.size() > 1 ? "," : "") + Json(FieldTypeName(c.field.type));
    return types + "]";
}

class ParquetFormat : public ConvertFixture {
protected:
    // Runs check_table.mjs on target (a file or a glob) against the expected file; why it could
    // not run, when it could not.
    std::string ReadBack(const std::string& target, const std::string& expected, std::string& output) {
        if (Shell("command -v node >/dev/null 2>&1") != 0) return "node is not installed";
        const std::string readers = QZ_READERS;
        if (!std::filesystem::exists(readers + "/node_modules/@duckdb/node-api") ||
            !std::filesystem::exists(readers + "/node_modules/hyparquet")) {
            return "the readers are not installed: (cd tests/readers && npm ci)";
        }
        WriteFile(Path("expected.json"), expected);
        const int status = Shell("cd '" + readers + "' && node check_table.mjs '" + target + "' '" +
                                 Path("expected.json") + "' > '" + Path("node.out") + "' 2>&1");
        output = ReadFile(Path("node.out"));
        EXPECT_EQ(status, 0) << output;
        return {};
    }
};

TEST_F(ParquetFormat, EveryFieldTypeAndValueReadsBackInBothReaders) {
    const std::string table = Table(Fields(), Records(), {}, "rt");
    const char* compressions[][2] = {{"", "ZSTD"}, {"/compression=snappy", "SNAPPY"}, {"/COMPRESSION=None", "UNCOMPRESSED"}};
    for (const auto& [option, name] : compressions) {
        SCOPED_TRACE(name);
        std::vector<std::string> args = {table, "rt.parquet", "/format=parquet"};
        if (*option) args.emplace_back(option);
        const RunResult r = RunQuillex(args, dir_);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Warning: 3 values their column cannot hold were written as null; the first in record 5, "
                         "field NUM.\n");
        std::string output;
        const std::string why = ReadBack(Path("rt.parquet"),
                                         ExpectedJson(RoundTripColumns(), RoundTripRows(), name,
                                                      {{"quillex.table", "rt"}, {"quillex.field_types", FieldTypesJson()}}),
                                         output);
        if (!why.empty()) QZ_SKIP_OR_FAIL_IN_CI(why);
    }
}

// The values whose column may not hold them as they are: a Currency amount (a double) rounded to
// four decimals or too large, Numeric texts of more digits than the column or no number, times
// outside their day, dates outside the years 1 to 9999. The file holds what the PostgreSQL
// script loads: the same values, the same Nulls, the same warning.
TEST_F(ParquetFormat, ValuesAgreeWithThePostgresScript) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> amounts = {0.1 + 0.2, 2.00005, -2.00015, 123456.78915, 0.00005, -0.00005,
                                         999999999999999.9, 1e15, -1e15, -0.0, inf, std::nan("")};
    const std::vector<std::string> numbers = {"12.5", "1234.56", "12345.6", "-999.99", "0.001", "1.10", " 7", "abc",
                                              "1e2", "", "-0.00", "999.995"};
    const std::vector<Cell> times = {Cell::Time(Ms(13, 5, 9, 7)), Cell::Time(Ms(25, 0, 0)), Cell::Time(0),
                                     Cell::Time(Ms(23, 59, 59, 999)), Cell::Time(-1)};
    const std::vector<Cell> days = {Cell::JulianDate(1721426), Cell::JulianDate(1721425), Cell::JulianDate(5373484),
                                    Cell::JulianDate(5373485), Cell::Date(1970, 1, 1)};
    std::vector<RecordSpec> records;
    for (size_t i = 0; i < amounts.size(); ++i) {
        records.push_back({{Cell::Int(static_cast<int64_t>(i) + 1), Cell::Double(amounts[i]), Cell::Text(numbers[i]),
                            times[i % times.size()], days[i % days.size()],
                            i % 2 ? days[i % days.size()] : Cell::JulianDate(2460000 + static_cast<int32_t>(i), 1234)}});
    }
    const std::string table = Table({{"ID", aftInteger}, {"CUR", aftCurrency}, {"NUM", aftNumeric, 7, 2},
                                     {"TIM", aftTime}, {"DAT", aftDate}, {"MDT", aftModTime}},
                                    records);
    const RunResult script = RunQuillex({table, "t.sql", "/format=postgresql"}, dir_);
    ASSERT_EQ(script.exitStatus, 0) << script.err;
    const RunResult parquet = RunQuillex({table, "t.parquet", "/format=parquet"}, dir_);
    ASSERT_EQ(parquet.exitStatus, 0) << parquet.err;
    EXPECT_EQ(parquet.err, script.err);
    EXPECT_NE(parquet.err, "");

    // The script's rows in COPY's text form, as DuckDB shows the file's values: decimals with
    // all the column's decimals, a ModTime at midnight with its time.
    const std::string sql = ReadFile(Path("t.sql"));
    const size_t begin = sql.find("FROM stdin;\n");
    ASSERT_NE(begin, std::string::npos) << sql;
    std::stringstream lines(sql.substr(begin + 12, sql.find("\\.\n", begin) - begin - 12));
    const int scales[] = {0, 4, 2, 0, 0, 0};
    std::vector<std::vector<Value>> rows;
    for (std::string line; std::getline(lines, line);) {
        std::vector<Value> row;
        std::stringstream values(line);
        int k = 0;
        for (std::string v; std::getline(values, v, '\t'); ++k) {
            if (v == "\\N") {
                row.push_back(N);
                continue;
            }
            if (scales[k] > 0) {
                const size_t point = v.find('.');
                const size_t decimals = point == std::string::npos ? 0 : v.size() - point - 1;
                if (point == std::string::npos) v += '.';
                v.append(static_cast<size_t>(scales[k]) - decimals, '0');
            }
            if (k == 5 && v.size() == 10) v += " 00:00:00";
            row.push_back(v);
        }
        rows.push_back(std::move(row));
    }
    ASSERT_EQ(rows.size(), amounts.size());
    const std::vector<ReadColumn> columns = {{"ID", "INTEGER", "INT32", ""},
                                             {"CUR", "DECIMAL(19,4)", "FIXED_LEN_BYTE_ARRAY", "DECIMAL", 4},
                                             {"NUM", "DECIMAL(7,2)", "INT32", "DECIMAL", 2},
                                             {"TIM", "TIME", "INT32", "TIME_MILLIS"},
                                             {"DAT", "DATE", "INT32", "DATE"},
                                             {"MDT", "TIMESTAMP", "INT64", "TIMESTAMP_MILLIS"}};
    std::string output;
    const std::string why = ReadBack(Path("t.parquet"), ExpectedJson(columns, rows, "ZSTD", {{"quillex.table", "t"}}),
                                     output);
    if (!why.empty()) QZ_SKIP_OR_FAIL_IN_CI(why);
}

// A folder's tables, each NAME.parquet, read by DuckDB as one table through a glob.
TEST_F(ParquetFormat, FolderRunReadsAsOneTable) {
    std::filesystem::create_directory(Path("db"));
    Table(Fields(), Records(), {}, "db/a");
    Table(Fields(), Records(), {}, "db/b");
    const RunResult r = RunQuillex({"db", "out", "/alltables", "/format=parquet", "/jobs=2"}, dir_);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(Path("out/a.parquet")));
    EXPECT_TRUE(std::filesystem::exists(Path("out/b.parquet")));
    auto rows = RoundTripRows();
    const auto once = rows;
    rows.insert(rows.end(), once.begin(), once.end());
    std::string output;
    const std::string why = ReadBack(Path("out/*.parquet"),
                                     ExpectedJson(RoundTripColumns(), rows, "ZSTD",
                                                  {{"quillex.field_types", FieldTypesJson()}}),
                                     output);
    if (!why.empty()) QZ_SKIP_OR_FAIL_IN_CI(why);
}

// A folder's tables converted side by side (/jobs=) and each with its threads (/threads=) give
// the files of the tables converted one by one with one thread.
TEST_F(ParquetFormat, SameBytesForEveryJobAndThreadCount) {
    std::filesystem::create_directory(Path("db"));
    const auto base = Records();
    for (const int count : {5000, 300, 4500}) {
        std::vector<RecordSpec> records;
        for (int i = 1; i <= count; ++i) {
            RecordSpec r = base[static_cast<size_t>(i) % base.size()];
            r.values.resize(Fields().size(), Cell::Null());
            r.values[0] = Cell::Int(i);
            r.deleted = i % 11 == 0;
            records.push_back(std::move(r));
        }
        Table(Fields(), records, {}, "db/t" + std::to_string(count));
    }
    std::vector<std::string> wanted;
    for (const char* name : {"t300", "t4500", "t5000"}) {
        const RunResult one = RunQuillex({std::string("db/") + name + ".adt", "one.parquet", "/format=parquet",
                                          "/rowgroup=1", "/threads=1"}, dir_);
        ASSERT_EQ(one.exitStatus, 0) << one.err;
        wanted.push_back(ReadFile(Path("one.parquet")));
    }
    for (const char* jobs : {"/jobs=1", "/jobs=2"}) {
        for (const char* threads : {"/threads=1", "/threads=2", "/threads=7"}) {
            SCOPED_TRACE(std::string(jobs) + " " + threads);
            std::filesystem::remove_all(Path("out"));
            const RunResult r = RunQuillex({"db", "out", "/alltables", "/format=parquet", "/rowgroup=1", jobs, threads},
                                           dir_);
            EXPECT_EQ(r.exitStatus, 0) << r.err;
            EXPECT_TRUE(ReadFile(Path("out/t300.parquet")) == wanted[0]);
            EXPECT_TRUE(ReadFile(Path("out/t4500.parquet")) == wanted[1]);
            EXPECT_TRUE(ReadFile(Path("out/t5000.parquet")) == wanted[2]);
        }
    }
}

// Field names that repeat or are empty are made unique as JSON lines' keys are (compared
// exactly, of any length), with the warning that says so.
TEST_F(ParquetFormat, RepeatedAndEmptyNamesMadeUnique) {
    const std::string longName(80, 'L');
    const std::string table = Table({{"a", aftInteger}, {"a", aftInteger}, {"", aftString, 3}, {"a_2", aftInteger},
                                     {longName, aftLogical}},
                                    {{{Cell::Int(1), Cell::Int(2), Cell::Text("x"), Cell::Int(3), Cell::Logical(true)}}});
    const RunResult r = RunQuillex({table, "t.parquet", "/format=parquet"}, dir_);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.err, "Warning: 3 field names were changed to make the Parquet file's column names unique; the first, "
                     "\"a\", is column \"a_2\".\n");
    const ReadColumn int32{"", "INTEGER", "INT32", ""};
    std::vector<ReadColumn> columns = {int32, int32, {"", "VARCHAR", "BYTE_ARRAY", "UTF8"}, int32,
                                       {"", "BOOLEAN", "BOOLEAN", ""}};
    const char* names[] = {"a", "a_2", "field3", "a_2_2"};
    for (size_t k = 0; k < 4; ++k) columns[k].name = names[k];
    columns[4].name = longName;
    std::string output;
    const std::string why = ReadBack(Path("t.parquet"),
                                     ExpectedJson(columns, {{"1", "2", "x", "3", "true"}}, "ZSTD",
                                                  {{"quillex.table", "t"},
                                                   {"quillex.field_types",
                                                    "[\"Integer\",\"Integer\",\"String\",\"Integer\",\"Logical\"]"}}),
                                     output);
    if (!why.empty()) QZ_SKIP_OR_FAIL_IN_CI(why);
}

TEST_F(ParquetFormat, OptionRules) {
    Table({{"N", aftInteger}}, {{{Cell::Int(1)}}});
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
    const Case refused[] = {
        {{"/format=parquet", "/h"}, "The option \"/h\" does not apply to /format=parquet.\n"},
        {{"/format=parquet", "/delimiter=;"}, "The option \"/delimiter=;\" does not apply to /format=parquet.\n"},
        {{"/qualifier=\\34", "/format=parquet"}, "The option \"/qualifier=\\34\" does not apply to /format=parquet.\n"},
        {{"/format=parquet", "/utf8"}, "The option \"/utf8\" does not apply to /format=parquet.\n"},
        {{"/format=parquet", "/table=x"}, "The option \"/table=x\" does not apply to /format=parquet.\n"},
        {{"/compression=zstd"}, "The option \"/compression=zstd\" does not apply to /format=text.\n"},
        {{"/format=jsonl", "/rowgroup=8"}, "The option \"/rowgroup=8\" does not apply to /format=jsonl.\n"},
        {{"/format=postgresql", "/Compression=none"},
         "The option \"/Compression=none\" does not apply to /format=postgresql.\n"},
        {{"/info", "/rowgroup=8"}, "The option \"/rowgroup=8\" does not apply to /format=text.\n"},
        {{"/format=parquet", "/compression=lz4"}, "The value of /compression= must be none, snappy or zstd: \"lz4\".\n"},
        {{"/format=parquet", "/rowgroup=0"}, "The value of /rowgroup= must be a whole number of MiB from 1 to 64: \"0\".\n"},
        {{"/format=parquet", "/rowgroup=65"},
         "The value of /rowgroup= must be a whole number of MiB from 1 to 64: \"65\".\n"},
        {{"/format=parquet", "/rowgroup=8x"},
         "The value of /rowgroup= must be a whole number of MiB from 1 to 64: \"8x\".\n"},
        {{"/format=parquet", "/fields=none"},
         "No field is exported, and a Parquet file needs a column. The target \"" + Path("out.txt") +
             "\" was not written.\n"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.message);
        std::string console;
        EXPECT_EQ(Convert(Path("t.adt"), c.options, 1, &console), "<none>");
        EXPECT_EQ(console, c.message);
    }
    // Accepted: a file that begins and ends with "PAR1".
    for (const char* rowGroup : {"/rowgroup=1", "/ROWGROUP=64"}) {
        const std::string file = Convert(Path("t.adt"), {"/format=Parquet", rowGroup, "/compression=SNAPPY"});
        ASSERT_GE(file.size(), 8u);
        EXPECT_EQ(file.substr(0, 4), "PAR1");
        EXPECT_EQ(file.substr(file.size() - 4), "PAR1");
    }
}

// A run that ends with an error leaves the target as it was (no file, or the file from before)
// and no file of its own beside it; the message says the target was not written. On standard
// output the file stops without its footer, and the message says so.
TEST_F(ParquetFormat, FailedRunLeavesNoTarget) {
    std::vector<RecordSpec> records;
    for (int i = 1; i <= 5000; ++i) records.push_back({{Cell::Int(i), Cell::Text(std::string(i % 50, 'x'))}});
    const std::string table = Table({{"ID", aftInteger}, {"S", aftString, 60}}, records);
    const std::string failing = "/filter=1/(ID-2500)<>0";
    for (const char* threads : {"/threads=1", "/threads=3"}) {
        SCOPED_TRACE(threads);
        std::filesystem::remove(Path("t.parquet"));
        RunResult r = RunQuillex({table, "t.parquet", "/format=parquet", "/rowgroup=1", failing, threads}, dir_);
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.out, "Floating point division by zero. The target \"t.parquet\" was not written.\n");
        EXPECT_FALSE(std::filesystem::exists(Path("t.parquet")));

        WriteFile(Path("t.parquet"), "the file before");
        r = RunQuillex({table, "t.parquet", "/format=parquet", failing, threads}, dir_);
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(ReadFile(Path("t.parquet")), "the file before");

        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) left.push_back(entry.path().filename());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(Join(left, " "), "t.adt t.parquet");
    }
    // The same run without the failing record replaces the file from before.
    const RunResult ok = RunQuillex({table, "t.parquet", "/format=parquet", "/filter=ID<>2500"}, dir_);
    EXPECT_EQ(ok.exitStatus, 0) << ok.out << ok.err;
    EXPECT_EQ(ReadFile(Path("t.parquet")).substr(0, 4), "PAR1");

    const RunResult streamed = RunQuillex({table, "-", "/format=parquet", failing}, dir_);
    EXPECT_EQ(streamed.exitStatus, 1);
    EXPECT_EQ(streamed.err, "Floating point division by zero. The Parquet file written to standard output ends "
                            "without its footer: no reader takes it.\n");
    // The rows before the failing record make no row group yet: only the file's beginning came out.
    EXPECT_EQ(streamed.out, "PAR1");
}

// The target's checks of every format stand: the table itself, its memo file.
TEST_F(ParquetFormat, TargetThatIsTheSourceIsRefused) {
    const std::string table = Table(Fields(), Records(), {}, "rt");
    const std::string before = ReadFile(table);
    for (const std::string& target : {table, Path("rt.adm"), Path("RT.ADM")}) {
        SCOPED_TRACE(target);
        const RunResult r = RunQuillex({table, target, "/format=parquet"}, dir_);
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.out, "The target file is the source table or its memo file.\n");
    }
    EXPECT_EQ(ReadFile(table), before);
}

}  // namespace
}  // namespace qz::test
