/*
 * Tracks a column chunk's null count, its NaN count and its least and greatest values, then writes
 * them as the footer's Statistics struct. ValueOrderFor picks one comparison function per column,
 * and Add compares single values with it. AddFixedValues scans whole buffers of fixed-width values
 * in one typed pass and hands only the two extremes to Add, so both paths keep the same bounds.
 * min_ and max_ are views into the caller's bytes, which must outlive Write; Reset starts a new
 * chunk.
 */
#include "output/parquet/Statistics.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace qz::parquet {
namespace {

template <typename T>
T LoadLe(std::string_view bytes) {
    // A width mismatch throws instead of reading past the view. memcpy avoids alignment
    // requirements.
    if (bytes.size() != sizeof(T)) throw std::logic_error("statistics value of the wrong width");
    T value;
    std::memcpy(&value, bytes.data(), sizeof(T));
    return value;
}

template <typename T>
int CompareNumbers(std::string_view a, std::string_view b) {
    const T x = LoadLe<T>(a);
    const T y = LoadLe<T>(b);
    // Only operator< is used, so -0.0 and +0.0 compare equal. Add removes NaN before any
    // comparison.
    return x < y ? -1 : (y < x ? 1 : 0);
}

int CompareUnsignedBytes(std::string_view a, std::string_view b) {
    const size_t common = std::min(a.size(), b.size());
    // An empty view may have a null data pointer, so memcmp is skipped when there are no bytes to
    // compare. On a common prefix the shorter value sorts first, e.g. "ab" before "abc".
    const int c = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
    if (c != 0) return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Big-endian two's complement of equal width: the first byte decides by sign, the rest as
// unsigned bytes.
int CompareSignedBigEndian(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) throw std::logic_error("decimals of different widths");
    if (a.empty()) return 0;
    const auto x = static_cast<int8_t>(a[0]);
    const auto y = static_cast<int8_t>(b[0]);
    // Example: FF 01 (-255) against 00 01 (1) is decided by the first bytes, -1 and 0. FF 00
    // (-256) against FF 01 (-255) has equal first bytes, then 00 sorts before 01.
    if (x != y) return x < y ? -1 : 1;
    return CompareUnsignedBytes(a.substr(1), b.substr(1));
}

// -0.0 and +0.0 as 8 little-endian bytes.
constexpr char kNegativeZero[8] = {0, 0, 0, 0, 0, 0, 0, static_cast<char>(0x80)};
constexpr char kPositiveZero[8] = {0, 0, 0, 0, 0, 0, 0, 0};

}  // namespace

TValueOrder ValueOrderFor(const TColumnSpec& column) {
    switch (column.physical) {
    case TPhysical::Boolean: return CompareUnsignedBytes;
    case TPhysical::Int32: return CompareNumbers<int32_t>;
    case TPhysical::Int64: return CompareNumbers<int64_t>;
    case TPhysical::Double: return CompareNumbers<double>;
    case TPhysical::ByteArray: return CompareUnsignedBytes;
    case TPhysical::FixedLenByteArray:
        return column.logical == TLogical::Decimal ? CompareSignedBigEndian : CompareUnsignedBytes;
    }
    throw std::logic_error("unknown physical type");
}

TStatisticsBuilder::TStatisticsBuilder(const TColumnSpec& column)
    : physical_(column.physical), order_(ValueOrderFor(column)), isDouble_(column.physical == TPhysical::Double) {}

void TStatisticsBuilder::Reset() {
    nullCount_ = 0;
    nanCount_ = 0;
    hasBounds_ = false;
    min_ = {};
    max_ = {};
}

void TStatisticsBuilder::Add(std::string_view value) {
    // A Double value must be exactly 8 bytes here, since LoadLe throws otherwise. A NaN is counted
    // and never becomes a bound.
    if (isDouble_ && std::isnan(LoadLe<double>(value))) {
        ++nanCount_;
        return;
    }
    if (!hasBounds_) {
        min_ = max_ = value;
        hasBounds_ = true;
        return;
    }
    if (order_(value, min_) < 0) min_ = value;
    if (order_(value, max_) > 0) max_ = value;
}

// The least and greatest of the values of `width` bytes, compared as number(i) gives the i-th
// (NaN left out and counted), then each given to Add, so that the bounds are those Add would keep.
template <typename T, typename Number>
void TStatisticsBuilder::AddLeastAndMost(std::span<const uint8_t> plain, size_t width, Number number) {
    const size_t count = plain.size() / width;
    // count marks "none yet" because it is no valid index. If least still equals count after the
    // loop, every value was NaN or the buffer was empty, and Add is not called.
    size_t least = count;
    size_t most = count;
    T low{};
    T high{};
    for (size_t i = 0; i < count; ++i) {
        const T x = number(i);
        if constexpr (std::is_floating_point_v<T>) {
            if (std::isnan(x)) {
                ++nanCount_;
                continue;
            }
        }
        if (least == count) {
            least = most = i;
            low = high = x;
            continue;
        }
        if (x < low) {
            low = x;
            least = i;
        }
        if (high < x) {
            high = x;
            most = i;
        }
    }
    const auto value = [&](size_t i) {
        return std::string_view(reinterpret_cast<const char*>(plain.data() + i * width), width);
    };
    if (least != count) {
        // Two Add calls replace one per value. Each keeps a view into plain, and a single value
        // passes the same index twice.
        Add(value(least));
        Add(value(most));
    }
}

// Little-endian numbers of the machine's types.
template <typename T>
void TStatisticsBuilder::AddNumbers(std::span<const uint8_t> plain) {
    AddLeastAndMost<T>(plain, sizeof(T), [&](size_t i) {
        T x;
        std::memcpy(&x, plain.data() + i * sizeof(T), sizeof(T));
        return x;
    });
}

// Decimals of `width` big-endian bytes, two's complement.
void TStatisticsBuilder::AddBigEndianDecimals(std::span<const uint8_t> plain, size_t width) {
    AddLeastAndMost<__int128>(plain, width, [&](size_t i) {
        const uint8_t* p = plain.data() + i * width;
        // The first byte is sign-extended and the rest are shifted in: FF 01 gives -1 * 256 + 1 =
        // -255.
        __int128 x = static_cast<int8_t>(p[0]);
        for (size_t b = 1; b < width; ++b) x = x * 256 + p[b];
        return x;
    });
}

void TStatisticsBuilder::AddFixedValues(std::span<const uint8_t> plain, size_t width) {
    // Width 0 is refused before the remainder, which would otherwise divide by zero. Example: 12
    // bytes of width 4 are three values.
    if (width == 0 || plain.size() % width != 0) throw std::logic_error("fixed-width values of the wrong size");
    switch (physical_) {
    case TPhysical::Int32:
        if (width == 4) return AddNumbers<int32_t>(plain);
        break;
    case TPhysical::Int64:
    case TPhysical::Double:
        if (width == 8) return physical_ == TPhysical::Int64 ? AddNumbers<int64_t>(plain) : AddNumbers<double>(plain);
        break;
    case TPhysical::FixedLenByteArray:
        // The function pointer picks out Decimal FixedLenByteArray columns up to 16 bytes. Wider
        // values, and non-decimal ones, fall through to the byte-by-byte loop below.
        if (order_ == CompareSignedBigEndian && width <= sizeof(__int128)) return AddBigEndianDecimals(plain, width);
        break;
    default:
        break;
    }
    const std::string_view all(reinterpret_cast<const char*>(plain.data()), plain.size());
    for (size_t at = 0; at < all.size(); at += width) Add(all.substr(at, width));
}

void TStatisticsBuilder::Write(TCompactWriter& out, int16_t id) const {
    out.BeginStruct(id);
    out.FieldI64(3, nullCount_);
    // If either bound is longer than kMaxStatisticsValueBytes, both bounds and their flags are
    // left out, but the null count is still written.
    if (hasBounds_ && min_.size() <= kMaxStatisticsValueBytes && max_.size() <= kMaxStatisticsValueBytes) {
        std::string_view min = min_;
        std::string_view max = max_;
        if (isDouble_) {
            // The comparison with 0.0 holds for both zeros, so a zero minimum always goes out as
            // -0.0 and a zero maximum as +0.0.
            if (LoadLe<double>(min) == 0.0) min = {kNegativeZero, 8};
            if (LoadLe<double>(max) == 0.0) max = {kPositiveZero, 8};
        }
        out.FieldBinary(5, max);
        out.FieldBinary(6, min);
        out.FieldBool(7, true);
        out.FieldBool(8, true);
    }
    // The NaN count is written for every Double column, even when zero, and for no other type.
    if (isDouble_) out.FieldI64(9, nanCount_);
    out.EndStruct();
}

}  // namespace qz::parquet
