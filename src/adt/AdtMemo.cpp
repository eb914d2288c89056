#include "adt/AdtMemo.h"

#include <algorithm>
#include <cstring>

#include "adt/AdtFormat.h"
#include "platform/Text.h"

namespace qz {

namespace {
// Memos up to this size are read through the window; larger ones straight into the value.
constexpr int64_t kMemoWindow = 64 * 1024;
}  // namespace

std::string MemoFileNameFor(const std::string& tableFileName) {
    return ChangeFileExt(tableFileName, ".adm");
}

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
    Close();
    tableFileName_ = std::move(tableFileName);
    decided_ = std::move(decided);
}

void AdtMemoFile::Close() {
    stream_.reset();
    lookedUp_ = false;
    foundName_.clear();
    size_ = 0;
    blockSize_ = 0;
    std::vector<char>().swap(window_);
    windowStart_ = windowLength_ = 0;
}

void AdtMemoFile::Open() {
    lookedUp_ = true;
    const std::string name = decided_ ? *decided_ : FindMemoFile(tableFileName_);
    if (name.empty()) return;
    std::unique_ptr<TFileStream> stream = TFileStream::OpenRead(name);
    foundName_ = name;
    uint8_t header[kMemoHeaderSize] = {};
    stream->ReadAt(0, header, sizeof header);
    blockSize_ = ByteReader(std::as_bytes(std::span(header))).u32be(4);
    if (blockSize_ == 0) return;  // counts as no memo file
    size_ = stream->Size();
    stream_ = std::move(stream);
}

bool AdtMemoFile::Locate(uint32_t block, int64_t length, int64_t& pos, int64_t& count) const {
    // block and BlockSize are both below 2^32, so the product fits in 64 unsigned bits.
    const uint64_t at = static_cast<uint64_t>(block) * blockSize_;
    if (length < 1 || at >= static_cast<uint64_t>(size_)) return false;
    pos = static_cast<int64_t>(at);
    count = std::min(length, size_ - pos);
    return true;
}

int64_t AdtMemoFile::Fetch(int64_t pos, int64_t count, char* dst) {
    if (count > kMemoWindow) return stream_->ReadAt(pos, dst, count);
    if (pos < windowStart_ || pos + count > windowStart_ + windowLength_) {
        const int64_t want = std::min(kMemoWindow, size_ - pos);
        // The window never holds more than the memo file has.
        if (window_.size() < static_cast<size_t>(want)) {
            window_.resize(static_cast<size_t>(std::min(kMemoWindow, size_)));
        }
        windowStart_ = pos;
        windowLength_ = stream_->ReadAt(pos, window_.data(), want);
    }
    const int64_t have = std::clamp<int64_t>(windowStart_ + windowLength_ - pos, 0, count);
    if (have > 0) std::memcpy(dst, window_.data() + (pos - windowStart_), static_cast<size_t>(have));
    return have;
}

void AdtMemoFile::Read(uint32_t block, int64_t length, std::string& out) {
    out.clear();
    if (length < 1) return;
    if (!lookedUp_) Open();
    int64_t pos = 0, count = 0;
    if (!stream_ || !Locate(block, length, pos, count)) return;
    out.resize(static_cast<size_t>(count));
    out.resize(static_cast<size_t>(Fetch(pos, count, out.data())));
}

void AdtMemoFile::ReadWide(uint32_t block, int64_t length, std::u16string& out) {
    out.clear();
    if (length < 2) return;
    if (!lookedUp_) Open();
    int64_t pos = 0, count = 0;
    if (!stream_ || !Locate(block, length / 2 * 2, pos, count)) return;
    const int64_t units = count / 2;
    out.resize(static_cast<size_t>(units));
    static_assert(sizeof(char16_t) == 2);
    const int64_t got = Fetch(pos, units * 2, reinterpret_cast<char*>(out.data()));
    out.resize(static_cast<size_t>(got / 2));
    if constexpr (std::endian::native == std::endian::big) {
        for (char16_t& c : out) c = static_cast<char16_t>((c >> 8) | (c << 8));
    }
}

}  // namespace qz
