#include "output/parquet/ColumnChunk.h"

#include "output/parquet/Encodings.h"

#include <cstring>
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

TColumnChunk::TColumnChunk(const TColumnSpec& column)
    : column_(column), width_(PlainWidth(column)), statistics_(column) {}

void TColumnChunk::AppendFixed(std::span<const uint8_t> plain) {
    if (plain.size() != width_) throw std::logic_error("value of the wrong width for column " + column_.name);
    levels_.push_back(1);
    // Grown and copied into: a range insert of a few bytes costs more than the copy.
    const size_t end = values_.size();
    values_.resize(end + plain.size());
    std::memcpy(values_.data() + end, plain.data(), plain.size());
    ++nonNull_;
}

void TColumnChunk::AppendBytes(std::string_view value) {
    if (value.size() > std::numeric_limits<uint32_t>::max())
        throw std::length_error("Parquet value over 4 GiB in column " + column_.name);
    levels_.push_back(1);
    const size_t end = values_.size();
    offsets_.push_back(end);
    // The 4-byte length (little-endian) and the bytes, copied into the grown buffer.
    const auto length = static_cast<uint32_t>(value.size());
    values_.resize(end + 4 + value.size());
    for (size_t b = 0; b < 4; ++b) values_[end + b] = static_cast<uint8_t>(length >> (8 * b));
    if (!value.empty()) std::memcpy(values_.data() + end + 4, value.data(), value.size());
    ++nonNull_;
}

int64_t TColumnChunk::BufferedBytes() const {
    return static_cast<int64_t>(levels_.size() + values_.size() + offsets_.size() * sizeof(size_t));
}

std::string_view TColumnChunk::PlainValue(size_t index) const {
    const std::span<const uint8_t> all(values_);
    if (width_ != 0) return AsText(all.subspan(index * width_, width_));
    const size_t end = index + 1 < offsets_.size() ? offsets_[index + 1] : values_.size();
    return AsText(all.subspan(offsets_[index], end - offsets_[index]));
}

std::string_view TColumnChunk::StatisticsValue(size_t index) const {
    const std::string_view plain = PlainValue(index);
    return width_ != 0 ? plain : plain.substr(4);
}

// A dictionary pays when its PLAIN values and the indices together take under three quarters
// of the PLAIN values: few distinct values, repeated often.
bool TColumnChunk::BuildDictionary() {
    if (column_.physical != TPhysical::ByteArray || nonNull_ == 0 || !dictionaryPays_) return false;
    dictionaryIndex_.clear();
    dictionary_.clear();
    indices_.clear();
    for (size_t v = 0; v < nonNull_; ++v) {
        const std::string_view plain = PlainValue(v);
        const auto [it, inserted] = dictionaryIndex_.try_emplace(plain, static_cast<uint32_t>(dictionaryIndex_.size()));
        if (inserted) {
            dictionary_.insert(dictionary_.end(), plain.begin(), plain.end());
            if (dictionary_.size() > kMaxDictionaryBytes) {
                dictionaryPays_ = false;
                return false;
            }
        }
        indices_.push_back(it->second);
    }
    dictionaryBitWidth_ = BitWidthFor(static_cast<uint32_t>(dictionaryIndex_.size() - 1));
    const size_t indexBytes = nonNull_ * static_cast<size_t>(dictionaryBitWidth_) / 8 + 1;
    dictionaryPays_ = (dictionary_.size() + indexBytes) * 4 < values_.size() * 3;
    return dictionaryPays_;
}

void TColumnChunk::AppendPageValues(size_t from, size_t to, bool dictionary) {
    if (dictionary) {
        page_.push_back(static_cast<uint8_t>(dictionaryBitWidth_));
        AppendRleHybrid(std::span<const uint32_t>(indices_).subspan(from, to - from), dictionaryBitWidth_, page_);
    } else if (column_.physical == TPhysical::Boolean) {
        AppendPlainBooleans(std::span<const uint8_t>(values_).subspan(from, to - from), page_);
    } else if (from < to) {
        const std::string_view first = PlainValue(from);
        const std::string_view last = PlainValue(to - 1);
        page_.insert(page_.end(), first.data(), last.data() + last.size());
    }
}

void TColumnChunk::WritePage(TFileSink& sink, TCompressor& compressor, bool dictionaryPage, int32_t values,
                             int32_t encoding, TWritten& written) {
    const std::span<const uint8_t> stored = compressor.Compress(page_, compressed_);
    header_.clear();
    TCompactWriter h(header_);
    h.FieldI32(1, dictionaryPage ? kDictionaryPage : kDataPage);
    h.FieldI32(2, PageSize(page_.size()));
    h.FieldI32(3, PageSize(stored.size()));
    if (dictionaryPage) {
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
    sink.Write(header_);
    sink.Write(stored);
    written.uncompressed += static_cast<int64_t>(header_.size() + page_.size());
    written.compressed += static_cast<int64_t>(header_.size() + stored.size());
}

TColumnChunk::TWritten TColumnChunk::Flush(TFileSink& sink, TCompressor& compressor, int64_t pageBytes,
                                           TCompactWriter& metadata) {
    const size_t rows = levels_.size();
    statistics_.Reset();
    for (size_t r = 0; r < rows; ++r)
        if (levels_[r] == 0) statistics_.AddNull();
    for (size_t v = 0; v < nonNull_; ++v) statistics_.Add(StatisticsValue(v));

    const bool dictionary = BuildDictionary();
    TWritten written{sink.Position(), 0, 0};
    if (dictionary) {
        page_.assign(dictionary_.begin(), dictionary_.end());
        WritePage(sink, compressor, true, static_cast<int32_t>(dictionaryIndex_.size()), kPlain, written);
    }

    // Data pages of about pageBytes of values each; every page has at least one row.
    const int64_t dataOffset = sink.Position();
    const int32_t valueEncoding = dictionary ? kRleDictionary : kPlain;
    const int64_t bitsPerPage = pageBytes * 8;
    int32_t dataPages = 0;
    size_t row = 0;
    size_t value = 0;
    do {
        size_t endRow = row;
        size_t endValue = value;
        int64_t bits = 0;
        while (endRow < rows && bits < bitsPerPage) {
            if (levels_[endRow] != 0) {
                if (dictionary) bits += dictionaryBitWidth_;
                else if (column_.physical == TPhysical::Boolean) bits += 1;
                else bits += static_cast<int64_t>(PlainValue(endValue).size()) * 8;
                ++endValue;
            }
            ++endRow;
        }
        page_.clear();
        AppendDefinitionLevels(std::span<const uint8_t>(levels_).subspan(row, endRow - row), page_);
        AppendPageValues(value, endValue, dictionary);
        WritePage(sink, compressor, false, PageSize(endRow - row), valueEncoding, written);
        ++dataPages;
        row = endRow;
        value = endValue;
    } while (row < rows);

    metadata.BeginElementStruct();  // ColumnChunk
    metadata.FieldI64(2, written.start);
    metadata.BeginStruct(3);  // ColumnMetaData
    metadata.FieldI32(1, PhysicalTypeNumber(column_.physical));
    metadata.BeginList(2, TThriftType::I32, dictionary ? 3 : 2);
    metadata.ElementI32(kPlain);
    metadata.ElementI32(kRle);
    if (dictionary) metadata.ElementI32(kRleDictionary);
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
    metadata.EndStruct();
    metadata.EndStruct();

    levels_.clear();
    values_.clear();
    offsets_.clear();
    nonNull_ = 0;
    return written;
}

}  // namespace qz::parquet
