// The one bounds-checked reader through which the table reader takes values out of bytes.
//
// A ByteReader is a run of `size` logical bytes, of which only some exist: the bytes of
// `bytes` stand at logical position `lead`; every other logical position, and every position
// at or past `size`, reads as zero. So a field that a damaged descriptor places partly outside
// its record reads its missing bytes as zero, and a multi-byte read of a field shorter than
// the value (a 2-byte Integer, say) is zero-extended. Nothing is ever read outside `bytes`.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace qz {

class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const std::byte> bytes)
        : bytes_(bytes), lead_(0), size_(bytes.size()) {}

    // Logical length of the run.
    size_t size() const { return size_; }
    // True when every logical byte exists (nothing reads as zero for lack of bytes).
    bool complete() const { return lead_ == 0 && bytes_.size() == size_; }

    // `length` logical bytes starting at logical position `start` (which may be negative or lie
    // past the end): the bytes of this run that fall inside the window, the others zero.
    ByteReader Slice(int64_t start, uint64_t length) const {
        ByteReader r;
        r.size_ = static_cast<size_t>(length);
        // The existing bytes occupy [lead_, lead_ + n) here; intersect with [start, start+length).
        const int64_t haveFrom = static_cast<int64_t>(lead_);
        const int64_t haveTo = haveFrom + static_cast<int64_t>(bytes_.size());
        const int64_t wantTo = start + static_cast<int64_t>(length);
        const int64_t from = std::max(haveFrom, start);
        const int64_t to = std::min(haveTo, wantTo);
        if (from < to) {
            r.bytes_ = bytes_.subspan(static_cast<size_t>(from - haveFrom), static_cast<size_t>(to - from));
            r.lead_ = static_cast<size_t>(from - start);
        }
        return r;
    }

    uint8_t u8(size_t pos) const {
        if (pos < lead_ || pos >= size_) return 0;
        const size_t k = pos - lead_;
        return k < bytes_.size() ? static_cast<uint8_t>(bytes_[k]) : 0;
    }
    uint16_t u16le(size_t pos) const { return Load<uint16_t>(pos); }
    uint32_t u32le(size_t pos) const { return Load<uint32_t>(pos); }
    int32_t i32le(size_t pos) const { return static_cast<int32_t>(Load<uint32_t>(pos)); }
    uint64_t u64le(size_t pos) const { return Load<uint64_t>(pos); }
    int64_t i64le(size_t pos) const { return static_cast<int64_t>(Load<uint64_t>(pos)); }
    double f64le(size_t pos) const { return std::bit_cast<double>(Load<uint64_t>(pos)); }
    uint16_t u16be(size_t pos) const { return static_cast<uint16_t>(u8(pos) << 8 | u8(pos + 1)); }
    uint32_t u32be(size_t pos) const {
        return uint32_t{u8(pos)} << 24 | uint32_t{u8(pos + 1)} << 16 | uint32_t{u8(pos + 2)} << 8 |
               uint32_t{u8(pos + 3)};
    }

    // The whole logical run as text. When every byte exists this is a view of the bytes
    // themselves; otherwise the run is assembled in scratch (zeros for missing bytes).
    std::string_view Text(std::string& scratch) const {
        if (complete()) return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()};
        scratch.assign(size_, '\0');
        if (!bytes_.empty()) std::memcpy(scratch.data() + lead_, bytes_.data(), bytes_.size());
        return scratch;
    }

    // True when the logical run is exactly `pattern`, byte for byte.
    bool Equals(std::span<const uint8_t> pattern) const {
        if (pattern.size() != size_) return false;
        for (size_t i = 0; i < size_; ++i) {
            if (u8(i) != pattern[i]) return false;
        }
        return true;
    }
    // True when every logical byte is at most `limit` (missing bytes are zero).
    bool AllAtMost(uint8_t limit) const {
        for (std::byte b : bytes_) {
            if (static_cast<uint8_t>(b) > limit) return false;
        }
        return true;
    }

private:
    template <typename T>
    T Load(size_t pos) const {
        static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);
        unsigned char raw[sizeof(T)];
        if (pos >= lead_ && pos - lead_ + sizeof(T) <= bytes_.size() && pos + sizeof(T) <= size_) {
            std::memcpy(raw, bytes_.data() + (pos - lead_), sizeof(T));
        } else {
            for (size_t i = 0; i < sizeof(T); ++i) raw[i] = u8(pos + i);
        }
        T value;
        std::memcpy(&value, raw, sizeof(T));
        if constexpr (std::endian::native == std::endian::big) value = ByteSwap(value);
        return value;
    }
    template <typename T>
    static T ByteSwap(T v) {
        T out = 0;
        for (size_t i = 0; i < sizeof(T); ++i) out = static_cast<T>(out << 8 | ((v >> (8 * i)) & 0xFF));
        return out;
    }

    std::span<const std::byte> bytes_;
    size_t lead_ = 0;
    size_t size_ = 0;
};

}  // namespace qz
