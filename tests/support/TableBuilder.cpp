/*
 * Writes table files, with memo files when needed, either straight to disk or into memory. The
 * constructor lays out the fields and Start writes the header and field descriptors. Each Add
 * encodes one record's cells through EncodeField into a reused record buffer, sending memo
 * contents to the memo sink through WriteMemo, and appends the record. Finish patches the record
 * count, the deleted-chain head and the caller's patches into the header, then closes the sinks.
 * Sink hides whether bytes go to a buffered file, where long zero runs become holes, or to a
 * string, and its PatchAt rewrites bytes already emitted. Cell factories record a value and its
 * kind for EncodeField to convert by field type; BuildTable and WriteTable drive a writer over a
 * list of records.
 */
#include "TableBuilder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace qz::tablebuilder {

namespace {

// A file sink writes its buffer out once it reaches 1 MiB.
constexpr size_t kFlushSize = 1 << 20;

[[noreturn]] void Fail(const std::string& what) { throw std::invalid_argument("TableBuilder: " + what); }

// Low byte first, for width bytes: 0x1234 at width 2 gives 34 12.
std::string LeBytes(uint64_t v, size_t width) {
    std::string out(width, '\0');
    for (size_t i = 0; i < width; ++i) out[i] = static_cast<char>(v >> (8 * i));
    return out;
}

// Replaces the extension after the last '/' with .adm, or appends .adm when the last name has no
// dot: /d/t.adt becomes /d/t.adm and /d.x/t becomes /d.x/t.adm.
std::string MemoPathFor(const std::string& adtPath) {
    const size_t slash = adtPath.find_last_of('/');
    const size_t dot = adtPath.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        return adtPath.substr(0, dot) + ".adm";
    }
    return adtPath + ".adm";
}

// Types whose field holds an eight-byte memo reference (block and length) instead of the value.
bool IsMemoType(uint16_t type) {
    return type == aftMemo || type == aftBinary || type == aftImage || type == aftVarChar || type == aftNMemo;
}

// Types encoded as space-padded single-byte text and written as all spaces for a null.
bool IsTextType(uint16_t type) {
    return type == aftUnknow || type == aftString || type == aftRaw || type == aftCIString ||
           type == aftType23 || type == aftType24 || type == aftType25;
}

// pwrite at an explicit position, looping over short writes and retrying on EINTR, so the file
// offset is never used and patches can land anywhere.
void WriteAll(int fd, const char* data, size_t size, int64_t position) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(position));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("TableBuilder: write failed: ") + std::strerror(errno));
        }
        data += n;
        size -= static_cast<size_t>(n);
        position += n;
    }
}

}  // namespace

// Where the bytes go: a file (buffered; long runs of zeros become holes) or memory.
class TableWriter::Sink {
public:
    // O_TRUNC drops anything an earlier file left past the new end.
    static std::unique_ptr<Sink> ToFile(const std::string& path) {
        auto sink = std::make_unique<Sink>();
        sink->fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (sink->fd_ < 0) throw std::runtime_error("TableBuilder: cannot create " + path + ": " + std::strerror(errno));
        return sink;
    }
    static std::unique_ptr<Sink> ToMemory() { return std::make_unique<Sink>(); }

    ~Sink() {
        if (fd_ >= 0) ::close(fd_);
    }

    // Memory sinks never flush, so their buffer_ holds the whole image.
    void Append(const char* data, size_t size) {
        buffer_.append(data, size);
        if (fd_ >= 0 && buffer_.size() >= kFlushSize) Flush();
    }
    void Append(const std::string& bytes) { Append(bytes.data(), bytes.size()); }
    // For a file, runs of 64 KiB or more are not written: the buffer is flushed and the position
    // advanced, leaving a hole that Close makes part of the file. Shorter runs, and any run in a
    // memory sink, are buffered as real zeros.
    void AppendZeros(uint64_t count) {
        if (fd_ >= 0 && count >= 65536) {
            Flush();
            flushed_ += static_cast<int64_t>(count);
        } else {
            buffer_.append(static_cast<size_t>(count), '\0');
        }
    }
    // Logical size so far, counting holes not yet backed by the file.
    int64_t Position() const { return flushed_ + static_cast<int64_t>(buffer_.size()); }
    // A file sink flushes first, so buffered bytes cannot later overwrite the patch. A memory sink
    // grows its buffer when the patch reaches past its end.
    void PatchAt(int64_t position, const std::string& bytes) {
        if (fd_ >= 0) {
            Flush();
            WriteAll(fd_, bytes.data(), bytes.size(), position);
            return;
        }
        const size_t end = static_cast<size_t>(position) + bytes.size();
        if (buffer_.size() < end) buffer_.resize(end, '\0');
        std::memcpy(buffer_.data() + position, bytes.data(), bytes.size());
    }
    // Closes a file sink (its size reaching every hole); gives a memory sink's bytes.
    std::string Close() {
        // A memory sink hands over its buffer; a file sink returns an empty string.
        if (fd_ < 0) return std::move(buffer_);
        const int64_t end = Position();
        Flush();
        struct stat st {};
        // A trailing hole leaves the file shorter than Position(), so ftruncate grows it and the
        // missing bytes read as zeros. A file already long enough is not cut back.
        if (::fstat(fd_, &st) == 0 && st.st_size < end && ::ftruncate(fd_, end) != 0) {
            throw std::runtime_error(std::string("TableBuilder: cannot extend file: ") + std::strerror(errno));
        }
        ::close(fd_);
        fd_ = -1;
        return {};
    }

private:
    // Writes at flushed_, which may lie past the current end of the file after a hole.
    void Flush() {
        if (buffer_.empty()) return;
        WriteAll(fd_, buffer_.data(), buffer_.size(), flushed_);
        flushed_ += static_cast<int64_t>(buffer_.size());
        buffer_.clear();
    }

    int fd_ = -1;
    std::string buffer_;
    int64_t flushed_ = 0;  // file bytes before buffer_ (memory sinks keep everything in buffer_)
};

// Julian day number of a Gregorian date, computed with the year starting in March: 2000-01-01
// gives 2451545.
int32_t JulianDay(int year, int month, int day) {
    const int a = (14 - month) / 12;
    const int64_t y = int64_t{year} + 4800 - a;
    const int64_t m = month + 12 * a - 3;
    return static_cast<int32_t>(day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045);
}

// Byte length for a field spec left at 0. Memo types hold an eight-byte reference, and unlisted
// types default to 10.
uint16_t DefaultFieldLength(uint16_t type) {
    switch (type) {
        case aftLogical: return 1;
        case aftNumeric: return 12;
        case aftDate: case aftInteger: case aftTime: case aftAutoInc: return 4;
        case aftShortInt: return 2;
        case aftCompactDate: return 8;
        case aftMemo: case aftBinary: case aftImage: case aftVarChar: case aftNMemo: return 8;
        case aftDouble: case aftTimeStamp: case aftCurrency: case aftMoney: case aftLongLong:
        case aftRowVersion: case aftModTime: return 8;
        case aftNChar: case aftNVarChar: return 20;
        default: return 10;
    }
}

// Each factory sets only the members its kind needs; EncodeField reads them by kind.
Cell Cell::Int(int64_t v) { Cell c; c.kind_ = Kind::Int; c.i_ = v; return c; }
Cell Cell::Double(double v) { Cell c; c.kind_ = Kind::Double; c.d_ = v; return c; }
Cell Cell::Money(int64_t units) { Cell c; c.kind_ = Kind::Money; c.i_ = units; return c; }
Cell Cell::Date(int year, int month, int day) { return TimeStamp(year, month, day, 0); }
// Keeps year, month and day besides the Julian day because the compact date is written as text;
// JulianDate does not set them.
Cell Cell::TimeStamp(int year, int month, int day, int32_t ms) {
    Cell c;
    c.kind_ = Kind::Date;
    c.i_ = JulianDay(year, month, day);
    c.ms_ = ms;
    c.year_ = year;
    c.month_ = month;
    c.day_ = day;
    return c;
}
Cell Cell::JulianDate(int32_t julianDay, int32_t ms) {
    Cell c;
    c.kind_ = Kind::Date;
    c.i_ = julianDay;
    c.ms_ = ms;
    return c;
}
Cell Cell::Time(int32_t ms) { Cell c; c.kind_ = Kind::Time; c.ms_ = ms; return c; }
Cell Cell::Logical(bool v) { Cell c; c.kind_ = Kind::Logical; c.i_ = v ? 1 : 0; return c; }
Cell Cell::Text(std::string text) { Cell c; c.kind_ = Kind::Text; c.s_ = std::move(text); return c; }
Cell Cell::Wide(std::u16string text) { Cell c; c.kind_ = Kind::Wide; c.w_ = std::move(text); return c; }
Cell Cell::Memo(std::string bytes) { Cell c; c.kind_ = Kind::Memo; c.s_ = std::move(bytes); return c; }
Cell Cell::WideMemo(std::u16string text) { Cell c; c.kind_ = Kind::WideMemo; c.w_ = std::move(text); return c; }
Cell Cell::Raw(std::string bytes) { Cell c; c.kind_ = Kind::Raw; c.s_ = std::move(bytes); return c; }
// Block in i_ and length in ms_. EncodeField writes them as given, without touching the memo file.
Cell Cell::MemoRef(uint32_t block, int32_t length) {
    Cell c;
    c.kind_ = Kind::MemoRef;
    c.i_ = block;
    c.ms_ = length;
    return c;
}

// File position of byte offset within the descriptor of field (0-based), counted from after the
// table header.
Patch DescriptorPatch(int field, int offset, std::string bytes) {
    return {static_cast<int64_t>(kTableHeaderSize) + int64_t{field} * static_cast<int64_t>(kFieldDescriptorSize) + offset,
            std::move(bytes)};
}
std::string Le32(uint32_t v) { return LeBytes(v, 4); }
std::string Le16(uint16_t v) { return LeBytes(v, 2); }

// Writes the memo bytes only when hasMemo, to the path from MemoPathFor. A failed write closes the
// descriptor before the exception goes on.
void TableImage::Save(const std::string& adtPath) const {
    auto save = [](const std::string& path, const std::string& bytes) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) throw std::runtime_error("TableBuilder: cannot create " + path + ": " + std::strerror(errno));
        try {
            WriteAll(fd, bytes.data(), bytes.size(), 0);
        } catch (...) {
            ::close(fd);
            throw;
        }
        ::close(fd);
    };
    save(adtPath, adt);
    if (hasMemo) save(MemoPathFor(adtPath), adm);
}

// An empty memoPath means the memo file is named after the table path.
TableWriter::TableWriter(const std::string& adtPath, std::vector<FieldSpec> fields, TableOptions options)
    : fields_(std::move(fields)), options_(std::move(options)) {
    adt_ = Sink::ToFile(adtPath);
    if (options_.memoPath.empty()) options_.memoPath = MemoPathFor(adtPath);
    Start();
}

// Clears memoPath so that Start keeps the memo sink in memory too.
TableWriter::TableWriter(std::vector<FieldSpec> fields, TableOptions options)
    : fields_(std::move(fields)), options_(std::move(options)) {
    adt_ = Sink::ToMemory();
    options_.memoPath.clear();
    Start();
}

// A destructor must not throw, so errors from Finish are swallowed here; call Finish directly to
// see them.
TableWriter::~TableWriter() {
    if (!finished_) {
        try {
            Finish();
        } catch (...) {
            // A writer abandoned by an exception leaves what it wrote.
        }
    }
}

void TableWriter::Start() {
    // Field layout: byte 0 unused, bytes 1-4 the deleted-chain link, then the fields.
    int64_t next = 5;
    // end tracks the largest field end, so explicit offsets that overlap or go backward still give
    // a record long enough for every field. Fields of lengths 4 and 10 at default offsets sit at 5
    // and 9, giving a record length of 19.
    int64_t end = 5;
    bool anyMemo = false;
    for (FieldSpec& f : fields_) {
        if (f.length == 0) f.length = DefaultFieldLength(f.type);
        if (f.offset < 0) f.offset = next;
        if (f.offset > 0xFFFF) Fail("field offset beyond 16 bits: " + f.name);
        next = f.offset + f.length;
        end = std::max(end, next);
        anyMemo = anyMemo || IsMemoType(f.type);
    }
    // An explicit record length is used only within 1 to 1 MiB; otherwise the fields decide.
    // Header byte 36 still receives the option's value unchanged.
    recordLength_ = options_.recordLength && *options_.recordLength > 0 && *options_.recordLength <= (1u << 20)
                        ? *options_.recordLength
                        : static_cast<uint32_t>(end);
    const uint32_t naturalStart =
        static_cast<uint32_t>(kTableHeaderSize + kFieldDescriptorSize * fields_.size());
    // An explicit dataStart replaces only the header value; the bytes still follow the descriptors
    // and the gap.
    dataStart_ = options_.dataStart.value_or(naturalStart + options_.gapBeforeData);
    record_.assign(recordLength_, '\0');

    std::string header(kTableHeaderSize, '\0');
    auto put = [&header](size_t pos, const std::string& bytes) { header.replace(pos, bytes.size(), bytes); };
    put(32, Le32(dataStart_));
    put(36, Le32(options_.recordLength.value_or(recordLength_)));
    // The password is copied as given into its fixed area; longer ones throw.
    if (options_.password.size() > kPasswordAreaSize) Fail("password longer than 20 bytes");
    put(kPasswordAreaOffset, options_.password);
    put(358, Le16(options_.fieldCount.value_or(static_cast<uint16_t>(fields_.size()))));
    adt_->Append(header);

    for (const FieldSpec& f : fields_) {
        std::string d(kFieldDescriptorSize, '\0');
        // Names are cut at kFieldNameSize. The type is big-endian at 128-129, offset and length
        // little-endian, and decimals take three big-endian bytes at 137-139.
        d.replace(0, std::min(f.name.size(), kFieldNameSize), f.name.substr(0, kFieldNameSize));
        d[128] = static_cast<char>(f.type >> 8);
        d[129] = static_cast<char>(f.type & 0xFF);
        d.replace(131, 2, Le16(static_cast<uint16_t>(f.offset)));
        d.replace(135, 2, Le16(f.length));
        d[137] = static_cast<char>(f.decimals >> 16);
        d[138] = static_cast<char>(f.decimals >> 8);
        d[139] = static_cast<char>(f.decimals);
        adt_->Append(d);
    }
    adt_->AppendZeros(options_.gapBeforeData);

    // Auto makes a memo file only when some field has a memo type.
    const bool wantMemo = options_.memo == MemoMode::Always || (options_.memo == MemoMode::Auto && anyMemo);
    if (wantMemo) {
        adm_ = options_.memoPath.empty() ? Sink::ToMemory() : Sink::ToFile(options_.memoPath);
        std::string memoHeader(kMemoHeaderSize, '\0');
        // The block size goes big-endian into bytes 4-7; bytes 0-3 stay zero.
        for (int i = 0; i < 4; ++i) memoHeader[4 + i] = static_cast<char>(options_.memoBlockSize >> (8 * (3 - i)));
        adm_->Append(memoHeader);
    }
    // A block size of 0 is placed as 8. The first memo goes to the first block at or after the
    // memo header.
    const uint64_t unit = options_.memoBlockSize == 0 ? 8 : options_.memoBlockSize;
    nextMemoBlock_ = (kMemoHeaderSize + unit - 1) / unit;
}

// An empty memo gets an all-zero reference and uses no block. Otherwise the sink is zero-filled up
// to block nextMemoBlock_, and the counter advances by the blocks used, at least one. With 8-byte
// blocks, a 20-byte memo at block 64 fills blocks 64-66 and the next starts at 67. Without a memo
// sink the block numbers still advance.
std::string TableWriter::WriteMemo(const FieldSpec& field, const std::string& bytes) {
    if (bytes.empty()) return LeBytes(0, 8);
    const uint64_t unit = options_.memoBlockSize == 0 ? 8 : options_.memoBlockSize;
    const uint64_t block = nextMemoBlock_;
    if (adm_) {
        const uint64_t position = block * unit;
        adm_->AppendZeros(position - static_cast<uint64_t>(adm_->Position()));
        adm_->Append(bytes);
    }
    nextMemoBlock_ += std::max<uint64_t>(1, (bytes.size() + unit - 1) / unit);
    if (block > 0xFFFFFFFFu) Fail("memo file too large for field " + field.name);
    return Le32(static_cast<uint32_t>(block)) + Le32(static_cast<uint32_t>(bytes.size()));
}

// Converts one cell to exactly f.length bytes. The switch picks an encoding from the cell's kind
// and the field's type and throws on any pairing it does not handle; the result is then cut or
// zero-padded.
void TableWriter::EncodeField(const FieldSpec& f, const Cell& c, char* out) {
    const size_t length = f.length;
    std::string bytes;
    auto justify = [&](const std::string& text, bool right, char pad) {
        if (text.size() > length) Fail("value '" + text + "' longer than field " + f.name);
        const std::string fill(length - text.size(), pad);
        return right ? fill + text : text + fill;
    };
    auto wide = [&](const std::u16string& text) {
        std::string b;
        for (char16_t u : text) b += LeBytes(u, 2);
        if (b.size() > length) Fail("wide text longer than field " + f.name);
        while (b.size() + 2 <= length) b += LeBytes(u' ', 2);
        return b;
    };
    // Each byte becomes the code unit of the same value.
    auto widen = [](const std::string& s) {
        std::u16string w;
        for (char ch : s) w += static_cast<char16_t>(static_cast<unsigned char>(ch));
        return w;
    };
    // Digits, then a point and zeros for the decimals, right-justified: 42 with 2 decimals in
    // length 10 gives '     42.00'.
    auto numericText = [&](const std::string& digits) {
        std::string text = digits;
        if (f.decimals > 0) text += "." + std::string(f.decimals, '0');
        return justify(text, true, ' ');
    };
    auto mismatch = [&]() { Fail("value kind does not fit the type of field " + f.name); };
    const uint16_t t = f.type;

    switch (c.kind_) {
        case Cell::Kind::Raw:
            bytes = c.s_;
            break;
        case Cell::Kind::MemoRef:
            bytes = Le32(static_cast<uint32_t>(c.i_)) + Le32(static_cast<uint32_t>(c.ms_));
            break;
        // Null is a per-type marker; types not listed keep an empty string and end up all zero
        // bytes.
        case Cell::Kind::Null:
            if (t == aftLogical || t == aftNumeric || t == aftCompactDate || IsTextType(t)) bytes = std::string(length, ' ');
            else if (t == aftDouble || t == aftCurrency) bytes = std::string("\x20\0\0\0\0\0\0\x80", 8);
            else if (t == aftInteger || t == aftAutoInc) bytes = Le32(0x80000000u);
            else if (t == aftShortInt) bytes = Le16(0x8000);
            else if (t == aftTime) bytes = Le32(0xFFFFFFFFu);
            else if (t == aftMoney || t == aftLongLong || t == aftRowVersion) bytes = LeBytes(uint64_t{1} << 63, 8);
            break;  // Date, TimeStamp, memo references, NChar: zero bytes
        case Cell::Kind::Int:
            if (t == aftInteger || t == aftAutoInc || t == aftDate || t == aftTime) bytes = Le32(static_cast<uint32_t>(c.i_));
            else if (t == aftShortInt) bytes = Le16(static_cast<uint16_t>(c.i_));
            else if (t == aftLongLong || t == aftRowVersion) bytes = LeBytes(static_cast<uint64_t>(c.i_), 8);
            else if (t == aftMoney) bytes = LeBytes(static_cast<uint64_t>(c.i_ * 10000), 8);
            else if (t == aftDouble || t == aftCurrency) bytes = LeBytes(std::bit_cast<uint64_t>(static_cast<double>(c.i_)), 8);
            else if (t == aftNumeric) bytes = numericText(std::to_string(c.i_));
            else if (IsTextType(t)) bytes = justify(std::to_string(c.i_), false, ' ');
            else mismatch();
            break;
        case Cell::Kind::Double:
            if (t == aftDouble || t == aftCurrency) bytes = LeBytes(std::bit_cast<uint64_t>(c.d_), 8);
            else if (t == aftMoney) bytes = LeBytes(static_cast<uint64_t>(std::llround(c.d_ * 10000)), 8);
            else if (t == aftNumeric) {
                char text[64];
                // %.*f rounds to the field's decimals: 3.14159 with 2 decimals in length 6 gives '
                // 3.14'.
                std::snprintf(text, sizeof text, "%.*f", static_cast<int>(f.decimals), c.d_);
                bytes = justify(text, true, ' ');
            } else mismatch();
            break;
        case Cell::Kind::Money:
            if (t == aftMoney) bytes = LeBytes(static_cast<uint64_t>(c.i_), 8);
            else if (t == aftDouble || t == aftCurrency) bytes = LeBytes(std::bit_cast<uint64_t>(static_cast<double>(c.i_) / 10000), 8);
            else mismatch();
            break;
        case Cell::Kind::Date:
            if (t == aftDate) bytes = Le32(static_cast<uint32_t>(c.i_));
            else if (t == aftTimeStamp || t == aftModTime) bytes = Le32(static_cast<uint32_t>(c.i_)) + Le32(static_cast<uint32_t>(c.ms_));
            else if (t == aftCompactDate && c.year_ != 0) {
                char text[16];
                std::snprintf(text, sizeof text, "%04d%02d%02d", c.year_ % 10000, c.month_ % 100, c.day_ % 100);
                bytes = justify(text, false, ' ');
            } else mismatch();
            break;
        case Cell::Kind::Time:
            if (t == aftTime) bytes = Le32(static_cast<uint32_t>(c.ms_));
            else mismatch();
            break;
        case Cell::Kind::Logical:
            // 'T' or 'F', space-padded.
            if (t == aftLogical) bytes = justify(c.i_ ? "T" : "F", false, ' ');
            else mismatch();
            break;
        case Cell::Kind::Text:
            if (IsTextType(t) || t == aftLogical || t == aftCompactDate) bytes = justify(c.s_, false, ' ');
            else if (t == aftNumeric) bytes = justify(c.s_, true, ' ');
            else if (t == aftNChar || t == aftNVarChar) bytes = wide(widen(c.s_));
            else if (IsMemoType(t)) bytes = WriteMemo(f, c.s_);
            else mismatch();
            break;
        case Cell::Kind::Wide:
            if (t == aftNChar || t == aftNVarChar) bytes = wide(c.w_);
            else mismatch();
            break;
        case Cell::Kind::Memo:
            if (IsMemoType(t)) bytes = WriteMemo(f, c.s_);
            else mismatch();
            break;
        case Cell::Kind::WideMemo:
            if (IsMemoType(t)) {
                std::string b;
                for (char16_t u : c.w_) b += LeBytes(u, 2);
                bytes = WriteMemo(f, b);
            } else mismatch();
            break;
    }
    // Raw bytes beyond the field length are dropped, and short results end in zeros.
    bytes.resize(length, '\0');
    std::memcpy(out, bytes.data(), length);
}

// Missing trailing values are encoded as null cells. The record buffer is zeroed first, so byte 0
// and any gaps between fields are zero unless a patch sets them.
void TableWriter::Add(const RecordSpec& record) {
    if (finished_) Fail("Add after Finish");
    if (record.values.size() > fields_.size()) Fail("more values than fields");
    std::fill(record_.begin(), record_.end(), '\0');
    static const Cell kNull;
    std::string field;
    for (size_t i = 0; i < fields_.size(); ++i) {
        const FieldSpec& f = fields_[i];
        field.assign(f.length, '\0');
        EncodeField(f, i < record.values.size() ? record.values[i] : kNull, field.data());
        // Bytes outside the record (a damaged layout) are not written.
        for (size_t k = 0; k < field.size(); ++k) {
            const uint64_t at = static_cast<uint64_t>(f.offset) + k;
            if (at < record_.size()) record_[at] = field[k];
        }
    }
    // Bytes 1-4 hold the previous deleted record's index plus one, and lastDeleted_ moves to this
    // record. After record 3 (0-based) was deleted, deleting record 7 writes 4 there.
    if (record.deleted) {
        const std::string link = Le32(static_cast<uint32_t>(lastDeleted_ + 1));
        for (size_t k = 0; k < 4 && 1 + k < record_.size(); ++k) record_[1 + k] = link[k];
        lastDeleted_ = records_;
    }
    // Applied after encoding and the chain link, so they can override both; bytes past the
    // record's end are ignored.
    for (const Patch& p : record.patches) {
        for (size_t k = 0; k < p.bytes.size(); ++k) {
            const uint64_t at = static_cast<uint64_t>(p.position) + k;
            if (at < record_.size()) record_[at] = p.bytes[k];
        }
    }
    adt_->Append(record_);
    ++records_;
}

void TableWriter::Add(const std::vector<Cell>& values, bool deleted) {
    RecordSpec record;
    record.values = values;
    record.deleted = deleted;
    Add(record);
}

// Appends count all-zero records (a hole in a file) and counts them. Later record indexes shift,
// but these records do not join the deleted chain.
void TableWriter::SkipRecords(int64_t count) {
    adt_->AppendZeros(static_cast<uint64_t>(count) * recordLength_);
    records_ += count;
}

// Runs once, so later calls, including the destructor's, do nothing. Header byte 24 gets the
// record count and byte 40 the last deleted index plus one, each overridable; the caller's patches
// follow, then both sinks close.
void TableWriter::Finish() {
    if (finished_) return;
    finished_ = true;
    adt_->PatchAt(24, Le32(options_.recordCount.value_or(static_cast<uint32_t>(records_))));
    adt_->PatchAt(40, Le32(options_.firstDeleted.value_or(static_cast<uint32_t>(lastDeleted_ + 1))));
    for (const Patch& p : options_.patches) adt_->PatchAt(p.position, p.bytes);
    image_.adt = adt_->Close();
    if (adm_) {
        image_.adm = adm_->Close();
        image_.hasMemo = true;
    }
}

// Finishes if needed and moves the image out. For a file writer its adt and adm strings are empty.
TableImage TableWriter::TakeImage() {
    Finish();
    return std::move(image_);
}

// Everything stays in memory; the image holds the table bytes and, when a memo sink was made, the
// memo bytes.
TableImage BuildTable(std::vector<FieldSpec> fields, const std::vector<RecordSpec>& records, TableOptions options) {
    options.memoPath.clear();
    TableWriter writer(std::move(fields), std::move(options));
    for (const RecordSpec& r : records) writer.Add(r);
    return writer.TakeImage();
}

// Writes the table, and a memo file if one is made, to disk through a file writer.
void WriteTable(const std::string& adtPath, std::vector<FieldSpec> fields,
                const std::vector<RecordSpec>& records, TableOptions options) {
    TableWriter writer(adtPath, std::move(fields), std::move(options));
    for (const RecordSpec& r : records) writer.Add(r);
    writer.Finish();
}

}  // namespace qz::tablebuilder
