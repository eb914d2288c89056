// The target text, collected in large blocks and written with checked writes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Streams.h"

namespace qz {

class TOutputBuffer {
public:
    static constexpr size_t kBlockSize = 1 << 20;

    explicit TOutputBuffer(TStream& target) : target_(target) {
        buffer_.reserve(kBlockSize + 4096);
        lineEnds_.reserve(4096);
    }

    // The text being collected: lines are appended to it directly.
    std::string& Buffer() { return buffer_; }
    // Called after each complete line: writes a block once enough text has gathered.
    void LineDone() {
        committed_ = buffer_.size();
        lineEnds_.push_back(committed_);
        lineStart_ = -1;
        if (committed_ >= kBlockSize) Flush();
    }
    // Writes complete lines at once, after what is collected (no unfinished line): text, each
    // of whose lines ends at an offset of lineEnds (ascending, the last at its end), as if each
    // had been appended and LineDone called, but straight from text. A write that fails part
    // way leaves the target cut back to the end of the last line that reached it whole.
    void WriteLines(std::string_view text, const std::vector<size_t>& lineEnds) {
        Flush();
        const int64_t start = target_.Position();
        try {
            target_.Write(text.data(), static_cast<int64_t>(text.size()));
        } catch (...) {
            try {
                target_.CutBack(start + static_cast<int64_t>(WholeLines(target_.Position() - start, lineEnds)));
            } catch (...) {
            }
            throw;
        }
    }
    // Writes everything collected, the unfinished line included, when it has grown past a block:
    // for a value too long to hold at once, written in pieces. Where that line starts in the
    // target is kept, so that a run that ends before the line is done leaves the target cut back
    // there (where the target can be cut).
    void WriteThrough() {
        if (buffer_.size() < kBlockSize) return;
        if (lineStart_ < 0) lineStart_ = target_.Position() + static_cast<int64_t>(committed_);
        Flush();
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
            // A line written in part goes again.
            if (lineStart_ >= 0) target_.CutBack(lineStart_);
        } catch (...) {
        }
    }

    // After FlushAfterError: the unfinished line is dropped and text written after the lines
    // that reached the target (a database script's ending that rolls its table back). A
    // failure to write it gives way to the error that is already leaving.
    void WriteAfterError(std::string_view text) noexcept {
        try {
            buffer_.clear();
            lineEnds_.clear();
            lineStart_ = -1;
            buffer_.append(text);
            Flush();
        } catch (...) {
        }
    }

private:
    // The committed text leaves the buffer whether the write succeeds or not, so that a failed
    // write is never attempted twice. A write that fails part way (a full disk, a file-size
    // limit) leaves the target cut back to the end of the last line that reached it whole, where
    // the target can be cut (a regular file the program created).
    void WriteCommitted() {
        if (committed_ == 0) return;
        const size_t count = committed_;
        committed_ = 0;
        struct Drop {
            std::string& buffer;
            std::vector<size_t>& lineEnds;
            size_t count;
            ~Drop() {
                buffer.erase(0, count);
                lineEnds.clear();
            }
        } drop{buffer_, lineEnds_, count};
        const int64_t start = target_.Position();
        try {
            target_.Write(buffer_.data(), static_cast<int64_t>(count));
        } catch (...) {
            CutBackToWholeLine(start);
            throw;
        }
    }

    // Of lines ending at lineEnds (ascending), the bytes of those wholly within the first
    // `arrived` bytes.
    static size_t WholeLines(int64_t arrived, const std::vector<size_t>& lineEnds) {
        size_t whole = 0;
        for (const size_t end : lineEnds) {
            if (static_cast<int64_t>(end) > arrived) break;
            whole = end;
        }
        return whole;
    }

    void CutBackToWholeLine(int64_t start) noexcept {
        try {
            int64_t cut = start + static_cast<int64_t>(WholeLines(target_.Position() - start, lineEnds_));
            if (lineStart_ >= 0) cut = std::min(cut, lineStart_);  // a line written in part before
            target_.CutBack(cut);
        } catch (...) {
        }
    }

    TStream& target_;
    size_t committed_ = 0;
    int64_t lineStart_ = -1;  // where a line written in part starts in the target (-1: none)
    std::string buffer_;
    // Where each complete line of the buffer ends (offsets into it), ascending.
    std::vector<size_t> lineEnds_;
};

}  // namespace qz
