// Helpers of the table reader's tests: loading built tables and capturing the reader's events.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "TableBuilder.h"
#include "adt/QzADT.h"
#include "platform/Streams.h"

namespace qz::tablebuilder {

// One OnCellValue call, kept so that tests can compare cells after the load.
struct CapturedCell {
    int64_t row = 0;
    int32_t column = 0;
    Variant value;
    TAlignment alignment = taLeftJustify;
    TQziCellType cellType = ictUnknown;
};

// Records every OnCellValue and OnRecordStatusChanged of a reader.
struct EventLog {
    std::vector<CapturedCell> cells;
    std::vector<std::pair<int64_t, TQziRowStatus>> statuses;
    std::vector<int64_t> progress;

    // Replaces any handlers already set on the reader. The lambdas capture this, so the log must
    // stay where it is while the reader still raises events.
    void Attach(TADT& reader) {
        reader.OnCellValue = [this](TCustomSpreadSheetFile&, int32_t sheet, int64_t row, int32_t column,
                                    int32_t formatIndex, const Variant& value, TAlignment alignment,
                                    TQziCellType cellType) {
            // Every cell is expected on sheet 0 with format 0; anything else fails the test at the
            // event itself.
            EXPECT_EQ(sheet, 0);
            EXPECT_EQ(formatIndex, 0);
            cells.push_back({row, column, value, alignment, cellType});
        };
        reader.OnRecordStatusChanged = [this](TCustomSpreadSheetFile&, int32_t, int64_t row, TQziRowStatus s) {
            statuses.emplace_back(row, s);
        };
        // Only the position is kept; the total the event passes is ignored.
        reader.OnLoadProgress = [this](TCustomSpreadSheetFile&, int64_t position, int64_t) {
            progress.push_back(position);
        };
    }
    // Empties all three lists, so one log can be reused between loads.
    void Clear() {
        cells.clear();
        statuses.clear();
        progress.clear();
    }
};

// Copies the bytes into a stream on the heap, for callers that need the stream to outlive the
// string.
inline std::unique_ptr<TMemoryStream> StreamOf(const std::string& bytes) {
    return std::make_unique<TMemoryStream>(std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

// A stream over memory that counts the reads made of it.
class CountingStream : public TStream {
public:
    // The inner stream holds its own copy of the bytes.
    explicit CountingStream(const std::string& bytes) : inner_(std::vector<unsigned char>(bytes.begin(), bytes.end())) {}
    // Counts calls, not bytes: one read of any size adds one.
    int64_t Read(void* buffer, int64_t count) override {
        ++reads;
        return inner_.Read(buffer, count);
    }
    void Write(const void* buffer, int64_t count) override { inner_.Write(buffer, count); }
    int64_t Seek(int64_t offset, SeekOrigin origin) override { return inner_.Seek(offset, origin); }
    int64_t Size() override { return inner_.Size(); }
    // Counts once like Read, and restores the position afterwards so that a following Read
    // continues where it stood before.
    int64_t ReadAt(int64_t position, void* buffer, int64_t count) override {
        ++reads;
        const int64_t saved = inner_.Position();
        inner_.Seek(position, SeekOrigin::Begin);
        const int64_t n = inner_.Read(buffer, count);
        inner_.Seek(saved, SeekOrigin::Begin);
        return n;
    }
    int64_t reads = 0;

private:
    TMemoryStream inner_;
};

// A folder under /tmp, removed with its files at the end of the test.
class TempDir {
public:
    // mkdtemp replaces the six X's in the pattern and creates the folder; if it fails, path_ stays
    // empty and the destructor does nothing.
    TempDir() {
        char pattern[] = "/tmp/qz_adt_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made != nullptr) path_ = made;
    }
    // Unlinks each entry directly inside the folder, then removes the folder itself.
    ~TempDir() {
        if (path_.empty()) return;
        if (DIR* dir = opendir(path_.c_str())) {
            while (const dirent* e = readdir(dir)) {
                const std::string name = e->d_name;
                if (name != "." && name != "..") unlink((path_ + "/" + name).c_str());
            }
            closedir(dir);
        }
        rmdir(path_.c_str());
    }
    // Not copyable, so only one object removes the folder.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Writes the raw bytes by putting them in the adt part of a TableImage and saving that.
inline void WriteBytes(const std::string& path, const std::string& bytes) {
    TableImage image;
    image.adt = bytes;
    image.Save(path);
}

// Bytes written as hexadecimal pairs, blanks between them allowed ("41 42" is "AB").
inline std::string Hex(const std::string& spaced) {
    std::string out;
    for (size_t i = 0; i < spaced.size(); ++i) {
        if (spaced[i] == ' ') continue;
        // For "41 42": "41" at position 0 gives 'A', the blank at 2 is skipped, "42" at 3 gives
        // 'B'.
        out += static_cast<char>(std::stoi(spaced.substr(i, 2), nullptr, 16));
        ++i;
    }
    return out;
}

}  // namespace qz::tablebuilder
