// Page compression. A page is compressed as one block; the codec is named in the column's
// metadata by its Thrift number.
#pragma once

#include "output/parquet/ThriftCompact.h"

#include <memory>
#include <span>

namespace qz::parquet {

enum class TCompression { None, Snappy, Zstd };

int32_t CodecNumber(TCompression compression);

// Compresses pages one after the other, reusing its state between them.
class TCompressor {
public:
    explicit TCompressor(TCompression compression);
    ~TCompressor();

    // The codec's Thrift number, as the column metadata names it.
    int32_t Codec() const { return CodecNumber(compression_); }

    // The page as it goes to the file: `in` itself when uncompressed, else `scratch` holding
    // the compressed bytes. Throws std::runtime_error when the library reports an error.
    std::span<const uint8_t> Compress(std::span<const uint8_t> in, TBytes& scratch);

private:
    struct TZstdContext;
    TCompression compression_;
    std::unique_ptr<TZstdContext> zstd_;
};

}  // namespace qz::parquet
