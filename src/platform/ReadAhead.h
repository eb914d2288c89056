// A window of a stream's bytes, read ahead by position: reading records or memos in file order
// costs one read per window, not one per record or memo, and the stream's position is not used.
//
// The window is read with pread into a buffer of its own rather than mapped: a mapped file that
// another program cuts short while it is read kills the reader with SIGBUS at the first byte
// past the new end, where a read simply returns fewer bytes (the table then ends early, as
// Bytes below promises). The stream is told once that it is read front to back, so that the
// system reads ahead of the window on a cold file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/Streams.h"

namespace qz {

class TReadAhead {
public:
    // span: the bytes read at once when the window is refilled (more when one request needs more).
    explicit TReadAhead(int64_t span) : span_(span) {}

    // The bytes [position, position + count) of the stream, as far as they lie before `end` (the
    // stream's size as the caller knows it) and the stream still holds them: fewer when the
    // stream has shrunk. Served from the window; when it does not hold them all, it is refilled
    // from position with max(span, count) bytes, clipped to end. The bytes stay valid until the
    // next call.
    std::span<const std::byte> Bytes(TStream& stream, int64_t position, int64_t count, int64_t end) {
        // The usual case, a request inside the window, without a call.
        if (position >= start_ && count > 0 && position + count <= start_ + length_ && position + count <= end) {
            return {buffer_.data() + (position - start_), static_cast<size_t>(count)};
        }
        return Refill(stream, position, count, end);
    }

    // Forgets the window's bytes (the next request reads); Release also frees them.
    void Forget() { start_ = length_ = 0; }
    void Release() {
        Forget();
        std::vector<std::byte>().swap(buffer_);
    }

private:
    std::span<const std::byte> Refill(TStream& stream, int64_t position, int64_t count, int64_t end);

    int64_t span_;
    // The stream last told that it is read front to back (TStream::AdviseSequential).
    const TStream* advised_ = nullptr;
    std::vector<std::byte> buffer_;
    int64_t start_ = 0;
    int64_t length_ = 0;
};

}  // namespace qz
