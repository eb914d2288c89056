/*
 * Buffers one column's values for a row group and writes them out as a Parquet column chunk.
 * TColumnValues keeps one definition-level byte per row and the non-null values in their plain
 * encoding, back to back in one growing buffer; for byte arrays it also keeps the offset where
 * each value starts. TColumnChunk::Flush reads those buffers once. It may build a dictionary,
 * gathers statistics, writes an optional dictionary page and then the data pages through
 * TFileSink, each page compressed and preceded by a Thrift compact header. Finally it appends the
 * ColumnChunk metadata to the caller's writer. Clear empties the values for the next row group,
 * while the chunk's dictionaryPays_ flag carries over to later flushes.
 */
#include "output/parquet/ColumnChunk.h"

#include "output/parquet/Encodings.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <limits>
#include <stdexcept>

namespace qz::parquet {
namespace {

// Thrift numbers of the page types and encodings.
constexpr int32_t kDataPage = 0;
constexpr int32_t kDictionaryPage = 2;
constexpr int32_t kPlain = 0;
constexpr int32_t kRle = 3;
constexpr int32_t kRleDictionary = 8;

}  // namespace

// Bytes of one plain value in the buffer. A result of 0 marks a byte array, whose values carry
// their own 4-byte length and are found through offsets; a boolean takes a whole byte here.
size_t PlainWidth(const TColumnSpec& column) {
    switch (column.physical) {
    case TPhysical::Boolean: return 1;
    case TPhysical::Int32: return 4;
    case TPhysical::Int64: return 8;
    case TPhysical::Double: return 8;
    case TPhysical::ByteArray: return 0;
    case TPhysical::FixedLenByteArray: return static_cast<size_t>(column.fixedLength);
    }
    throw std::logic_error("unknown physical type");
}

namespace {

// Page sizes are Thrift i32 fields, so a page longer than INT32_MAX bytes cannot be described and
// is refused rather than truncated.
int32_t PageSize(size_t bytes) {
    if (bytes > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw std::length_error("Parquet page over 2 GiB");
    return static_cast<int32_t>(bytes);
}

std::string_view AsText(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

void TFileSink::Write(std::span<const uint8_t> bytes) {
    stream_.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    position_ += static_cast<int64_t>(bytes.size());
}

// Grows at least to double the current size, and to 4096 bytes from empty, so repeated growth
// copies each byte only a bounded number of times on average; only the size_ bytes in use are
// copied.
void TByteBuffer::Reserve(size_t least) {
    if (least <= block_.Size()) return;
    TLargeBlock grown(std::max({least, block_.Size() * 2, size_t{4096}}));
    if (size_ != 0) std::memcpy(grown.Data(), block_.Data(), size_);
    block_ = std::move(grown);
}

TColumnValues::TColumnValues(const TColumnSpec& column) : column_(column), width_(PlainWidth(column)) {}

void TColumnValues::WrongWidth() const {
    throw std::logic_error("value of the wrong width for column " + column_.name);
}

// Sizes the buffers from another buffer's capacities, so a new row group avoids regrowing from
// nothing.
void TColumnValues::ReserveLike(const TColumnValues& other) {
    levels_.reserve(other.levels_.capacity());
    offsets_.reserve(other.offsets_.capacity());
    values_.Reserve(other.values_.Capacity());
}

// The return is the buffered bytes this value adds, one level byte plus the value, the same
// measure BufferedBytes sums; an Int64 adds 9.
int64_t TColumnValues::AppendFixed(std::span<const uint8_t> plain) {
    if (plain.size() != width_) WrongWidth();
    levels_.push_back(1);
    std::memcpy(values_.Extend(plain.size()), plain.data(), plain.size());
    ++nonNull_;
    return static_cast<int64_t>(1 + plain.size());
}

// Stored as Parquet's plain BYTE_ARRAY. The recorded offset points at the length prefix, so
// PlainValue returns the length and the bytes together. The return adds the offset's own size: a
// 5-byte string adds 1 + 4 + 5 + 8 = 18 where size_t has 8 bytes.
int64_t TColumnValues::AppendBytes(std::string_view value) {
    if (value.size() > std::numeric_limits<uint32_t>::max())
        throw std::length_error("Parquet value over 4 GiB in column " + column_.name);
    levels_.push_back(1);
    offsets_.push_back(values_.Size());
    // The 4-byte length (little-endian) and the bytes.
    const auto length = static_cast<uint32_t>(value.size());
    uint8_t* at = values_.Extend(4 + value.size());
    for (size_t b = 0; b < 4; ++b) at[b] = static_cast<uint8_t>(length >> (8 * b));
    if (!value.empty()) std::memcpy(at + 4, value.data(), value.size());
    ++nonNull_;
    return static_cast<int64_t>(1 + 4 + value.size() + sizeof(size_t));
}

int64_t TColumnValues::BufferedBytes() const {
    return static_cast<int64_t>(levels_.size() + values_.Size() + offsets_.size() * sizeof(size_t));
}

void TColumnValues::Clear() {
    levels_.clear();
    values_.Clear();
    offsets_.clear();
    nonNull_ = 0;
}

// The index counts non-null values only, not rows. A byte-array value ends where the next one
// starts, and the last one ends at the buffer's end.
std::string_view TColumnValues::PlainValue(size_t index) const {
    const std::span<const uint8_t> all = values_.Bytes();
    if (width_ != 0) return AsText(all.subspan(index * width_, width_));
    const size_t end = index + 1 < offsets_.size() ? offsets_[index + 1] : all.size();
    return AsText(all.subspan(offsets_[index], end - offsets_[index]));
}

TColumnChunk::TColumnChunk(const TColumnSpec& column) : column_(column), statistics_(column) {}

// Only byte-array columns with at least one value try a dictionary. Once Build reports that it
// does not pay within kMaxDictionaryBytes, later flushes of this chunk skip it.
bool TColumnChunk::BuildDictionary(const TColumnValues& values) {
    if (column_.physical != TPhysical::ByteArray || values.NonNull() == 0 || !dictionaryPays_) return false;
    dictionaryPays_ = dictionary_.Build(values.Plain(), values.Offsets(), kMaxDictionaryBytes);
    return dictionaryPays_;
}

// from and to are indices of non-null values. Plain non-boolean values lie back to back in the
// buffer, so the whole range is copied in one insert, from the first value's start to the last
// value's end.
void TColumnChunk::AppendPageValues(const TColumnValues& values, size_t from, size_t to, bool dictionary,
                                    TBytes& page) {
    if (dictionary) {
        // RLE_DICTIONARY data begins with one byte that gives the index bit width.
        page.push_back(static_cast<uint8_t>(dictionary_.BitWidth()));
        AppendRleHybrid(dictionary_.Indices().subspan(from, to - from), dictionary_.BitWidth(), page);
    } else if (column_.physical == TPhysical::Boolean) {
        AppendPlainBooleans(values.Plain().subspan(from, to - from), page);
    } else if (from < to) {
        const std::string_view first = values.PlainValue(from);
        const std::string_view last = values.PlainValue(to - 1);
        page.insert(page.end(), first.data(), last.data() + last.size());
    }
}

void TColumnChunk::WritePage(TFileSink& sink, TCompressor& compressor, TPageBuffers& buffers, bool dictionaryPage,
                             int32_t values, int32_t encoding, TWritten& written) {
    const TBytes& page = buffers.page;
    TBytes& header = buffers.header;
    // The header records both the uncompressed and the stored size, so it is built after
    // compression; the header is then written before the stored bytes.
    const std::span<const uint8_t> stored = compressor.Compress(page, buffers.compressed);
    header.clear();
    TCompactWriter h(header);
    h.FieldI32(1, dictionaryPage ? kDictionaryPage : kDataPage);
    h.FieldI32(2, PageSize(page.size()));
    h.FieldI32(3, PageSize(stored.size()));
    if (dictionaryPage) {
        // Field 7 is the PageHeader's dictionary_page_header, with the entry count and the plain
        // encoding; field 5 below is the data_page_header.
        h.BeginStruct(7);
        h.FieldI32(1, values);
        h.FieldI32(2, encoding);
        h.EndStruct();
    } else {
        h.BeginStruct(5);
        h.FieldI32(1, values);
        h.FieldI32(2, encoding);
        h.FieldI32(3, kRle);  // definition levels
        h.FieldI32(4, kRle);  // repetition levels (none are written)
        h.EndStruct();
    }
    h.EndStruct();
    sink.Write(header);
    sink.Write(stored);
    // Both totals include the header bytes, as the chunk metadata's total sizes require.
    written.uncompressed += static_cast<int64_t>(header.size() + page.size());
    written.compressed += static_cast<int64_t>(header.size() + stored.size());
}

TColumnChunk::TWritten TColumnChunk::Flush(const TColumnValues& values, TFileSink& sink, TCompressor& compressor,
                                           int64_t pageBytes, TPageBuffers& buffers, TCompactWriter& metadata) {
    const std::span<const uint8_t> levels = values.Levels();
    const size_t rows = levels.size();
    const size_t nonNull = values.NonNull();
    // The dictionary is decided first, because that choice sets both the source of the statistics
    // and the page encoding.
    const bool dictionary = BuildDictionary(values);
    // The bounds of a column with a dictionary are those of its distinct values.
    statistics_.Reset();
    statistics_.AddNulls(static_cast<int64_t>(rows - nonNull));
    if (values.Width() != 0) {
        statistics_.AddFixedValues(values.Plain(), values.Width());
    } else if (dictionary) {
        // Each entry begins with its 4-byte length. subspan(4) drops it so the bounds compare the
        // value bytes alone, as substr(4) does below.
        for (const std::span<const uint8_t> entry : dictionary_.Entries()) statistics_.Add(AsText(entry.subspan(4)));
    } else {
        for (size_t v = 0; v < nonNull; ++v) statistics_.Add(values.PlainValue(v).substr(4));
    }

    // start is the offset of the chunk's first page, which is the dictionary page when there is
    // one.
    TWritten written{sink.Position(), 0, 0};
    if (dictionary) {
        const std::span<const uint8_t> entries = dictionary_.Bytes();
        buffers.page.assign(entries.begin(), entries.end());
        WritePage(sink, compressor, buffers, true, static_cast<int32_t>(dictionary_.Size()), kPlain, written);
    }

    // Data pages of about pageBytes of values each; every page has at least one row.
    const int64_t dataOffset = sink.Position();
    const int32_t valueEncoding = dictionary ? kRleDictionary : kPlain;
    const int64_t bitsPerPage = pageBytes * 8;
    // The bits each value costs on a data page. It is 0 for plain byte arrays, whose size is
    // measured per value, length prefix included.
    const int64_t fixedBits = dictionary                                  ? dictionary_.BitWidth()
                              : column_.physical == TPhysical::Boolean ? 1
                                                                        : static_cast<int64_t>(values.Width()) * 8;
    int32_t dataPages = 0;
    size_t row = 0;
    size_t value = 0;
    // A do loop, so an empty row group still writes one data page with no rows. A page ends at the
    // row where its bits reach bitsPerPage, and nulls add no bits. With pageBytes 1048576, Int64
    // values reach 8388608 bits after 131072 non-null values.
    do {
        size_t endRow = row;
        size_t endValue = value;
        int64_t bits = 0;
        while (endRow < rows && bits < bitsPerPage) {
            if (levels[endRow] != 0) {
                bits += fixedBits != 0 ? fixedBits : static_cast<int64_t>(values.PlainValue(endValue).size()) * 8;
                ++endValue;
            }
            ++endRow;
        }
        buffers.page.clear();
        AppendDefinitionLevels(levels.subspan(row, endRow - row), buffers.page);
        AppendPageValues(values, value, endValue, dictionary, buffers.page);
        // The page's value count is its row count, nulls included.
        WritePage(sink, compressor, buffers, false, PageSize(endRow - row), valueEncoding, written);
        ++dataPages;
        row = endRow;
        value = endValue;
    } while (row < rows);

    metadata.BeginElementStruct();  // ColumnChunk
    metadata.FieldI64(2, written.start);
    metadata.BeginStruct(3);  // ColumnMetaData
    metadata.FieldI32(1, PhysicalTypeNumber(column_.physical));
    // The encodings list always names PLAIN and RLE, the latter for the levels, and adds
    // RLE_DICTIONARY only when a dictionary was written.
    metadata.BeginList(2, TThriftType::I32, dictionary ? 3 : 2);
    metadata.ElementI32(kPlain);
    metadata.ElementI32(kRle);
    if (dictionary) metadata.ElementI32(kRleDictionary);
    // The path has a single element, the column name, so every column sits at the top level of the
    // schema.
    metadata.BeginList(3, TThriftType::Binary, 1);
    metadata.ElementBinary(column_.name);
    metadata.FieldI32(4, compressor.Codec());
    metadata.FieldI64(5, static_cast<int64_t>(rows));
    metadata.FieldI64(6, written.uncompressed);
    metadata.FieldI64(7, written.compressed);
    metadata.FieldI64(9, dataOffset);
    if (dictionary) metadata.FieldI64(11, written.start);
    statistics_.Write(metadata, 12);
    metadata.BeginList(13, TThriftType::Struct, dictionary ? 2 : 1);  // PageEncodingStats
    if (dictionary) {
        metadata.BeginElementStruct();
        metadata.FieldI32(1, kDictionaryPage);
        metadata.FieldI32(2, kPlain);
        metadata.FieldI32(3, 1);
        metadata.EndStruct();
    }
    metadata.BeginElementStruct();
    metadata.FieldI32(1, kDataPage);
    metadata.FieldI32(2, valueEncoding);
    metadata.FieldI32(3, dataPages);
    metadata.EndStruct();
    // These two EndStruct calls close ColumnMetaData and then the ColumnChunk element.
    metadata.EndStruct();
    metadata.EndStruct();
    return written;
}

}  // namespace qz::parquet
