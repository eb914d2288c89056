// One column's values for a row group (TColumnValues), and their encoding into a column chunk
// (TColumnChunk): an optional dictionary page, then data pages (version 1) of about the page
// size, each holding its rows' definition levels and values.
//
// Buffered while the row group fills (values already in PLAIN form, so a page is a slice):
//   levels_   one byte per row, 1 value or 0 null
//   values_   the non-null values' PLAIN bytes; booleans one byte each, packed at page time
//   offsets_  ByteArray only: where each value (with its 4-byte length) starts in values_
//
// The values and their encoder are apart so that one row group can be encoded and written while
// the next one fills.
#pragma once

#include "output/parquet/Compression.h"
#include "output/parquet/Dictionary.h"
#include "output/parquet/Schema.h"
#include "output/parquet/Statistics.h"
#include "output/parquet/ThriftCompact.h"
#include "platform/LargeBlock.h"
#include "platform/Streams.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <memory>
#include <vector>

namespace qz::parquet {

// The file being written, and the offset of the next byte: offsets in the footer count from the
// first byte this writer wrote.
class TFileSink {
public:
    explicit TFileSink(TStream& stream) : stream_(stream) {}
    void Write(std::span<const uint8_t> bytes);
    int64_t Position() const { return position_; }

private:
    TStream& stream_;
    int64_t position_ = 0;
};

// A dictionary is built only while its PLAIN values stay under this size (and for none of the
// column's later row groups once one has passed it or did not pay).
constexpr size_t kMaxDictionaryBytes = 1 << 20;

// PLAIN bytes of a fixed-width value of the column; 0 for ByteArray.
size_t PlainWidth(const TColumnSpec& column);

// A growing byte buffer whose new bytes are written by the caller, not zeroed first.
class TByteBuffer {
public:
    // Room for n more bytes at the end, which the caller fills.
    uint8_t* Extend(size_t n) {
        if (block_.Size() - size_ < n) Reserve(size_ + n);
        uint8_t* at = block_.Data() + size_;
        size_ += n;
        return at;
    }
    void Clear() { size_ = 0; }
    size_t Size() const { return size_; }
    size_t Capacity() const { return block_.Size(); }
    std::span<const uint8_t> Bytes() const { return {block_.Data(), size_}; }
    // Room for least bytes in all.
    void Reserve(size_t least);

private:
    TLargeBlock block_;
    size_t size_ = 0;
};

class TColumnValues {
public:
    explicit TColumnValues(const TColumnSpec& column);

    // Each answers the bytes it added to the buffers (as BufferedBytes counts them).
    int64_t AppendNull() {
        levels_.push_back(0);
        return 1;
    }
    int64_t AppendFixed(std::span<const uint8_t> plain);
    // A value of the column's width, W bytes.
    template <size_t W>
    int64_t AppendWidth(const uint8_t* plain) {
        if (width_ != W) WrongWidth();
        levels_.push_back(1);
        std::memcpy(values_.Extend(W), plain, W);
        ++nonNull_;
        return static_cast<int64_t>(1 + W);
    }
    int64_t AppendBytes(std::string_view value);

    int64_t Rows() const { return static_cast<int64_t>(levels_.size()); }
    int64_t BufferedBytes() const;
    void Clear();

    std::span<const uint8_t> Levels() const { return levels_; }
    std::span<const uint8_t> Plain() const { return values_.Bytes(); }
    std::span<const size_t> Offsets() const { return offsets_; }
    size_t NonNull() const { return nonNull_; }
    size_t Width() const { return width_; }
    // The index-th non-null value's PLAIN bytes.
    std::string_view PlainValue(size_t index) const;

    // Room for as many values and bytes as the other holds, so that filling this one as far
    // grows no buffer.
    void ReserveLike(const TColumnValues& other);

private:
    [[noreturn]] void WrongWidth() const;

    const TColumnSpec& column_;
    const size_t width_;
    std::vector<uint8_t> levels_;
    TByteBuffer values_;
    std::vector<size_t> offsets_;
    size_t nonNull_ = 0;
};

// The buffers that a column chunk's pages are made in, reused from one column and row group to
// the next.
struct TPageBuffers {
    TBytes page;
    TBytes compressed;
    TBytes header;
};

class TColumnChunk {
public:
    explicit TColumnChunk(const TColumnSpec& column);
    TColumnChunk(const TColumnChunk&) = delete;
    TColumnChunk& operator=(const TColumnChunk&) = delete;

    struct TWritten {
        int64_t start;         // offset of the chunk's first page
        int64_t uncompressed;  // page headers and pages before compression
        int64_t compressed;    // bytes in the file
    };
    // Writes the values' rows as one column chunk and appends its ColumnChunk struct as the
    // next element of `metadata`'s open list.
    TWritten Flush(const TColumnValues& values, TFileSink& sink, TCompressor& compressor, int64_t pageBytes,
                   TPageBuffers& buffers, TCompactWriter& metadata);

private:
    bool BuildDictionary(const TColumnValues& values);
    void AppendPageValues(const TColumnValues& values, size_t from, size_t to, bool dictionary, TBytes& page);
    static void WritePage(TFileSink& sink, TCompressor& compressor, TPageBuffers& buffers, bool dictionaryPage,
                          int32_t values, int32_t encoding, TWritten& written);

    const TColumnSpec& column_;
    TStatisticsBuilder statistics_;

    // Reused from one flush to the next.
    TDictionaryBuilder dictionary_;
    // False once a row group's dictionary passed kMaxDictionaryBytes or would not have made the
    // values smaller: the column's values are too varied for one, and later row groups are
    // written PLAIN without trying again.
    bool dictionaryPays_ = true;
};

}  // namespace qz::parquet
