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
        lineRecords_.reserve(4096);
    }

    // A line that is no record's (the header line, a script's beginning and ending).
    static constexpr int64_t kNoRecord = -1;

    // The text being collected: lines are appended to it directly.
    std::string& Buffer() { return buffer_; }
    // Called after each complete line, the line of record `record` (counted from 0) or of none:
    // writes a block once enough text has gathered.
    void LineDone(int64_t record = kNoRecord) {
        committed_ = buffer_.size();
        lineEnds_.push_back(committed_);
        lineRecords_.push_back(record);
        lineStart_ = -1;
        if (committed_ >= kBlockSize) Flush();
    }
    // Writes complete lines of records at once, after what is collected (no unfinished line):
    // text, each of whose lines ends at an offset of lineEnds (ascending, the last at its end)
    // and is the line of the record at the same place of records, as if each had been appended
    // and LineDone called, but straight from text. A write that fails part way leaves the target
    // cut back to the end of the last line that reached it whole.
    void WriteLines(std::string_view text, const std::vector<size_t>& lineEnds, const std::vector<int64_t>& records) {
        Flush();
        const int64_t start = target_.Position();
        try {
            target_.Write(text.data(), static_cast<int64_t>(text.size()));
        } catch (...) {
            LinesArrived(WholeLineCount(target_.Position() - start, lineEnds), records);
            try {
                target_.CutBack(start + static_cast<int64_t>(WholeLines(target_.Position() - start, lineEnds)));
            } catch (...) {
            }
            throw;
        }
        LinesArrived(records.size(), records);
    }
    // The lines of records that have reached the target whole.
    int64_t RecordLinesArrived() const { return recordLinesArrived_; }
    // After a write failed: the record of the first line that did not reach the target whole
    // (kNoRecord: every record's line written reached it).
    int64_t FirstRecordLost() const { return firstRecordLost_; }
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
            std::vector<int64_t>& lineRecords;
            size_t count;
            ~Drop() {
                buffer.erase(0, count);
                lineEnds.clear();
                lineRecords.clear();
            }
        } drop{buffer_, lineEnds_, lineRecords_, count};
        const int64_t start = target_.Position();
        try {
            target_.Write(buffer_.data(), static_cast<int64_t>(count));
        } catch (...) {
            LinesArrived(WholeLineCount(target_.Position() - start, lineEnds_), lineRecords_);
            CutBackToWholeLine(start);
            throw;
        }
        LinesArrived(lineRecords_.size(), lineRecords_);
    }

    // Counts the first `whole` of lines of the given records as arrived; the first of the others
    // that is a record's, if any, is the first record lost.
    void LinesArrived(size_t whole, const std::vector<int64_t>& records) {
        for (size_t i = 0; i < records.size(); ++i) {
            if (i < whole) {
                if (records[i] != kNoRecord) ++recordLinesArrived_;
            } else if (records[i] != kNoRecord) {
                if (firstRecordLost_ == kNoRecord) firstRecordLost_ = records[i];
                return;
            }
        }
    }

    // Of lines ending at lineEnds (ascending), how many lie wholly within the first `arrived`
    // bytes, and their bytes.
    static size_t WholeLineCount(int64_t arrived, const std::vector<size_t>& lineEnds) {
        size_t count = 0;
        while (count < lineEnds.size() && static_cast<int64_t>(lineEnds[count]) <= arrived) ++count;
        return count;
    }
    static size_t WholeLines(int64_t arrived, const std::vector<size_t>& lineEnds) {
        const size_t count = WholeLineCount(arrived, lineEnds);
        return count == 0 ? 0 : lineEnds[count - 1];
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
    // Where each complete line of the buffer ends (offsets into it), ascending, and whose line
    // it is.
    std::vector<size_t> lineEnds_;
    std::vector<int64_t> lineRecords_;
    int64_t recordLinesArrived_ = 0;
    int64_t firstRecordLost_ = kNoRecord;
};

}  // namespace qz
