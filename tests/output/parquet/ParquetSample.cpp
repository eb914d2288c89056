// Writes sample Parquet files for the read-back check (tests/readers/check_parquet.mjs): every
// column type with its edge values, nulls, a low-cardinality text column, several row groups
// and pages, once per compression. Beside each file, NAME.json holds the values written, as
// text, from the same source rows:
//   { "columns": [{"name", "physical", "logical", "duckdb"}], "rows": [[text or null, ...]] }
// Doubles are written as the 16 hex digits of their bits, binary values as upper-case hex,
// decimals as their exact decimal text, dates as days, times and timestamps as milliseconds.
//
//   parquet_sample OUTPUT_FOLDER
#include "output/parquet/ParquetWriter.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace qz::parquet;

namespace {

using TText = std::optional<std::string>;

// Digits come from repeated % 10 and / 10 on the signed value. For a negative value C++ truncation
// makes each remainder zero or negative, so each digit is negated rather than v itself, and no
// negation of v is ever needed. For example, -12 gives remainder -2, so '2', then v = -1 gives
// remainder -1, so '1', which reads "12" and returns "-12".
std::string Int128Text(__int128 v) {
    if (v == 0) return "0";
    const bool negative = v < 0;
    std::string digits;
    while (v != 0) {
        const int d = static_cast<int>(v % 10);
        digits.insert(digits.begin(), static_cast<char>('0' + (negative ? -d : d)));
        v /= 10;
    }
    return negative ? "-" + digits : digits;
}

// Works on the absolute value, then pads with zeros to at least scale + 1 digits so a digit always
// stands before the point. For example, unscaled -5 at scale 3: "5" becomes "0005", then the point
// goes in at index 1 for "0.005", and the sign makes "-0.005". At scale 0 no point is inserted.
std::string DecimalText(__int128 unscaled, int scale) {
    std::string digits = Int128Text(unscaled < 0 ? -unscaled : unscaled);
    if (static_cast<int>(digits.size()) <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
    if (scale > 0) digits.insert(digits.size() - scale, ".");
    return (unscaled < 0 ? "-" : "") + digits;
}

// Two upper-case hex digits per byte, high nibble first. Iterating as unsigned char keeps bytes of
// 0x80 and above from indexing with a negative value.
std::string Hex(std::string_view bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The raw 64-bit pattern as 16 lower-case hex digits, so NaN, -0.0 and denormals are compared bit
// for bit; the buffer has 17 chars for the digits and the terminator.
std::string DoubleBits(double v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(std::bit_cast<uint64_t>(v)));
    return text;
}

std::string JsonString(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// 10^digits - 1, the largest unscaled value a decimal of that precision holds.
__int128 Nines(int digits) {
    __int128 v = 1;
    for (int d = 0; d < digits; ++d) v *= 10;
    return v - 1;
}

// One column: its definition, DuckDB's name for its type, and a function that appends row r's value
// (or null) and returns the value's text for the expected file.
struct TSampleColumn {
    // Schema entry for the column; kColumns order gives the column index the writer and the JSON
    // both use.
    TColumnSpec definition;
    const char* duckdb;
    // Captureless lambdas in kColumns convert to this plain function pointer. It must append
    // exactly one value or null to the given column and return std::nullopt exactly when it
    // appended a null.
    TText (*write)(TParquetWriter&, size_t column, int row);
};

// IsNull never fires below this row, so the edge values in the first rows and each column's single
// forced null stay at fixed rows.
constexpr int kEdgeRows = 12;
constexpr int kRows = 3000;

// The same rows for every column (18, 31, 44, ...), so those rows are null across the whole table.
bool IsNull(int row) { return row >= kEdgeRows && row % 13 == 5; }

// Returns the row's edge value while row is below the table size, else nullptr so the caller falls
// back to its formula.
template <typename T, size_t N>
const T* Edge(const T (&edges)[N], int row) {
    return row < static_cast<int>(N) ? &edges[row] : nullptr;
}

// Appending the null and returning nullopt together keep the file and the JSON in step.
TText Null(TParquetWriter& w, size_t c) {
    w.AppendNull(c);
    return std::nullopt;
}

// Each column forces one null at the first row after its edge table (row 2 for flag, which has
// none), so no edge value is displaced.
const TSampleColumn kColumns[] = {
    {{"flag", TPhysical::Boolean}, "BOOLEAN",
     [](TParquetWriter& w, size_t c, int row) -> TText {
         if (row == 2 || IsNull(row)) return Null(w, c);
         const bool v = row % 3 != 0;
         w.AppendBoolean(c, v);
         return v ? "true" : "false";
     }},
    {{"i32", TPhysical::Int32}, "INTEGER",
     [](TParquetWriter& w, size_t c, int row) -> TText {
         static const int32_t edges[] = {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 0, -1};
         if (row == 4 || IsNull(row)) return Null(w, c);
         // Row * 7919 stays within int32 for rows below kRows, and the result lies in [-50000,
         // 49999].
         const int32_t v = Edge(edges, row) ? *Edge(edges, row) : (row * 7919) % 100000 - 50000;
         w.AppendInt32(c, v);
         return std::to_string(v);
     }},
    {{"i16", TPhysical::Int32, TLogical::Int16}, "SMALLINT",
     [](TParquetWriter& w, size_t c, int row) -> TText {
         static const int32_t edges[] = {-32768, 32767, 0};
         if (row == 3 || IsNull(row)) return Null(w, c);
         const int32_t v = Edge(edges, row) ? *Edge(edges, row) : row % 2000 - 1000;
         w.AppendInt32(c, v);
         return std::to_string(v);
     }},
    {{"i64", TPhysical::Int64}, "BIGINT",
     [](TParquetWriter& w, size_t c, int row) -> TText {
         static const int64_t edges[] = {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), -1};
         if (row == 3 || IsNull(row)) return Null(w, c);
         // The product is taken in int64, so 2999 * 1000000007 does not overflow.
         const int64_t v = Edge(edges, row) ? *Edge(edges, row) : int64_t{row} * 1000000007LL - 1500000000000LL;
         w.AppendInt64(c, v);
         return std::to_string(v);
     }},
    {{"dbl", TPhysical::Double}, "DOUBLE",
     [](TParquetWriter& w, size_t c, int row) -> TText {
         static const double edges[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                        -std::numeric_limits<double>::infinity(), -0.0, 0.0,
                                        std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
                                        std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(), 0.1};
         if (row == 10 || IsNull(row)) return Null(w, c);
         // Multiples of 1/8 are exact in binary, so the hex bits of the expected text are
         // reproducible.
         const double v = Edge(edges, row) ? *Edge(edges, row) : (row - 1500) / 8.0;
         w.AppendDouble(c, v);
         return DoubleBits(v);
     }},
    {DecimalColumn("dec19", 19, 4), "DECIMAL(19,4)",
     [](TParquetWriter& w, size_t c, int row) -> TText {
         // The two extremes of 19 digits, which need the ninth byte of storage for their sign.
         static const __int128 edges[] = {Nines(19), -Nines(19), -1, 1, 0, -12345678901234567LL};
         if (row == 6 || IsNull(row)) return Null(w, c);
         // Magnitude stays under 1500 * 1234567890123, well inside 19 digits.
         const __int128 v = Edge(edges, row) ? *Edge(edges, row) : static_cast<__int128>(row - 1500) * 1234567890123LL;
         w.AppendDecimal(c, v);
         return DecimalText(v, 4);
     }},
    {DecimalColumn("dec5", 5, 2), "DECIMAL(5,2)",
     [](TParquetWriter& w, size_t c, int row) -> TText {
         static const __int128 edges[] = {99999, -99999, -1, 0};
         if (row == 4 || IsNull(row)) return Null(w, c);
         // For rows below kRows, row * 37 stays under 199999, so the result lies in [-99999,
         // 11964]. For example, row 12 gives -99555, written as "-995.55".
         const __int128 v = Edge(edges, row) ? *Edge(edges, row) : (row * 37) % 199999 - 99999;
         w.AppendDecimal(c, v);
         return DecimalText(v, 2);
     }},
    {DecimalColumn("dec15", 15, 3), "DECIMAL(15,3)",
     [](TParquetWriter& w, size_t c, int row) -> TText {
         static const __int128 edges[] = {Nines(15), -Nines(15), -5};
         if (row == 3 || IsNull(row)) return Null(w, c);
         // At most 2999 * 98765432109, which is below 10^15 - 1, so it fits precision 15.
         const __int128 v = Edge(edges, row) ? *Edge(edges, row) : static_cast<__int128>(row) * -98765432109LL;
         w.AppendDecimal(c, v);
         return DecimalText(v, 3);
     }},
    {{"day", TPhysical::Int32, TLogical::Date}, "DATE",
     [](TParquetWriter& w, size_t c, int row) -> TText {
         // 0001-01-01, 1969-12-31, 1970-01-01, 1900-03-01, 9999-12-31
         static const int32_t edges[] = {-719162, -1, 0, -25508, 2932896};
         if (row == 5 || IsNull(row)) return Null(w, c);
         const int32_t v = Edge(edges, row) ? *Edge(edges, row) : row * 11 - 9000;
         w.AppendInt32(c, v);
         return std::to_string(v);
     }},
    {{"clock", TPhysical::Int32, TLogical::TimeMillis}, "TIME",
     [](TParquetWriter& w, size_t c, int row) -> TText {
         static const int32_t edges[] = {0, 86399999, 45296789};
         if (row == 3 || IsNull(row)) return Null(w, c);
         // The modulus keeps each value within [0, 86399999].
         const int32_t v = Edge(edges, row) ? *Edge(edges, row) : (row * 28801) % 86400000;
         w.AppendInt32(c, v);
         return std::to_string(v);
     }},
    {{"stamp", TPhysical::Int64, TLogical::TimestampMillis}, "TIMESTAMP",
     [](TParquetWriter& w, size_t c, int row) -> TText {
         // 0001-01-01, 1969-12-31 23:59:59.999, the epoch, 9999-12-31 23:59:59.999
         static const int64_t edges[] = {-62135596800000LL, -1, 0, 253402300799999LL};
         if (row == 4 || IsNull(row)) return Null(w, c);
         const int64_t v = Edge(edges, row) ? *Edge(edges, row) : int64_t{row} * 86400123LL - 100000000000LL;
         w.AppendInt64(c, v);
         return std::to_string(v);
     }},
    {{"text", TPhysical::ByteArray, TLogical::String}, "VARCHAR",
     [](TParquetWriter& w, size_t c, int row) -> TText {
         // The quote, backslash and tab exercise JsonString's escapes; "\x7F" passes through it
         // unescaped.
         static const std::string edges[] = {"", "Zürich – 東京 🚀", "quote \" backslash \\ tab\t", "\x7F", "é",
                                             std::string(100, 'm')};
         if (row == 6 || IsNull(row)) return Null(w, c);
         const std::string v = Edge(edges, row) ? *Edge(edges, row) : "row " + std::to_string(row) + " ü";
         w.AppendBytes(c, v);
         return v;
     }},
    {{"blob", TPhysical::ByteArray}, "BLOB",
     [](TParquetWriter& w, size_t c, int row) -> TText {
         static const std::string edges[] = {std::string("\0", 1), std::string("a\0b\xFF", 4), ""};
         if (row == 3 || IsNull(row)) return Null(w, c);
         // One to five copies of the row's low byte.
         const std::string v = Edge(edges, row) ? *Edge(edges, row) : std::string(1 + row % 5, static_cast<char>(row));
         w.AppendBytes(c, v);
         return Hex(v);
     }},
    {{"kind", TPhysical::ByteArray, TLogical::String}, "VARCHAR",
     [](TParquetWriter& w, size_t c, int row) -> TText {
         // Only a handful of distinct values across 3000 rows.
         static const char* kinds[] = {"alpha", "beta", "gamma", "", "δέλτα"};
         if (row == 1 || IsNull(row)) return Null(w, c);
         // Whatever the row, the index (row * row) % 5 stays in range of kinds.
         const std::string v = kinds[(row * row) % 5];
         w.AppendBytes(c, v);
         return v;
     }},
    {{"code", TPhysical::FixedLenByteArray, TLogical::None, 0, 0, 3}, "BLOB",
     [](TParquetWriter& w, size_t c, int row) -> TText {
         if (row == 0 || IsNull(row)) return Null(w, c);
         // Low byte of row, 255 minus that byte, then row >> 8.
         const std::string v = {static_cast<char>(row), static_cast<char>(255 - row % 256), static_cast<char>(row >> 8)};
         w.AppendBytes(c, v);
         return Hex(v);
     }},
};

// Indexed by the enums' integer values, so these arrays must list names in TPhysical's and
// TLogical's declared order.
const char* kPhysicalNames[] = {"BOOLEAN", "INT32", "INT64", "DOUBLE", "BYTE_ARRAY", "FIXED_LEN_BYTE_ARRAY"};
const char* kLogicalNames[] = {"", "STRING", "INT16", "DATE", "TIME_MILLIS", "TIMESTAMP_MILLIS", "DECIMAL"};

void WriteSample(const std::string& folder, const std::string& name, TCompression compression) {
    std::vector<TColumnSpec> definitions;
    for (const TSampleColumn& column : kColumns) definitions.push_back(column.definition);
    auto file = qz::TFileStream::Create(folder + "/" + name + ".parquet");
    TWriterOptions options;
    options.compression = compression;
    // Limits far below the data written, so the 3000 rows run through the writer's row group and
    // page boundaries.
    options.rowGroupBytes = 48 << 10;
    options.pageBytes = 4 << 10;
    options.keyValueMetadata = {{"source", "quillex sample"}};
    TParquetWriter writer(*file, definitions, options);

    std::string json = "{\"columns\":[";
    for (size_t c = 0; c < definitions.size(); ++c) {
        json += (c ? "," : "") + std::string("{\"name\":") + JsonString(definitions[c].name) + ",\"physical\":\"" +
                kPhysicalNames[static_cast<int>(definitions[c].physical)] + "\",\"logical\":\"" +
                kLogicalNames[static_cast<int>(definitions[c].logical)] + "\",\"duckdb\":\"" + kColumns[c].duckdb + "\"}";
    }
    json += "],\"rows\":[\n";
    // Every column is written once, in index order, before EndRow, and the JSON row is built from
    // the same returned texts.
    for (int row = 0; row < kRows; ++row) {
        json += row ? ",\n[" : "[";
        for (size_t c = 0; c < definitions.size(); ++c) {
            const TText text = kColumns[c].write(writer, c, row);
            json += (c ? "," : "") + (text ? JsonString(*text) : std::string("null"));
        }
        json += "]";
        writer.EndRow();
    }
    json += "]}\n";
    // Finish completes the Parquet file before the expected file is written; binary mode keeps
    // "\n" untranslated.
    writer.Finish();
    std::ofstream(folder + "/" + name + ".json", std::ios::binary) << json;
}

}  // namespace

// Exit code 2 on bad usage, 1 if any of the three writes throws, which leaves the later files
// unwritten.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: parquet_sample OUTPUT_FOLDER\n";
        return 2;
    }
    try {
        WriteSample(argv[1], "sample_none", TCompression::None);
        WriteSample(argv[1], "sample_snappy", TCompression::Snappy);
        WriteSample(argv[1], "sample_zstd", TCompression::Zstd);
    } catch (const std::exception& e) {
        std::cerr << "parquet_sample: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
