// Writes a table as a Parquet file, row by row.
//
// Every column is optional (a value or null in every row, nothing repeated). Rows are buffered
// until the row group holds about rowGroupBytes, then each column is written as one column chunk
// and the buffers are reused, so memory stays near rowGroupBytes whatever the table's size.
// Equal input gives equal bytes.
//
//   TParquetWriter writer(stream, columns, options);   // writes "PAR1"
//   for each row: one Append... per column, then writer.EndRow();
//   writer.Finish();                                    // last row group and the footer
//
// A wrong call sequence (a column given no value or two in a row, a value of a type the column
// does not hold, a call after Finish) throws std::logic_error. Errors of the stream propagate
// as it throws them (a row group's, from the next row group's EndRow or from Finish). A writer destroyed before Finish leaves an unfinished file.
#pragma once

#include "output/parquet/ColumnChunk.h"
#include "output/parquet/Compression.h"
#include "output/parquet/Schema.h"
#include "platform/Streams.h"

#include <array>
#include <bit>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace qz::parquet {

struct TWriterOptions {
    TCompression compression = TCompression::Zstd;
    // A row group is written once its buffered values pass this size.
    int64_t rowGroupBytes = 64 << 20;
    // Values a data page holds before it is compressed.
    int64_t pageBytes = 1 << 20;
    std::vector<std::pair<std::string, std::string>> keyValueMetadata;
    std::string createdBy = "quillex";
};

class TParquetWriter {
public:
    // Throws std::invalid_argument for no columns, a repeated name or a column CheckColumn
    // refuses.
    TParquetWriter(TStream& sink, std::vector<TColumnSpec> columns, TWriterOptions options = {});
    TParquetWriter(const TParquetWriter&) = delete;
    TParquetWriter& operator=(const TParquetWriter&) = delete;
    ~TParquetWriter();

    void AppendNull(size_t column);
    void AppendBoolean(size_t column, bool value) {
        const uint8_t byte = value ? 1 : 0;
        buffered_ += Take(column, TPhysical::Boolean, "AppendBoolean").AppendWidth<1>(&byte);
    }
    // Int32 columns; an Int16 column takes -32768..32767 only.
    void AppendInt32(size_t column, int32_t value) {
        if (column < columns_.size() && columns_[column].logical == TLogical::Int16 &&
            (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max())) {
            OutsideInt16(column, value);
        }
        buffered_ += Take(column, TPhysical::Int32, "AppendInt32").AppendWidth<4>(LittleEndian(value).data());
    }
    void AppendInt64(size_t column, int64_t value) {
        buffered_ += Take(column, TPhysical::Int64, "AppendInt64").AppendWidth<8>(LittleEndian(value).data());
    }
    // NaN and infinities are kept as they are.
    void AppendDouble(size_t column, double value) {
        buffered_ += Take(column, TPhysical::Double, "AppendDouble").AppendWidth<8>(LittleEndian(value).data());
    }
    // ByteArray columns (text or binary; empty is a value, not null), or FixedLenByteArray
    // columns with exactly fixedLength bytes.
    void AppendBytes(size_t column, std::string_view value);
    // Decimal columns: the unscaled value, of at most `precision` digits, stored as the column's
    // Int32 or Int64, or in its FixedLenByteArray as big-endian two's complement.
    void AppendDecimal(size_t column, __int128 unscaled);

    // Every column has had exactly one value this row. May write a row group.
    void EndRow();
    // Writes the last row group, the footer, its length and "PAR1".
    void Finish();

    int64_t RowCount() const { return rows_; }
    const std::vector<TColumnSpec>& Columns() const { return columns_; }

private:
    // The column's values, for its value of this row: a call the column does not take throws.
    TColumnValues& Take(size_t column, TPhysical physical, const char* call) {
        if (finished_ || column >= columns_.size() || columns_[column].physical != physical || filled_[column] != 0)
            [[unlikely]] {
            TakeFailed(column, physical, call);
        }
        filled_[column] = 1;
        ++filledCount_;
        return filling_[column];
    }
    [[noreturn]] void TakeFailed(size_t column, TPhysical physical, const char* call) const;
    [[noreturn]] void OutsideInt16(size_t column, int32_t value) const;
    // A value's bytes as the machine holds them, which PLAIN takes (little-endian).
    template <typename T>
    static std::array<uint8_t, sizeof(T)> LittleEndian(T value) {
        static_assert(std::endian::native == std::endian::little);
        return std::bit_cast<std::array<uint8_t, sizeof(T)>>(value);
    }
    // Hands the filled row group to the flushing thread, once the one before it is written.
    void FlushRowGroup();
    // Encodes and writes the row group in flushing_, then empties its buffers.
    void WriteRowGroup(int64_t rows, int64_t ordinal) noexcept;
    // Waits for the row group being written; rethrows its error.
    void AwaitFlush();

    TFileSink sink_;
    const std::vector<TColumnSpec> columns_;
    const TWriterOptions options_;
    TCompressor compressor_;
    std::vector<std::unique_ptr<TColumnChunk>> chunks_;  // the columns' encoders
    TPageBuffers pages_;                                 // where every column's pages are made
    std::vector<TColumnValues> filling_;                 // the row group taking rows
    std::vector<TColumnValues> flushing_;                // the row group being written
    std::thread flusher_;
    std::exception_ptr flushError_;
    int64_t buffered_ = 0;  // bytes in filling_, as BufferedBytes counts them
    std::vector<__int128> decimalLimits_;  // per Decimal column: 10^precision, which no value reaches
    std::vector<uint8_t> filled_;  // per column: has a value this row
    size_t filledCount_ = 0;
    int64_t rows_ = 0;
    int64_t groupRows_ = 0;
    TBytes rowGroups_;  // the RowGroup structs written so far, encoded for the footer
    int64_t rowGroupCount_ = 0;
    bool finished_ = false;
};

}  // namespace qz::parquet
