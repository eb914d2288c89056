// The rows of a Parquet conversion between the line writer and the Parquet writer: encoded rows
// given to the row sink in any pieces make the file that the same values appended to a Parquet
// writer directly make.
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "output/ParquetRows.h"
#include "output/parquet/ParquetWriter.h"

namespace qz {
namespace {

using parquet::TColumnSpec;
using parquet::TLogical;
using parquet::TPhysical;

std::vector<TColumnSpec> Columns() {
    return {
        {"b", TPhysical::Boolean}, {"i", TPhysical::Int32}, {"l", TPhysical::Int64}, {"d", TPhysical::Double},
        parquet::DecimalColumn("m", 38, 2), {"s", TPhysical::ByteArray, TLogical::String},
    };
}

// One row's values: null where the optional is empty.
struct Row {
    std::optional<bool> b;
    std::optional<int32_t> i;
    std::optional<int64_t> l;
    std::optional<double> d;
    std::optional<__int128> m;
    std::optional<std::string> s;
};

std::vector<Row> Rows() {
    const __int128 big = static_cast<__int128>(std::numeric_limits<int64_t>::max()) * 1000 + 7;
    return {
        {true, 1, -1, 0.5, 12345, std::string("abc")},
        {false, std::numeric_limits<int32_t>::min(), std::numeric_limits<int64_t>::max(),
         std::numeric_limits<double>::quiet_NaN(), -big, std::string("")},
        {{}, {}, {}, {}, {}, {}},
        {true, 0, 0, -std::numeric_limits<double>::infinity(), 0, std::string("x\0y\x08\xff", 5)},
        {{}, 7, {}, 1e300, {}, std::string(3000, 'q')},
    };
}

// The rows as the value writer encodes them, one after the other.
std::string Encoded(const std::vector<Row>& rows) {
    std::string text;
    TLineOut out;
    for (const Row& r : rows) {
        out.Begin(text);
        r.b ? PutRowBoolean(out, *r.b) : PutRowNull(out);
        r.i ? PutRowInt32(out, *r.i) : PutRowNull(out);
        r.l ? PutRowInt64(out, *r.l) : PutRowNull(out);
        r.d ? PutRowDouble(out, *r.d) : PutRowNull(out);
        r.m ? PutRowDecimal(out, *r.m) : PutRowNull(out);
        if (r.s) {
            EXPECT_TRUE(PutRowBytes(out, *r.s));
        } else {
            PutRowNull(out);
        }
        out.Put(kRowEndText);
        out.Flush();
    }
    return text;
}

parquet::TWriterOptions Options() {
    parquet::TWriterOptions options;
    options.rowGroupBytes = 4000;  // several row groups
    options.keyValueMetadata = {{"k", "v"}};
    return options;
}

// The file of the same values appended to a Parquet writer directly.
std::vector<unsigned char> Reference(const std::vector<Row>& rows) {
    TMemoryStream file;
    parquet::TParquetWriter w(file, Columns(), Options());
    for (const Row& r : rows) {
        r.b ? w.AppendBoolean(0, *r.b) : w.AppendNull(0);
        r.i ? w.AppendInt32(1, *r.i) : w.AppendNull(1);
        r.l ? w.AppendInt64(2, *r.l) : w.AppendNull(2);
        r.d ? w.AppendDouble(3, *r.d) : w.AppendNull(3);
        r.m ? w.AppendDecimal(4, *r.m) : w.AppendNull(4);
        r.s ? w.AppendBytes(5, *r.s) : w.AppendNull(5);
        w.EndRow();
    }
    w.Finish();
    return file.Bytes();
}

// The file of the encoded rows written to a row sink in pieces of the given sizes (the last
// piece takes the rest).
std::vector<unsigned char> ThroughSink(const std::string& encoded, const std::vector<size_t>& pieces) {
    TMemoryStream file;
    TParquetRowSink sink(file);
    sink.Begin(Columns(), Options());
    size_t at = 0;
    for (const size_t n : pieces) {
        const size_t size = std::min(n, encoded.size() - at);
        sink.Write(encoded.data() + at, static_cast<int64_t>(size));
        at += size;
        EXPECT_EQ(sink.Position(), static_cast<int64_t>(at));
    }
    sink.Write(encoded.data() + at, static_cast<int64_t>(encoded.size() - at));
    sink.Finish();
    return file.Bytes();
}

TEST(ParquetRows, AnyPiecesMakeTheFileOfTheValuesAppendedDirectly) {
    const std::vector<Row> rows = Rows();
    const std::vector<unsigned char> wanted = Reference(rows);
    const std::string encoded = Encoded(rows);
    EXPECT_TRUE(ThroughSink(encoded, {}) == wanted) << "in one write";
    for (size_t cut = 1; cut < encoded.size(); ++cut) {
        ASSERT_TRUE(ThroughSink(encoded, {cut}) == wanted) << "cut at byte " << cut;
    }
    EXPECT_TRUE(ThroughSink(encoded, std::vector<size_t>(encoded.size(), 1)) == wanted) << "byte by byte";
    // Many rows, so that row groups are written while rows arrive.
    std::vector<Row> many;
    for (int k = 0; k < 300; ++k) many.insert(many.end(), rows.begin(), rows.end());
    EXPECT_TRUE(ThroughSink(Encoded(many), {1000, 7, 65536, 3}) == Reference(many));
}

TEST(ParquetRows, MisuseIsRefused) {
    const std::string encoded = Encoded(Rows());
    TMemoryStream file;
    TParquetRowSink sink(file);
    EXPECT_THROW(sink.Write(encoded.data(), 1), std::logic_error) << "rows before the file began";
    sink.Begin(Columns(), Options());
    // A row that ends is kept waiting for the rest; the file cannot end inside it.
    sink.Write(encoded.data(), 5);
    EXPECT_THROW(sink.Finish(), std::logic_error);
    TMemoryStream other;
    TParquetRowSink unknown(other);
    unknown.Begin(Columns(), Options());
    const char tag = 42;
    EXPECT_THROW(unknown.Write(&tag, 1), std::logic_error);
    EXPECT_THROW(unknown.Seek(3, SeekOrigin::Begin), std::logic_error);
}

TEST(ParquetRows, AbandonedSinkTakesAndDropsRows) {
    const std::string encoded = Encoded(Rows());
    TMemoryStream file;
    TParquetRowSink sink(file);
    sink.Begin(Columns(), Options());
    sink.Write(encoded.data(), 10);
    const std::vector<unsigned char> begun = file.Bytes();
    sink.Abandon();
    sink.Write(encoded.data(), static_cast<int64_t>(encoded.size()));
    EXPECT_EQ(sink.Position(), static_cast<int64_t>(10 + encoded.size()));
    EXPECT_TRUE(file.Bytes() == begun);
    EXPECT_EQ(std::string(begun.begin(), begun.end()), "PAR1");
}

}  // namespace
}  // namespace qz
