// The target text, collected in large blocks and written with checked writes.
#pragma once

#include <string>

#include "platform/Streams.h"

namespace qz {

class TOutputBuffer {
public:
    static constexpr size_t kBlockSize = 1 << 20;

    explicit TOutputBuffer(TStream& target) : target_(target) { buffer_.reserve(kBlockSize + 4096); }

    // The text being collected: lines are appended to it directly.
    std::string& Buffer() { return buffer_; }
    // Called after each complete line: writes a block once enough text has gathered.
    void LineDone() {
        committed_ = buffer_.size();
        if (committed_ >= kBlockSize) Flush();
    }
    // Writes everything collected; a failed or short write raises EWriteError.
    void Flush() {
        committed_ = buffer_.size();
        WriteCommitted();
    }
    // On the way out of an error: the complete lines collected so far still reach the file (a
    // line cut short by the error does not); a failure to write them gives way to the error that
    // is already leaving.
    void FlushAfterError() noexcept {
        try {
            WriteCommitted();
        } catch (...) {
        }
    }

private:
    // The committed text leaves the buffer whether the write succeeds or not, so that a failed
    // write is never attempted twice.
    void WriteCommitted() {
        if (committed_ == 0) return;
        const size_t count = committed_;
        committed_ = 0;
        struct Drop {
            std::string& buffer;
            size_t count;
            ~Drop() { buffer.erase(0, count); }
        } drop{buffer_, count};
        target_.Write(buffer_.data(), static_cast<int64_t>(count));
    }

    TStream& target_;
    size_t committed_ = 0;
    std::string buffer_;
};

}  // namespace qz
