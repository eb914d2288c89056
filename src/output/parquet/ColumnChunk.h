// One column's values for the row group being filled, and their encoding into a column chunk:
// an optional dictionary page, then data pages (version 1) of about the page size, each holding
// its rows' definition levels and values.
//
// Buffered while the row group fills (values already in PLAIN form, so a page is a slice):
//   levels_   one byte per row, 1 value or 0 null
//   values_   the non-null values' PLAIN bytes; booleans one byte each, packed at page time
//   offsets_  ByteArray only: where each value (with its 4-byte length) starts in values_
#pragma once

#include "output/parquet/Compression.h"
#include "output/parquet/Schema.h"
#include "output/parquet/Statistics.h"
#include "output/parquet/ThriftCompact.h"
#include "platform/Streams.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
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

class TColumnChunk {
public:
    explicit TColumnChunk(const TColumnSpec& column);
    TColumnChunk(const TColumnChunk&) = delete;
    TColumnChunk& operator=(const TColumnChunk&) = delete;

    void AppendNull() { levels_.push_back(0); }
    void AppendFixed(std::span<const uint8_t> plain);
    void AppendBytes(std::string_view value);

    int64_t Rows() const { return static_cast<int64_t>(levels_.size()); }
    int64_t BufferedBytes() const;

    struct TWritten {
        int64_t start;         // offset of the chunk's first page
        int64_t uncompressed;  // page headers and pages before compression
        int64_t compressed;    // bytes in the file
    };
    // Writes the buffered rows as one column chunk and appends its ColumnChunk struct as the
    // next element of `metadata`'s open list; then empties the buffers.
    TWritten Flush(TFileSink& sink, TCompressor& compressor, int64_t pageBytes, TCompactWriter& metadata);

private:
    std::string_view PlainValue(size_t index) const;
    std::string_view StatisticsValue(size_t index) const;
    bool BuildDictionary();
    void AppendPageValues(size_t from, size_t to, bool dictionary);
    void WritePage(TFileSink& sink, TCompressor& compressor, bool dictionaryPage, int32_t values,
                   int32_t encoding, TWritten& written);

    const TColumnSpec& column_;
    const size_t width_;  // PLAIN bytes of a fixed-width value; 0 for ByteArray
    TStatisticsBuilder statistics_;

    std::vector<uint8_t> levels_;
    TBytes values_;
    std::vector<size_t> offsets_;
    size_t nonNull_ = 0;

    // Reused from one flush to the next.
    std::unordered_map<std::string_view, uint32_t> dictionaryIndex_;
    TBytes dictionary_;
    std::vector<uint32_t> indices_;
    int dictionaryBitWidth_ = 1;
    // False once a row group's dictionary passed kMaxDictionaryBytes or would not have made the
    // values smaller: the column's values are too varied for one, and later row groups are
    // written PLAIN without trying again.
    bool dictionaryPays_ = true;
    TBytes page_;
    TBytes compressed_;
    TBytes header_;
};

}  // namespace qz::parquet
