#include "output/ParquetRows.h"

#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace qz {

static_assert(std::endian::native == std::endian::little, "rows are encoded in the machine's byte order");

namespace {

// Appends the tag and the value's bytes as the machine holds them (little-endian).
template <class T>
void PutFixed(TLineOut& out, TRowTag tag, T value) {
    char* p = out.Room(1 + sizeof(T));
    *p = static_cast<char>(tag);
    std::memcpy(p + 1, &value, sizeof(T));
    out.MoveTo(p + 1 + sizeof(T));
}

template <class T>
T LoadLe(std::span<const std::byte> bytes) {
    T value;
    std::memcpy(&value, bytes.data(), sizeof(T));
    return value;
}

// The bytes of rows, read front to back: the one place that checks where they end. Each read
// takes nothing and answers false when fewer bytes are left than it asks for.
class TRowCursor {
public:
    explicit TRowCursor(std::span<const std::byte> bytes) : bytes_(bytes) {}
    size_t Offset() const { return at_; }
    bool Take(size_t n, std::span<const std::byte>& out) {
        if (n > bytes_.size() - at_) return false;
        out = bytes_.subspan(at_, n);
        at_ += n;
        return true;
    }
    bool Byte(uint8_t& out) {
        std::span<const std::byte> b;
        if (!Take(1, b)) return false;
        out = static_cast<uint8_t>(b[0]);
        return true;
    }
    bool Le32(uint32_t& out) {
        std::span<const std::byte> b;
        if (!Take(4, b)) return false;
        out = LoadLe<uint32_t>(b);
        return true;
    }

private:
    std::span<const std::byte> bytes_;
    size_t at_ = 0;
};

using parquet::TParquetWriter;
using TPayload = std::span<const std::byte>;

// Per tag, in tag order: the bytes that follow it (kLengthPrefixed: a 4-byte length, then that
// many) and what the writer makes of them in column c. The row's end has no call of its own.
constexpr int32_t kLengthPrefixed = -1;
struct TTagRow {
    int32_t payload;
    void (*append)(TParquetWriter& w, size_t c, TPayload p);
};
constexpr TTagRow kTags[] = {
    {0, [](TParquetWriter& w, size_t c, TPayload) { w.AppendNull(c); }},
    {0, [](TParquetWriter& w, size_t c, TPayload) { w.AppendBoolean(c, false); }},
    {0, [](TParquetWriter& w, size_t c, TPayload) { w.AppendBoolean(c, true); }},
    {4, [](TParquetWriter& w, size_t c, TPayload p) { w.AppendInt32(c, LoadLe<int32_t>(p)); }},
    {8, [](TParquetWriter& w, size_t c, TPayload p) { w.AppendInt64(c, LoadLe<int64_t>(p)); }},
    {8, [](TParquetWriter& w, size_t c, TPayload p) { w.AppendDouble(c, std::bit_cast<double>(LoadLe<uint64_t>(p))); }},
    {16, [](TParquetWriter& w, size_t c, TPayload p) { w.AppendDecimal(c, LoadLe<__int128>(p)); }},
    {kLengthPrefixed,
     [](TParquetWriter& w, size_t c, TPayload p) {
         w.AppendBytes(c, std::string_view(reinterpret_cast<const char*>(p.data()), p.size()));
     }},
    {0, nullptr},
};
static_assert(std::size(kTags) == static_cast<size_t>(TRowTag::RowEnd) + 1);

// Walks one row from the cursor's place: true when the row is complete (the cursor after its
// end), false when its bytes end first. With a writer, each value is appended and the row ended.
bool WalkRow(TRowCursor& cursor, TParquetWriter* writer) {
    for (size_t column = 0;; ++column) {
        uint8_t tag = 0;
        if (!cursor.Byte(tag)) return false;
        if (tag >= std::size(kTags)) throw std::logic_error("a Parquet row holds an unknown tag");
        if (tag == static_cast<uint8_t>(TRowTag::RowEnd)) {
            if (writer != nullptr) writer->EndRow();
            return true;
        }
        const TTagRow& row = kTags[tag];
        uint32_t length = static_cast<uint32_t>(row.payload);
        if (row.payload == kLengthPrefixed && !cursor.Le32(length)) return false;
        TPayload payload;
        if (!cursor.Take(length, payload)) return false;
        if (writer != nullptr) row.append(*writer, column, payload);
    }
}

}  // namespace

void PutRowNull(TLineOut& out) { out.push_back(static_cast<char>(TRowTag::Null)); }

void PutRowBoolean(TLineOut& out, bool value) {
    out.push_back(static_cast<char>(value ? TRowTag::True : TRowTag::False));
}

void PutRowInt32(TLineOut& out, int32_t value) { PutFixed(out, TRowTag::Int32, value); }
void PutRowInt64(TLineOut& out, int64_t value) { PutFixed(out, TRowTag::Int64, value); }
void PutRowDouble(TLineOut& out, double value) { PutFixed(out, TRowTag::Double, value); }
void PutRowDecimal(TLineOut& out, __int128 unscaled) { PutFixed(out, TRowTag::Decimal, unscaled); }

bool PutRowBytes(TLineOut& out, std::string_view bytes) {
    if (bytes.size() > std::numeric_limits<uint32_t>::max()) return false;
    PutFixed(out, TRowTag::Bytes, static_cast<uint32_t>(bytes.size()));
    out.append(bytes);
    return true;
}

TParquetRowSink::~TParquetRowSink() = default;

void TParquetRowSink::Begin(std::vector<parquet::TColumnSpec> columns, parquet::TWriterOptions options) {
    if (writer_ != nullptr) throw std::logic_error("the Parquet file has begun already");
    writer_ = std::make_unique<parquet::TParquetWriter>(target_, std::move(columns), std::move(options));
}

void TParquetRowSink::Finish() {
    if (writer_ == nullptr) throw std::logic_error("the Parquet file was not begun");
    if (!partial_.empty()) throw std::logic_error("the rows end inside a row");
    writer_->Finish();
}

void TParquetRowSink::Abandon() noexcept {
    abandoned_ = true;
    writer_.reset();
    partial_.clear();
}

int64_t TParquetRowSink::Read(void*, int64_t) { throw std::logic_error("a Parquet row stream cannot be read"); }

int64_t TParquetRowSink::Seek(int64_t offset, SeekOrigin origin) {
    if ((origin == SeekOrigin::Current && offset == 0) || (origin != SeekOrigin::Current && offset == received_)) {
        return received_;
    }
    throw std::logic_error("a Parquet row stream cannot be moved");
}

size_t TParquetRowSink::TakeRows(std::span<const std::byte> bytes) {
    size_t taken = 0;
    for (;;) {
        const std::span<const std::byte> rest = bytes.subspan(taken);
        TRowCursor check(rest);
        if (!WalkRow(check, nullptr)) return taken;
        TRowCursor row(rest.first(check.Offset()));
        WalkRow(row, writer_.get());
        taken += check.Offset();
    }
}

void TParquetRowSink::Write(const void* buffer, int64_t count) {
    if (count <= 0) return;
    const auto size = static_cast<size_t>(count);
    if (!abandoned_) {
        if (writer_ == nullptr) throw std::logic_error("rows written before the Parquet file began");
        const char* text = static_cast<const char*>(buffer);
        if (partial_.empty()) {
            const size_t taken = TakeRows(std::as_bytes(std::span(text, size)));
            partial_.assign(text + taken, size - taken);
        } else {
            partial_.append(text, size);
            partial_.erase(0, TakeRows(std::as_bytes(std::span(partial_.data(), partial_.size()))));
        }
    }
    received_ += count;
}

}  // namespace qz
