// The memo file beside a table: where it is, and reading one memo's bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ReadAhead.h"
#include "platform/Streams.h"

namespace qz {

// The name of the memo file of a table file: the extension replaced by ".adm" (appended when
// the file-name part has none).
std::string MemoFileNameFor(const std::string& tableFileName);
// The memo file that exists for a table file: the exact name when a file has it, otherwise the
// first file (in byte order) of the same folder whose name differs from it only in ASCII letter
// case; empty when there is none.
std::string FindMemoFile(const std::string& tableFileName);

// The memo file of one load. It is looked for once, at the first read after Reset; when it is
// absent, or its block size is 0, every memo of the load is empty and no further look-up is made.
// Reads never go past the end of the file: a memo that reaches past it holds only the bytes that
// exist, so no allocation exceeds the file's size. Small memos are served from a read-ahead
// window: memos of consecutive records usually lie one after another in the file.
class AdtMemoFile {
public:
    // Forgets the open file; the next read looks for the memo file of tableFileName, or opens
    // `decided` when the caller has already chosen the memo file (empty: there is none).
    void Reset(std::string tableFileName, std::optional<std::string> decided = std::nullopt);
    // Closes the file and frees the window.
    void Close();

    // The memo of `length` bytes at block x BlockSize into out (empty for length < 1).
    void Read(uint32_t block, int64_t length, std::string& out);
    // The memo as UTF-16LE text of length div 2 code units into out (an odd last byte unused).
    void ReadWide(uint32_t block, int64_t length, std::u16string& out);

    // Looks for the memo file now, as the first read would (once per load); the platform's open
    // error when it exists but cannot be opened.
    void LookUp() {
        if (!lookedUp_) Open();
    }

    bool LookedUp() const { return lookedUp_; }
    bool Present() const { return stream_ != nullptr; }
    uint32_t BlockSize() const { return blockSize_; }
    // The memo file opened at the look-up (empty when none was found).
    const std::string& FoundName() const { return foundName_; }
    // Since the last Reset: memos of non-zero length read empty because there is no memo file
    // (or its block size is 0), and memos that reach past the end of the file and were cut.
    int64_t MissingCount() const { return missing_; }
    int64_t CutCount() const { return cut_; }

    // A memo read in pieces, for a value too long to hold at once. BeginPieces counts the memo as
    // Read does (read empty for want of a memo file, or cut) and returns how many of its bytes
    // the file holds; Piece reads up to count of them from offset into dst and returns how many
    // it read (fewer only when the file has shrunk).
    int64_t BeginPieces(uint32_t block, int64_t length);
    int64_t Piece(uint32_t block, int64_t offset, int64_t count, char* dst);

private:
    void Open();
    // Up to count bytes at position pos, clipped to the file, into dst; returns the count.
    int64_t Fetch(int64_t pos, int64_t count, char* dst);
    // The span of the file that a memo at block occupies: its position and the bytes that exist.
    bool Locate(uint32_t block, int64_t length, int64_t& pos, int64_t& count) const;

    std::string tableFileName_;
    std::optional<std::string> decided_;
    std::string foundName_;
    bool lookedUp_ = false;
    int64_t missing_ = 0;
    int64_t cut_ = 0;
    std::unique_ptr<TFileStream> stream_;
    int64_t size_ = 0;
    uint32_t blockSize_ = 0;
    // Memos up to this size are read through the window; larger ones straight into the value.
    static constexpr int64_t kMemoWindow = 64 * 1024;
    TReadAhead window_{kMemoWindow};
};

}  // namespace qz
