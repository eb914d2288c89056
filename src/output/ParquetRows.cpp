/*
 * Converts row values to a tagged byte form and back, and feeds the decoded rows to the Parquet
 * writer through TParquetRowSink. The PutRow functions append a tag and its payload to a line.
 * Write gathers the bytes, and TakeRows cuts the complete rows off their front with a TRowCursor
 * and ReadRow. AppendValue then makes the writer call for each value's tag. A row split across
 * writes waits in partial_ until later writes complete it. Begin must come before any Write and
 * Finish after the last; after Abandon, writes are counted and dropped.
 */
#include "output/ParquetRows.h"

#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace qz {

// PutFixed and LoadLe copy values as the machine holds them, so the little-endian format holds
// only on little-endian machines; this stops the build anywhere else.
static_assert(std::endian::native == std::endian::little, "rows are encoded in the machine's byte order");

namespace {

// Appends the tag and the value's bytes as the machine holds them (little-endian).
template <class T>
void PutFixed(TLineOut& out, TRowTag tag, T value) {
    // One Room call for the tag and the value together, then MoveTo past exactly the 1 + sizeof(T)
    // bytes written.
    char* p = out.Room(1 + sizeof(T));
    *p = static_cast<char>(tag);
    std::memcpy(p + 1, &value, sizeof(T));
    out.MoveTo(p + 1 + sizeof(T));
}

template <class T>
T LoadLe(std::span<const std::byte> bytes) {
    // bytes must hold at least sizeof(T); ReadRow gives each fixed tag a payload of exactly its
    // table length. memcpy also reads a payload that starts at any offset, aligned or not.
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
        // Written as n > size - at_, not at_ + n > size, so a huge n (a 4-byte length near its
        // maximum) cannot wrap around; at_ never passes the size, so the subtraction cannot
        // underflow.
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
// many).
constexpr int32_t kLengthPrefixed = -1;
// Indexed by the tag's value: Int32 (3) has 4 bytes, Decimal (6) has 16, and Bytes (7) has its
// length read from the data. The static_assert below keeps one entry per tag.
constexpr int32_t kPayloads[] = {0, 0, 0, 4, 8, 8, 16, kLengthPrefixed, 0};
static_assert(std::size(kPayloads) == static_cast<size_t>(TRowTag::RowEnd) + 1);

// What the writer makes of a value in column c.
void AppendValue(TParquetWriter& w, size_t c, const TRowValue& value) {
    const TPayload p = value.payload;
    switch (static_cast<TRowTag>(value.tag)) {
        case TRowTag::Null:
            return w.AppendNull(c);
        case TRowTag::False:
            return w.AppendBoolean(c, false);
        case TRowTag::True:
            return w.AppendBoolean(c, true);
        case TRowTag::Int32:
            return w.AppendInt32(c, LoadLe<int32_t>(p));
        case TRowTag::Int64:
            return w.AppendInt64(c, LoadLe<int64_t>(p));
        case TRowTag::Double:
            return w.AppendDouble(c, std::bit_cast<double>(LoadLe<uint64_t>(p)));
        case TRowTag::Decimal:
            // The 16 bytes are the unscaled value; the column's scale gives its point.
            return w.AppendDecimal(c, LoadLe<__int128>(p));
        case TRowTag::Bytes:
            return w.AppendBytes(c, std::string_view(reinterpret_cast<const char*>(p.data()), p.size()));
        case TRowTag::RowEnd:
            break;
    }
    // RowEnd never arrives here, because ReadRow stops at it and never stores it as a value.
    throw std::logic_error("a Parquet row's value has no tag of a value");
}

// Reads one row from the cursor's place into its values, one per column: true when the row is
// complete (the cursor after its end), false when its bytes end first.
bool ReadRow(TRowCursor& cursor, std::vector<TRowValue>& values) {
    // The values are spans into the cursor's bytes, so they must be used before those bytes
    // change; TakeRows hands them to the writer before it returns.
    values.clear();
    for (;;) {
        uint8_t tag = 0;
        if (!cursor.Byte(tag)) return false;
        // A tag past the table is bad data, not a short read, so it throws instead of waiting for
        // more bytes.
        if (tag >= std::size(kPayloads)) throw std::logic_error("a Parquet row holds an unknown tag");
        if (tag == static_cast<uint8_t>(TRowTag::RowEnd)) return true;
        uint32_t length = static_cast<uint32_t>(kPayloads[tag]);
        // For Bytes, the table's -1 is replaced by the 4-byte length that follows the tag. For
        // example, the text "ab" is 07 02 00 00 00 'a' 'b'.
        if (kPayloads[tag] == kLengthPrefixed && !cursor.Le32(length)) return false;
        TPayload payload;
        // On false, the row is read again from its start once more bytes arrive, because TakeRows
        // reports only the bytes before it.
        if (!cursor.Take(length, payload)) return false;
        values.push_back({tag, payload});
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
    // The length is checked before anything is written, so a false return leaves the line
    // unchanged.
    if (bytes.size() > std::numeric_limits<uint32_t>::max()) return false;
    // The tag and the 4-byte length go in as one fixed value, then the bytes follow.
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

// After this, Write skips the rows but still counts them, and Finish throws because there is no
// writer.
void TParquetRowSink::Abandon() noexcept {
    abandoned_ = true;
    writer_.reset();
    partial_.clear();
}

int64_t TParquetRowSink::Read(void*, int64_t) { throw std::logic_error("a Parquet row stream cannot be read"); }

int64_t TParquetRowSink::Seek(int64_t offset, SeekOrigin origin) {
    // Only a move that lands where the stream already is (received_) is allowed; any other move
    // throws.
    if ((origin == SeekOrigin::Current && offset == 0) || (origin != SeekOrigin::Current && offset == received_)) {
        return received_;
    }
    throw std::logic_error("a Parquet row stream cannot be moved");
}

size_t TParquetRowSink::TakeRows(std::span<const std::byte> bytes) {
    TRowCursor cursor(bytes);
    for (;;) {
        // taken is the start of the row about to be read. When that row is incomplete, its bytes
        // are left out of the count and kept by the caller.
        const size_t taken = cursor.Offset();
        if (!ReadRow(cursor, values_)) return taken;
        for (size_t column = 0; column < values_.size(); ++column) AppendValue(*writer_, column, values_[column]);
        writer_->EndRow();
    }
}

void TParquetRowSink::Write(const void* buffer, int64_t count) {
    if (count <= 0) return;
    const auto size = static_cast<size_t>(count);
    if (!abandoned_) {
        if (writer_ == nullptr) throw std::logic_error("rows written before the Parquet file began");
        const char* text = static_cast<const char*>(buffer);
        // With nothing left over, rows are decoded straight from the caller's buffer, and only the
        // unfinished tail is copied.
        if (partial_.empty()) {
            const size_t taken = TakeRows(std::as_bytes(std::span(text, size)));
            partial_.assign(text + taken, size - taken);
        } else {
            partial_.append(text, size);
            // The leftover bytes and the new ones are decoded as one piece, and then the rows
            // taken are erased from the front.
            partial_.erase(0, TakeRows(std::as_bytes(std::span(partial_.data(), partial_.size()))));
        }
    }
    // Counts every byte given, including bytes still waiting in partial_ and bytes dropped after
    // Abandon.
    received_ += count;
}

}  // namespace qz
