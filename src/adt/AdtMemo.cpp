/*
 * Finds and reads the memo file that sits beside a table file. Memo references give a block number
 * and a byte length, and Locate turns these into a file span clipped to the file's end. Read,
 * ReadWide and the BeginPieces/Piece pair each open the file lazily on their first use after
 * Reset. Each of them also updates the missing and cut counters. Fetch serves small spans through
 * the read-ahead window and reads large ones straight into the caller's buffer.
 */
#include "adt/AdtMemo.h"

#include <algorithm>
#include <cstring>

#include "adt/AdtFormat.h"
#include "platform/Text.h"

namespace qz {

std::string MemoFileNameFor(const std::string& tableFileName) {
    return ChangeFileExt(tableFileName, ".adm");
}

// Falls back to scanning the folder listing for a name equal to the exact one under ASCII case
// folding; the first listed entry that matches and exists wins.
std::string FindMemoFile(const std::string& tableFileName) {
    const std::string exact = MemoFileNameFor(tableFileName);
    if (FileExists(exact)) return exact;
    const std::string folder = ExtractFilePath(exact);
    const std::string name = ExtractFileName(exact);
    for (const std::string& entry : ListFolder(folder)) {
        if (AsciiSameText(entry, name) && FileExists(folder + entry)) return folder + entry;
    }
    return {};
}

void AdtMemoFile::Reset(std::string tableFileName, std::optional<std::string> decided) {
    // Close clears lookedUp_, so the next read repeats the look-up for the new table.
    Close();
    missing_ = cut_ = 0;
    tableFileName_ = std::move(tableFileName);
    decided_ = std::move(decided);
}

void AdtMemoFile::Close() {
    stream_.reset();
    foundName_.clear();
    lookedUp_ = false;
    size_ = 0;
    blockSize_ = 0;
    window_.Release();
}

void AdtMemoFile::Open() {
    lookedUp_ = true;
    // A chosen memo name skips the search entirely, and an empty chosen name means no memo file.
    const std::string name = decided_ ? *decided_ : FindMemoFile(tableFileName_);
    if (name.empty()) return;
    std::unique_ptr<TFileStream> stream = TFileStream::OpenRead(name);
    // foundName_ is kept even when the block size turns out to be 0, although the stream is then
    // dropped and Present() reads false.
    foundName_ = name;
    uint8_t header[kMemoHeaderSize] = {};
    stream->ReadAt(0, header, sizeof header);
    blockSize_ = ByteReader(std::as_bytes(std::span(header))).u32be(4);
    if (blockSize_ == 0) return;  // counts as no memo file
    // size_ is taken once at open and bounds every later read.
    size_ = stream->Size();
    stream_ = std::move(stream);
}

bool AdtMemoFile::Locate(uint32_t block, int64_t length, int64_t& pos, int64_t& count) const {
    // block and BlockSize are both below 2^32, so the product fits in 64 unsigned bits.
    const uint64_t at = static_cast<uint64_t>(block) * blockSize_;
    // A block that starts at or past the recorded size has no bytes; zero or negative lengths
    // never match. Example: block size 8, block 3 gives at = 24; with size_ 100 and length 200,
    // count becomes 76.
    if (length < 1 || at >= static_cast<uint64_t>(size_)) return false;
    pos = static_cast<int64_t>(at);
    count = std::min(length, size_ - pos);
    return true;
}

int64_t AdtMemoFile::Fetch(int64_t pos, int64_t count, char* dst) {
    // Spans above the window size bypass the window, so the window never grows past kMemoWindow.
    if (count > kMemoWindow) return stream_->ReadAt(pos, dst, count);
    const std::span<const std::byte> bytes = window_.Bytes(*stream_, pos, count, size_);
    if (!bytes.empty()) std::memcpy(dst, bytes.data(), bytes.size());
    return static_cast<int64_t>(bytes.size());
}

void AdtMemoFile::Read(uint32_t block, int64_t length, std::string& out) {
    out.clear();
    if (length < 1) return;
    if (!lookedUp_) Open();
    int64_t pos = 0, count = 0;
    if (!stream_) {
        ++missing_;
        return;
    }
    if (Locate(block, length, pos, count)) {
        out.resize(static_cast<size_t>(count));
        // The second resize trims the string to the bytes actually returned when the file yields
        // fewer than expected.
        out.resize(static_cast<size_t>(Fetch(pos, count, out.data())));
    }
    // A failed Locate leaves out empty, which also counts as cut here.
    if (static_cast<int64_t>(out.size()) < length) ++cut_;
}

int64_t AdtMemoFile::BeginPieces(uint32_t block, int64_t length) {
    if (length < 1) return 0;
    if (!lookedUp_) Open();
    if (!stream_) {
        ++missing_;
        return 0;
    }
    int64_t pos = 0, count = 0;
    // Counting here mirrors Read, so a caller that streams pieces gets the same missing and cut
    // totals.
    if (!Locate(block, length, pos, count)) count = 0;
    if (count < length) ++cut_;
    return count;
}

int64_t AdtMemoFile::Piece(uint32_t block, int64_t offset, int64_t count, char* dst) {
    int64_t pos = 0, available = 0;
    // Piece relies on an earlier BeginPieces for the look-up, and it does not open the file
    // itself. Locate is asked for offset + count bytes so that its clip to the file's end applies
    // to this piece.
    if (!stream_ || offset < 0 || !Locate(block, offset + count, pos, available)) return 0;
    // Example: offset 100, count 50 with 120 bytes available from pos reads 20 bytes.
    const int64_t n = std::min(count, available - offset);
    return n > 0 ? stream_->ReadAt(pos + offset, dst, n) : 0;
}

void AdtMemoFile::ReadWide(uint32_t block, int64_t length, std::u16string& out) {
    out.clear();
    if (length < 2) return;
    if (!lookedUp_) Open();
    int64_t pos = 0, count = 0;
    if (!stream_) {
        ++missing_;
        return;
    }
    // An odd length drops its last byte, so length 7 asks for 6 bytes, which is 3 units.
    if (!Locate(block, length / 2 * 2, pos, count)) {
        ++cut_;
        return;
    }
    // A span clipped to an odd byte count loses its final byte.
    const int64_t units = count / 2;
    out.resize(static_cast<size_t>(units));
    static_assert(sizeof(char16_t) == 2);
    const int64_t got = Fetch(pos, units * 2, reinterpret_cast<char*>(out.data()));
    out.resize(static_cast<size_t>(got / 2));
    if (static_cast<int64_t>(out.size()) < length / 2) ++cut_;
    // The file stores UTF-16LE, so big-endian hosts swap each unit's bytes.
    if constexpr (std::endian::native == std::endian::big) {
        for (char16_t& c : out) c = static_cast<char16_t>((c >> 8) | (c << 8));
    }
}

}  // namespace qz
