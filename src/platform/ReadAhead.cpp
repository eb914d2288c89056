/*
 * Refills the window when a request is not wholly inside it, then returns as much of the request
 * as the window holds.
 */
#include "platform/ReadAhead.h"

#include <algorithm>

namespace qz {

std::span<const std::byte> TReadAhead::Refill(TStream& stream, int64_t position, int64_t count, int64_t end) {
    if (position < 0 || count <= 0 || position >= end) return {};
    if (position < start_ || position + count > start_ + length_) {
        const int64_t want = std::min(std::max(count, span_), end - position);
        if (static_cast<int64_t>(buffer_.size()) < want) buffer_.resize(static_cast<size_t>(want));
        if (advised_ != &stream) {
            stream.AdviseSequential();
            advised_ = &stream;
        }
        start_ = position;
        length_ = stream.ReadAt(position, buffer_.data(), want);
    }
    // A short read from a shrunk stream leaves length_ below want, so fewer bytes come back, down
    // to none.
    const int64_t have = std::clamp<int64_t>(start_ + length_ - position, 0, count);
    return {buffer_.data() + (position - start_), static_cast<size_t>(have)};
}

}  // namespace qz
