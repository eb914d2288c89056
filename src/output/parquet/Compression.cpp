/*
 * Compresses each page as one block with the codec chosen at construction, and maps that codec to
 * the number written in the column metadata. Only a Zstd compressor owns a library context, which
 * is created once and reused for every page. Snappy needs no state, and None hands the input back
 * unchanged. Compressed bytes land in the caller's scratch buffer, which is first sized to the
 * library's worst-case bound so the compressor always has room.
 */
#include "output/parquet/Compression.h"

#include <snappy-c.h>
#include <zstd.h>

#include <stdexcept>
#include <string>

namespace qz::parquet {
namespace {

// Zstandard's fastest regular level: the pages of a table's text shrink nearly as much as at its
// default level 3, in a good deal less time.
constexpr int kZstdLevel = 1;

}  // namespace

// Owns one Zstd compression context. A null result from the library is reported as an allocation
// failure, and the destructor frees the context.
struct TCompressor::TZstdContext {
    TZstdContext() : context(ZSTD_createCCtx()) {
        if (context == nullptr) throw std::bad_alloc();
    }
    ~TZstdContext() { ZSTD_freeCCtx(context); }
    TZstdContext(const TZstdContext&) = delete;
    TZstdContext& operator=(const TZstdContext&) = delete;
    ZSTD_CCtx* context;
};

// The switch covers every enumerator, so the throw after it is reached only by a value outside the
// enum.
int32_t CodecNumber(TCompression compression) {
    switch (compression) {
    case TCompression::None: return 0;
    case TCompression::Snappy: return 1;
    case TCompression::Zstd: return 6;
    }
    throw std::logic_error("unknown compression");
}

TCompressor::TCompressor(TCompression compression) : compression_(compression) {
    if (compression == TCompression::Zstd) zstd_ = std::make_unique<TZstdContext>();
}

TCompressor::~TCompressor() = default;

std::span<const uint8_t> TCompressor::Compress(std::span<const uint8_t> in, TBytes& scratch) {
    switch (compression_) {
    case TCompression::None:
        return in;
    case TCompression::Snappy: {
        // Snappy's worst-case bound sizes scratch. snappy_compress then overwrites length with the
        // actual compressed size, and the returned span covers only those bytes.
        size_t length = snappy_max_compressed_length(in.size());
        scratch.resize(length);
        if (snappy_compress(reinterpret_cast<const char*>(in.data()), in.size(),
                            reinterpret_cast<char*>(scratch.data()), &length) != SNAPPY_OK)
            throw std::runtime_error("snappy compression failed");
        return {scratch.data(), length};
    }
    case TCompression::Zstd: {
        // Zstd also writes into scratch sized to its bound. A failure comes back as a special
        // length value, which ZSTD_isError recognises.
        scratch.resize(ZSTD_compressBound(in.size()));
        const size_t length =
            ZSTD_compressCCtx(zstd_->context, scratch.data(), scratch.size(), in.data(), in.size(), kZstdLevel);
        if (ZSTD_isError(length))
            throw std::runtime_error(std::string("zstd compression failed: ") + ZSTD_getErrorName(length));
        return {scratch.data(), length};
    }
    }
    throw std::logic_error("unknown compression");
}

}  // namespace qz::parquet
