// A column chunk's statistics: null count, and the least and greatest value by the column's
// sort order, in the form the footer keeps them (a value's PLAIN bytes, without the length
// prefix of a ByteArray).
//
//   Int32, Int64, Decimal       signed (FixedLenByteArray decimals as signed big-endian numbers)
//   ByteArray, String, plain
//   FixedLenByteArray           unsigned, byte by byte
//   Boolean                     false before true
//   Double                      by value, NaN left out (and counted); a zero minimum is written
//                               as -0.0 and a zero maximum as +0.0, since the chunk may hold both
#pragma once

#include "output/parquet/Schema.h"
#include "output/parquet/ThriftCompact.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace qz::parquet {

// Bounds longer than this are left out rather than cut: a cut bound would be wrong.
constexpr size_t kMaxStatisticsValueBytes = 64;

// Negative, zero or positive as a sorts before, with or after b.
using TValueOrder = int (*)(std::string_view a, std::string_view b);
TValueOrder ValueOrderFor(const TColumnSpec& column);

class TStatisticsBuilder {
public:
    explicit TStatisticsBuilder(const TColumnSpec& column);

    void Reset();
    void AddNull() { ++nullCount_; }
    void AddNulls(int64_t count) { nullCount_ += count; }
    // The value's bytes must stay valid until Write.
    void Add(std::string_view value);
    // Values of `width` PLAIN bytes each, one after the other, as Add of each would take them:
    // numbers are compared as numbers in one pass, other types value by value.
    void AddFixedValues(std::span<const uint8_t> plain, size_t width);

    bool HasBounds() const { return hasBounds_; }
    std::string_view Min() const { return min_; }
    std::string_view Max() const { return max_; }

    // The Statistics struct as field `id` of the enclosing struct.
    void Write(TCompactWriter& out, int16_t id) const;

private:
    template <typename T, typename Number>
    void AddLeastAndMost(std::span<const uint8_t> plain, size_t width, Number number);
    template <typename T>
    void AddNumbers(std::span<const uint8_t> plain);
    void AddBigEndianDecimals(std::span<const uint8_t> plain, size_t width);

    TPhysical physical_;
    TValueOrder order_;
    bool isDouble_;
    int64_t nullCount_ = 0;
    int64_t nanCount_ = 0;
    bool hasBounds_ = false;
    std::string_view min_;
    std::string_view max_;
};

}  // namespace qz::parquet
