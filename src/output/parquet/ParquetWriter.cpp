/*
 * Collects rows column by column, hands each full row group to a background thread that encodes
 * and writes it, and writes the footer at the end. Each column has two value buffers: callers fill
 * filling_ while the thread encodes flushing_. FlushRowGroup waits for the previous write before
 * swapping the buffers, so at most one group is being written at a time. Each append adds the byte
 * count its column reports. EndRow requires a value in every column and starts a flush once the
 * buffered bytes reach the row group size. Finish writes the last group on the calling thread,
 * then the schema, row group list, metadata, column orders, the footer length and the magic.
 */
#include "output/parquet/ParquetWriter.h"

#include "output/parquet/Encodings.h"

#include <bit>
#include <cstring>
#include <limits>
#include <set>
#include <stdexcept>
#include <utility>

namespace qz::parquet {
namespace {

// The four bytes that open the file and also close it after the footer.
constexpr uint8_t kMagic[4] = {'P', 'A', 'R', '1'};

const char* PhysicalName(TPhysical physical) {
    switch (physical) {
    case TPhysical::Boolean: return "Boolean";
    case TPhysical::Int32: return "Int32";
    case TPhysical::Int64: return "Int64";
    case TPhysical::Double: return "Double";
    case TPhysical::ByteArray: return "ByteArray";
    case TPhysical::FixedLenByteArray: return "FixedLenByteArray";
    }
    return "?";
}

// Computes 10^digits, the bound a decimal must stay strictly inside: precision 3 allows -999 to
// 999.
__int128 PowerOfTen(int32_t digits) {
    __int128 p = 1;
    for (int32_t d = 0; d < digits; ++d) p *= 10;
    return p;
}

}  // namespace

TParquetWriter::TParquetWriter(TStream& sink, std::vector<TColumnSpec> columns, TWriterOptions options)
    : sink_(sink), columns_(std::move(columns)), options_(std::move(options)), compressor_(options_.compression) {
    if (columns_.empty()) throw std::invalid_argument("a Parquet file needs at least one column");
    if (options_.rowGroupBytes < 1 || options_.pageBytes < 1)
        throw std::invalid_argument("Parquet row group and page sizes must be positive");
    // Duplicate names are caught through a set of views into columns_, which is not modified while
    // the set is in use.
    std::set<std::string_view> names;
    for (const TColumnSpec& column : columns_) {
        CheckColumn(column);
        if (!names.insert(column.name).second)
            throw std::invalid_argument("Parquet column \"" + column.name + "\" named twice");
        // Each column gets its own chunk encoder and two value buffers. decimalLimits_ holds
        // 10^precision for decimal columns and 0 for all others.
        chunks_.push_back(std::make_unique<TColumnChunk>(column));
        filling_.emplace_back(column);
        flushing_.emplace_back(column);
        decimalLimits_.push_back(column.logical == TLogical::Decimal ? PowerOfTen(column.precision) : 0);
    }
    // filled_ marks which columns already have a value in the current row, and filledCount_ counts
    // them.
    filled_.assign(columns_.size(), 0);
    // The magic is written first, so the first row group starts at position 4.
    sink_.Write(kMagic);
}

TParquetWriter::~TParquetWriter() {
    // Joins a write still running so its thread does not outlive the writer. An error stored by
    // that write is not rethrown here.
    if (flusher_.joinable()) flusher_.join();
}

// Builds the error for a rejected append and always throws. The checks run in order: a call after
// Finish, then an unknown column, then a column of another physical type, and otherwise a second
// value for the column in the same row.
void TParquetWriter::TakeFailed(size_t column, TPhysical physical, const char* call) const {
    if (finished_) throw std::logic_error(std::string(call) + " after Finish");
    if (column >= columns_.size()) throw std::logic_error(std::string(call) + ": no column " + std::to_string(column));
    const TColumnSpec& definition = columns_[column];
    if (definition.physical != physical)
        throw std::logic_error(std::string(call) + " on column \"" + definition.name + "\" of type " +
                               PhysicalName(definition.physical));
    throw std::logic_error(std::string(call) + ": column \"" + definition.name + "\" has a value this row already");
}

void TParquetWriter::OutsideInt16(size_t column, int32_t value) const {
    throw std::logic_error("AppendInt32: " + std::to_string(value) + " outside column \"" + columns_[column].name +
                           "\"'s 16 bits");
}

void TParquetWriter::AppendNull(size_t column) {
    // The index is checked here because the column's type is read before Take is called.
    if (column >= columns_.size()) throw std::logic_error("AppendNull: no column " + std::to_string(column));
    buffered_ += Take(column, columns_[column].physical, "AppendNull").AppendNull();
}

void TParquetWriter::AppendBytes(size_t column, std::string_view value) {
    // FixedLenByteArray values must have exactly the column's length. Any other column is taken as
    // ByteArray.
    if (column < columns_.size() && columns_[column].physical == TPhysical::FixedLenByteArray) {
        if (value.size() != static_cast<size_t>(columns_[column].fixedLength))
            throw std::logic_error("AppendBytes: column \"" + columns_[column].name + "\" takes " +
                                   std::to_string(columns_[column].fixedLength) + " bytes");
        const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(value.data()), value.size());
        buffered_ += Take(column, TPhysical::FixedLenByteArray, "AppendBytes").AppendFixed(bytes);
        return;
    }
    buffered_ += Take(column, TPhysical::ByteArray, "AppendBytes").AppendBytes(value);
}

void TParquetWriter::AppendDecimal(size_t column, __int128 unscaled) {
    if (column >= columns_.size() || columns_[column].logical != TLogical::Decimal)
        throw std::logic_error("AppendDecimal on a column that is not a decimal");
    const TColumnSpec& definition = columns_[column];
    const __int128 limit = decimalLimits_[column];
    // The limit is 10^precision, so precision 5 accepts up to ±99999 and throws on 100000.
    if (unscaled >= limit || unscaled <= -limit)
        throw std::logic_error("AppendDecimal: value has more than " + std::to_string(definition.precision) +
                               " digits for column \"" + definition.name + "\"");
    switch (definition.physical) {
    case TPhysical::Int32: {
        // Int32 and Int64 decimals are stored as the unscaled integer's PLAIN little-endian bytes.
        buffered_ += Take(column, TPhysical::Int32, "AppendDecimal")
            .AppendWidth<4>(LittleEndian(static_cast<int32_t>(unscaled)).data());
        return;
    }
    case TPhysical::Int64: {
        buffered_ += Take(column, TPhysical::Int64, "AppendDecimal")
            .AppendWidth<8>(LittleEndian(static_cast<int64_t>(unscaled)).data());
        return;
    }
    case TPhysical::FixedLenByteArray: {
        uint8_t bytes[16];
        const auto length = static_cast<size_t>(definition.fixedLength);
        // FixedLenByteArray decimals are stored as big-endian two's complement in fixedLength
        // bytes, which the array limits to 16.
        PutBigEndian(unscaled, std::span<uint8_t>(bytes, length));
        buffered_ += Take(column, TPhysical::FixedLenByteArray, "AppendDecimal").AppendFixed({bytes, length});
        return;
    }
    default:
        throw std::logic_error("AppendDecimal on a column that is not a decimal");
    }
}

void TParquetWriter::EndRow() {
    if (finished_) throw std::logic_error("EndRow after Finish");
    // A count below the number of columns means some column lacks a value. The loop runs only in
    // that case, to name the first such column.
    if (filledCount_ != columns_.size()) {
        for (size_t c = 0; c < columns_.size(); ++c)
            if (filled_[c] == 0) throw std::logic_error("EndRow: column \"" + columns_[c].name + "\" has no value");
    }
    std::fill(filled_.begin(), filled_.end(), 0);
    filledCount_ = 0;
    ++rows_;
    ++groupRows_;
    // The size check comes after the row ends, so a group holds only whole rows and may pass
    // rowGroupBytes by the last row's bytes.
    if (buffered_ >= options_.rowGroupBytes) FlushRowGroup();
}

void TParquetWriter::AwaitFlush() {
    if (flusher_.joinable()) flusher_.join();
    // A failure in the background write resurfaces at the next wait and leaves the writer
    // finished.
    if (flushError_ != nullptr) {
        // The file cannot be finished after a failed write.
        finished_ = true;
        std::rethrow_exception(std::exchange(flushError_, nullptr));
    }
}

void TParquetWriter::FlushRowGroup() {
    // Waiting first ensures the thread is done with flushing_ before it is swapped and refilled.
    AwaitFlush();
    filling_.swap(flushing_);
    // The next row group is about as large as this one: its buffers need not grow on the way.
    for (size_t c = 0; c < filling_.size(); ++c) filling_[c].ReserveLike(flushing_[c]);
    buffered_ = 0;
    const int64_t rows = std::exchange(groupRows_, 0);
    const int64_t ordinal = rowGroupCount_++;
    // rows and ordinal are captured by value, because groupRows_ and rowGroupCount_ move on while
    // the next group fills.
    flusher_ = std::thread([this, rows, ordinal] { WriteRowGroup(rows, ordinal); });
}

// Writes each column chunk, whose metadata goes into the list in field 1. It then adds the total
// sizes, the row count, the first chunk's offset and the ordinal. It is noexcept because it is a
// thread body: any exception is stored for AwaitFlush.
void TParquetWriter::WriteRowGroup(int64_t rows, int64_t ordinal) noexcept {
    try {
        TBytes group;
        TCompactWriter g(group);
        g.BeginList(1, TThriftType::Struct, static_cast<int64_t>(chunks_.size()));
        // The group's offset is read before its first chunk is written.
        const int64_t start = sink_.Position();
        int64_t uncompressed = 0;
        int64_t compressed = 0;
        for (size_t c = 0; c < chunks_.size(); ++c) {
            const TColumnChunk::TWritten written =
                chunks_[c]->Flush(flushing_[c], sink_, compressor_, options_.pageBytes, pages_, g);
            uncompressed += written.uncompressed;
            compressed += written.compressed;
            // Clearing after the write leaves flushing_ empty for the next swap.
            flushing_[c].Clear();
        }
        g.FieldI64(2, uncompressed);
        g.FieldI64(3, rows);
        g.FieldI64(5, start);
        g.FieldI64(6, compressed);
        // The ordinal is an i16 field, so it is left out from group 32768 on.
        if (ordinal <= std::numeric_limits<int16_t>::max()) g.FieldI16(7, static_cast<int16_t>(ordinal));
        g.EndStruct();
        // rowGroups_ collects each group's encoded struct in order, and the footer later copies it
        // as the list's elements.
        rowGroups_.insert(rowGroups_.end(), group.begin(), group.end());
    } catch (...) {
        flushError_ = std::current_exception();
    }
}

void TParquetWriter::Finish() {
    if (finished_) throw std::logic_error("Finish called twice");
    // A nonzero filledCount_ means the current row has values but no EndRow yet.
    if (filledCount_ != 0) throw std::logic_error("Finish in the middle of a row");
    AwaitFlush();
    if (groupRows_ > 0) {
        // The last row group is written here: nothing is left to fill beside it.
        filling_.swap(flushing_);
        // WriteRowGroup runs directly here. The following AwaitFlush finds no thread to join and
        // only rethrows a stored error.
        WriteRowGroup(std::exchange(groupRows_, 0), rowGroupCount_++);
        AwaitFlush();
    }
    // Set before the footer is built, so no append or second Finish can follow even if writing the
    // footer throws.
    finished_ = true;

    TBytes footer;
    TCompactWriter f(footer);
    f.FieldI32(1, 1);  // version
    // The schema list holds the root group first, whose field 5 gives its child count, then one
    // element per column.
    f.BeginList(2, TThriftType::Struct, static_cast<int64_t>(columns_.size()) + 1);
    f.BeginElementStruct();  // the root: a group of all the columns
    f.FieldBinary(4, "schema");
    f.FieldI32(5, static_cast<int32_t>(columns_.size()));
    f.EndStruct();
    for (const TColumnSpec& column : columns_) AppendSchemaElement(f, column);
    f.FieldI64(3, rows_);
    f.BeginList(4, TThriftType::Struct, rowGroupCount_);
    // The row group structs were encoded as each group was written, so they are copied in as they
    // are.
    f.ElementEncoded(rowGroups_);
    if (!options_.keyValueMetadata.empty()) {
        f.BeginList(5, TThriftType::Struct, static_cast<int64_t>(options_.keyValueMetadata.size()));
        for (const auto& [key, value] : options_.keyValueMetadata) {
            f.BeginElementStruct();
            f.FieldBinary(1, key);
            f.FieldBinary(2, value);
            f.EndStruct();
        }
    }
    if (!options_.createdBy.empty()) f.FieldBinary(6, options_.createdBy);
    // Every column's statistics follow its type's own order.
    f.BeginList(7, TThriftType::Struct, static_cast<int64_t>(columns_.size()));
    for (size_t c = 0; c < columns_.size(); ++c) {
        f.BeginElementStruct();
        f.BeginStruct(1);  // TYPE_ORDER
        f.EndStruct();
        f.EndStruct();
    }
    f.EndStruct();

    // The length counts only the Thrift bytes, measured before the length and the magic are
    // appended.
    const auto footerLength = static_cast<uint32_t>(footer.size());
    AppendLe32(footer, footerLength);
    footer.insert(footer.end(), std::begin(kMagic), std::end(kMagic));
    sink_.Write(footer);
}

}  // namespace qz::parquet
