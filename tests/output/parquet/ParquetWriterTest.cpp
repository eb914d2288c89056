// Whole files from the writer: one worked out byte by byte, and the writer's choices and
// refusals (ParquetWriter.h).
#include "output/parquet/ParquetWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qz::parquet {
namespace {

// Copies the stream's contents into a TBytes so they compare with EXPECT_EQ.
TBytes Bytes(const TMemoryStream& stream) { return {stream.Bytes().begin(), stream.Bytes().end()}; }

// An empty createdBy leaves that field out of the footer. One optional INT32 column holds the rows
// 7 and null, which makes the file small enough to spell out.
TEST(ParquetWriter, SmallFileByteForByte) {
    TMemoryStream stream;
    TWriterOptions options;
    options.compression = TCompression::None;
    options.createdBy = "";
    options.keyValueMetadata = {{"k", "v"}};
    TParquetWriter writer(stream, {{"n", TPhysical::Int32}}, options);
    writer.AppendInt32(0, 7);
    writer.EndRow();
    writer.AppendNull(0);
    writer.EndRow();
    writer.Finish();
    // The null row counts as a row.
    EXPECT_EQ(writer.RowCount(), 2);

    // Thrift compact fields: 0x15 0x14 is i32 10 (zigzag 20). 0x2C jumps two field ids to the
    // nested data page header struct. Encoding 3 (RLE) is zigzag 6. The body is 4 + 2 + 4 = 10
    // bytes: a level length of 2, the bit-packed levels 0x03 0x01, and 7 little-endian. With its
    // 17-byte header the chunk is 27 bytes, which the footer writes as 0x36.
    TBytes expected = {'P', 'A', 'R', '1',
        // Page header: DATA_PAGE, 10 bytes uncompressed and stored, 2 values, PLAIN, levels RLE.
        0x15, 0x00, 0x15, 0x14, 0x15, 0x14, 0x2C, 0x15, 0x04, 0x15, 0x00, 0x15, 0x06, 0x15, 0x06, 0x00, 0x00,
        // Levels 1, 0 (2 bytes after their length), then the one value.
        0x02, 0x00, 0x00, 0x00, 0x03, 0x01, 0x07, 0x00, 0x00, 0x00};
    const TBytes footer = {
        0x15, 0x02,                                            // version 1
        0x19, 0x2C,                                            // schema: 2 elements
        0x48, 0x06, 's', 'c', 'h', 'e', 'm', 'a', 0x15, 0x02, 0x00,  // root, 1 child
        0x15, 0x02, 0x25, 0x02, 0x18, 0x01, 'n', 0x00,         // INT32, OPTIONAL, "n"
        0x16, 0x04,                                            // 2 rows
        0x19, 0x1C,                                            // 1 row group
        0x19, 0x1C,                                            //   1 column chunk
        0x26, 0x08,                                            //     file offset 4
        0x1C,                                                  //     metadata
        0x15, 0x02,                                            //       INT32
        0x19, 0x25, 0x00, 0x06,                                //       PLAIN, RLE
        0x19, 0x18, 0x01, 'n',                                 //       path "n"
        0x15, 0x00,                                            //       uncompressed
        0x16, 0x04, 0x16, 0x36, 0x16, 0x36,                    //       2 values, 27 bytes, 27 bytes
        0x26, 0x08,                                            //       data page at 4
        0x3C, 0x36, 0x02,                                      //       statistics: 1 null,
        0x28, 0x04, 0x07, 0x00, 0x00, 0x00,                    //         max 7
        0x18, 0x04, 0x07, 0x00, 0x00, 0x00, 0x11, 0x11, 0x00,  //         min 7, both exact
        0x19, 0x1C, 0x15, 0x00, 0x15, 0x00, 0x15, 0x02, 0x00,  //       1 DATA_PAGE PLAIN
        0x00, 0x00,
        0x16, 0x36, 0x16, 0x04, 0x26, 0x08, 0x16, 0x36, 0x14, 0x00, 0x00,  // 27 bytes, 2 rows, at 4, 27, ordinal 0
        0x19, 0x1C, 0x18, 0x01, 'k', 0x18, 0x01, 'v', 0x00,    // key "k", value "v"
        0x29, 0x1C, 0x1C, 0x00, 0x00,                          // column orders: TYPE_ORDER
        0x00};
    expected.insert(expected.end(), footer.begin(), footer.end());
    // The footer is shorter than 256 bytes here, so its 4-byte little-endian length is
    // footer.size() followed by three zeros, then the closing magic.
    expected.insert(expected.end(), {static_cast<uint8_t>(footer.size()), 0x00, 0x00, 0x00, 'P', 'A', 'R', '1'});
    EXPECT_EQ(Bytes(stream), expected);
}

// The first page header's type: 0x15 then zigzag(2) for a dictionary page, zigzag(0) for data.
TEST(ParquetWriter, DictionaryOnlyWhenItPays) {
    // A low-cardinality set and a single repeated long value expect a dictionary; one hundred
    // distinct values expect none.
    const struct {
        const char* name;
        std::function<std::string(int)> value;
        bool dictionary;
    } cases[] = {
        {"three distinct", [](int row) { return std::string(row % 3 == 0 ? "red" : row % 3 == 1 ? "green" : "blue"); }, true},
        {"all distinct", [](int row) { return "value " + std::to_string(row); }, false},
        {"one long value", [](int) { return std::string(200, 'x'); }, true},
    };
    for (const auto& c : cases) {
        TMemoryStream stream;
        TWriterOptions options;
        options.compression = TCompression::None;
        TParquetWriter writer(stream, {{"s", TPhysical::ByteArray, TLogical::String}}, options);
        for (int row = 0; row < 100; ++row) {
            writer.AppendBytes(0, c.value(row));
            writer.EndRow();
        }
        writer.Finish();
        const TBytes bytes = Bytes(stream);
        ASSERT_GT(bytes.size(), 6u);
        // Offset 4 is the first byte after the leading magic, that is, where the first page header
        // starts.
        EXPECT_EQ(bytes[4], 0x15) << c.name;
        EXPECT_EQ(bytes[5], c.dictionary ? 0x04 : 0x00) << c.name;
    }
}

// Small limits make the 500 rows cross the writer's row group and page limits. The id column alone
// is 4000 bytes against 2000.
TBytes WriteSample(TCompression compression) {
    TMemoryStream stream;
    TWriterOptions options;
    options.compression = compression;
    options.rowGroupBytes = 2000;
    options.pageBytes = 300;
    TParquetWriter writer(stream,
                          {{"id", TPhysical::Int64}, {"name", TPhysical::ByteArray, TLogical::String},
                           DecimalColumn("amount", 19, 4), {"flag", TPhysical::Boolean}},
                          options);
    for (int row = 0; row < 500; ++row) {
        writer.AppendInt64(0, row);
        // Every seventh name is null; the rest repeat eleven values, n0 to n10.
        if (row % 7 == 0) writer.AppendNull(1);
        else writer.AppendBytes(1, "n" + std::to_string(row % 11));
        writer.AppendDecimal(2, static_cast<__int128>(row) * -123456789);
        writer.AppendBoolean(3, row % 2 == 0);
        writer.EndRow();
    }
    writer.Finish();
    EXPECT_EQ(writer.RowCount(), 500);
    return Bytes(stream);
}

// Writing the same rows twice must give identical bytes for each compression, ending in the magic.
// Zstd must also come out smaller than no compression.
TEST(ParquetWriter, SameRowsSameBytes) {
    for (TCompression compression : {TCompression::None, TCompression::Snappy, TCompression::Zstd}) {
        const TBytes first = WriteSample(compression);
        EXPECT_EQ(first, WriteSample(compression));
        ASSERT_GT(first.size(), 8u);
        EXPECT_EQ(TBytes(first.end() - 4, first.end()), (TBytes{'P', 'A', 'R', '1'}));
    }
    EXPECT_LT(WriteSample(TCompression::Zstd).size(), WriteSample(TCompression::None).size());
}

TEST(ParquetWriter, WrongCallsAreLogicErrors) {
    const std::vector<TColumnSpec> columns = {{"i", TPhysical::Int32},
                                              {"small", TPhysical::Int32, TLogical::Int16},
                                              DecimalColumn("d", 5, 2),
                                              {"f", TPhysical::FixedLenByteArray, TLogical::None, 0, 0, 3}};
    // Each case runs on a fresh writer and must throw std::logic_error. Column 4 is one past the
    // four columns, 32768 is one past int16, 100000 has six digits for precision 5, and "ab" is
    // short of length 3.
    const struct {
        const char* name;
        std::function<void(TParquetWriter&)> calls;
    } cases[] = {
        {"a column without value", [](TParquetWriter& w) { w.AppendInt32(0, 1); w.EndRow(); }},
        {"two values in a column", [](TParquetWriter& w) { w.AppendInt32(0, 1); w.AppendNull(0); }},
        {"wrong type", [](TParquetWriter& w) { w.AppendInt64(0, 1); }},
        {"no such column", [](TParquetWriter& w) { w.AppendNull(4); }},
        {"outside 16 bits", [](TParquetWriter& w) { w.AppendInt32(1, 32768); }},
        {"too many digits", [](TParquetWriter& w) { w.AppendDecimal(2, 100000); }},
        {"decimal on an integer", [](TParquetWriter& w) { w.AppendDecimal(0, 1); }},
        {"fixed length", [](TParquetWriter& w) { w.AppendBytes(3, "ab"); }},
        {"finish mid-row", [](TParquetWriter& w) { w.AppendNull(0); w.Finish(); }},
        {"after finish", [](TParquetWriter& w) { w.Finish(); w.AppendNull(0); }},
    };
    for (const auto& c : cases) {
        TMemoryStream stream;
        // Default options, unlike the cases above.
        TParquetWriter writer(stream, columns);
        EXPECT_THROW(c.calls(writer), std::logic_error) << c.name;
    }
    // The edges themselves are accepted.
    TMemoryStream stream;
    TParquetWriter writer(stream, columns);
    writer.AppendInt32(0, INT32_MIN);
    writer.AppendInt32(1, -32768);
    writer.AppendDecimal(2, -99999);
    writer.AppendBytes(3, std::string("\0\0\0", 3));
    writer.EndRow();
    writer.Finish();
    EXPECT_EQ(writer.RowCount(), 1);
}

TEST(ParquetWriter, RefusesBadColumns) {
    // The cases are rejected at construction: no columns, a duplicate name, STRING on INT32,
    // precision 10 on INT32, 8 bytes for precision 19, scale above precision, a timestamp on
    // INT32, and a fixed length of zero.
    const std::vector<std::vector<TColumnSpec>> cases = {
        {},
        {{"a", TPhysical::Int32}, {"a", TPhysical::Int64}},
        {{"t", TPhysical::Int32, TLogical::String}},
        {{"d", TPhysical::Int32, TLogical::Decimal, 10, 2}},
        {{"d", TPhysical::FixedLenByteArray, TLogical::Decimal, 19, 2, 8}},
        {{"d", TPhysical::Int64, TLogical::Decimal, 5, 6}},
        {{"ts", TPhysical::Int32, TLogical::TimestampMillis}},
        {{"f", TPhysical::FixedLenByteArray}},
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        TMemoryStream stream;
        EXPECT_THROW(TParquetWriter(stream, cases[k]), std::invalid_argument) << k;
    }
}

// Accepts writes until their total would pass room, then throws std::runtime_error; a refused
// write consumes nothing. The reads, seeks and size are stubs returning 0.
class TFailingStream final : public TStream {
public:
    explicit TFailingStream(int64_t room) : room_(room) {}
    int64_t Read(void*, int64_t) override { return 0; }
    void Write(const void*, int64_t count) override {
        if (count > room_) throw std::runtime_error("disk full");
        room_ -= count;
    }
    int64_t Seek(int64_t, SeekOrigin) override { return 0; }
    int64_t Size() override { return 0; }

private:
    int64_t room_;
};

// With no room the constructor itself throws, so it writes to the stream at once. With ten bytes
// the appends raise nothing, so the first write that fails comes during Finish and must reach the
// caller.
TEST(ParquetWriter, SinkErrorsPropagate) {
    TFailingStream none(0);
    EXPECT_THROW(TParquetWriter(none, {{"i", TPhysical::Int32}}), std::runtime_error);
    TFailingStream little(10);
    TParquetWriter writer(little, {{"i", TPhysical::Int32}});
    writer.AppendInt32(0, 1);
    writer.EndRow();
    EXPECT_THROW(writer.Finish(), std::runtime_error);
}

}  // namespace
}  // namespace qz::parquet
