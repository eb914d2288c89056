// The rows of a Parquet conversion on their way from the line writer to the Parquet writer.
//
// The record loops write lines; for /format=parquet a line is a row in a compact encoding of
// its own, each value a tag byte and the bytes the tag says, the row ended by kRowEnd (the
// format's record separator):
//
//   tag  name      payload                          the Parquet writer's call
//   0    Null      none                             AppendNull
//   1    False     none                             AppendBoolean(false)
//   2    True      none                             AppendBoolean(true)
//   3    Int32     4 bytes, little-endian           AppendInt32
//   4    Int64     8 bytes, little-endian           AppendInt64
//   5    Double    8 bytes, the double's bits, LE   AppendDouble
//   6    Decimal   16 bytes, two's complement, LE   AppendDecimal (the unscaled value)
//   7    Bytes     4-byte length (LE), then bytes   AppendBytes
//   8    RowEnd    none                             EndRow
//
// So the workers of the threaded loop convert the values, and the one thread that writes the
// lines in record order hands them to the Parquet writer (TParquetRowSink), which encodes and
// compresses them: the file is the same whatever the number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output/LineOut.h"
#include "output/parquet/ParquetWriter.h"
#include "platform/Streams.h"

namespace qz {

enum class TRowTag : uint8_t { Null, False, True, Int32, Int64, Double, Decimal, Bytes, RowEnd };

// The record separator of a row: its end tag.
inline constexpr char kRowEndText[] = {static_cast<char>(TRowTag::RowEnd), '\0'};

// The values of a row, appended to the line being written.
void PutRowNull(TLineOut& out);
void PutRowBoolean(TLineOut& out, bool value);
void PutRowInt32(TLineOut& out, int32_t value);
void PutRowInt64(TLineOut& out, int64_t value);
void PutRowDouble(TLineOut& out, double value);
void PutRowDecimal(TLineOut& out, __int128 unscaled);
// False, with nothing appended, for bytes longer than a length of 4 bytes can say.
bool PutRowBytes(TLineOut& out, std::string_view bytes);

// A value of a row: its tag and the bytes that follow it.
struct TRowValue {
    uint8_t tag;
    std::span<const std::byte> payload;
};

// The target stream of a Parquet conversion's rows: the record loop's output writes the encoded
// rows to it, and it gives them, row by row, to a Parquet writer that writes the file to the
// real target. A row that a write leaves unfinished waits for the rest of its bytes.
//
// Position() counts the bytes of rows taken; the stream cannot be read, moved or cut back.
class TParquetRowSink final : public TStream {
public:
    explicit TParquetRowSink(TStream& target) : target_(target) {}
    ~TParquetRowSink() override;

    // Starts the file ("PAR1") with its columns and options; rows come after this.
    void Begin(std::vector<parquet::TColumnSpec> columns, parquet::TWriterOptions options);
    // Writes the last row group and the footer: the file is complete.
    void Finish();
    // The file will not be finished: the Parquet writer is let go, and rows written from now on
    // are taken and dropped.
    void Abandon() noexcept;

    int64_t Read(void* buffer, int64_t count) override;
    void Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    int64_t Size() override { return received_; }

private:
    // Gives the complete rows at the front of bytes to the writer; returns their length.
    size_t TakeRows(std::span<const std::byte> bytes);

    TStream& target_;
    std::unique_ptr<parquet::TParquetWriter> writer_;
    std::vector<TRowValue> values_;  // the row being taken
    std::string partial_;  // the beginning of a row that a write left unfinished
    int64_t received_ = 0;
    bool abandoned_ = false;
};

}  // namespace qz
