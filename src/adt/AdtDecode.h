// Decoding one field of a record into a value. Each type code's decoder is in its row of the
// table of field types (adt/FieldTypes.h).
//
// A field's bytes are its FieldLength bytes from its start in the record (bytes outside the
// record read as zero); values wider than the field are zero-extended, fields wider than the
// value use their first bytes. Null markers are compared with the whole field:
//   4-byte marker   00 00 00 80
//   8-byte marker   20 00 00 00 00 00 00 80
// A field of a fixed-size type at its usual width that starts inside the record is read
// straight from the record's bytes, without making a reader of its own: the same value.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "adt/ByteReader.h"
#include "cells/QzCells.h"
#include "platform/Variant.h"

namespace qz {

class AdtMemoFile;

// Reused buffers of the decoders, so that decoding allocates nothing once they have grown.
struct DecodeScratch {
    std::string text;
    std::u16string wide;
};

// What a decoder sees of one field.
struct FieldInput {
    const ByteReader* record = nullptr;  // the record's data (record byte 1 is position 0)
    int64_t start = 0;                   // the field's first byte in it (before it when negative)
    uint32_t length = 0;                 // FieldLength
    bool hasDecimals = false;            // FieldDecimals is not zero
    const bool* blobs = nullptr;         // memo contents are wanted (ipiBLOB), not the block numbers
    AdtMemoFile* memo = nullptr;
    DecodeScratch* scratch = nullptr;

    // The field's FieldLength bytes.
    ByteReader Bytes() const { return record != nullptr ? record->Slice(start, length) : ByteReader(); }
    // True when the field has the width and starts inside the record: read it from the record.
    bool Usual(uint32_t width) const { return length == width && start >= 0 && record != nullptr; }
};

// The values of the fixed-size fields at their usual width, read at position `at` of the
// record's data (FieldInput::Usual): what the decoders below make of them, without a Variant.
// Each returns false where the decoder gives Null.
namespace fieldvalue {

inline constexpr uint32_t kMarker4 = 0x80000000u;           // 00 00 00 80
inline constexpr uint64_t kMarker8 = 0x8000000000000020ull;  // 20 00 00 00 00 00 00 80
inline constexpr uint64_t kInt64Min = 0x8000000000000000ull;
inline constexpr uint16_t kShortIntNull = 0x8000u;          // 00 80
inline constexpr uint32_t kTimeNull = 0xFFFFFFFFu;

// Logical: blank (0 or ' ') is Null; 'T' is true, anything else false.
inline bool Logical(const ByteReader& r, size_t at, bool& value) {
    const uint8_t b = r.u8(at);
    value = b == 'T';
    return b != 0 && b != ' ';
}
// Date: a day number of 0 is Null.
inline bool Date(const ByteReader& r, size_t at, int32_t& julianDay) {
    julianDay = static_cast<int32_t>(r.u32le(at));
    return julianDay != 0;
}
// Double and Currency: the 8-byte marker is Null.
inline bool Double(const ByteReader& r, size_t at, double& value) {
    const uint64_t bits = r.u64le(at);
    value = std::bit_cast<double>(bits);
    return bits != kMarker8;
}
// Integer and AutoInc: the 4-byte marker is Null.
inline bool Integer(const ByteReader& r, size_t at, int32_t& value) {
    const uint32_t v = r.u32le(at);
    value = static_cast<int32_t>(v);
    return v != kMarker4;
}
inline bool ShortInt(const ByteReader& r, size_t at, int16_t& value) {
    const uint16_t v = r.u16le(at);
    value = static_cast<int16_t>(v);
    return v != kShortIntNull;
}
// Time: milliseconds of the day; FF FF FF FF is Null.
inline bool Time(const ByteReader& r, size_t at, int32_t& ms) {
    const uint32_t v = r.u32le(at);
    ms = static_cast<int32_t>(v);
    return v != kTimeNull;
}
// TimeStamp and ModTime: the day number, then the milliseconds; Null when the day is 0 or every
// byte is at most 0x20.
inline bool TimeStamp(const ByteReader& r, size_t at, int32_t& julianDay, int32_t& ms) {
    const uint64_t v = r.u64le(at);
    julianDay = static_cast<int32_t>(static_cast<uint32_t>(v));
    ms = static_cast<int32_t>(static_cast<uint32_t>(v >> 32));
    if (julianDay == 0) return false;
    // Some byte above 0x20: the high bit of a byte of v, or of a byte below 0x80 plus 0x5F (which
    // carries into no other byte).
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    return (((v & ~kHigh) + 0x5F5F5F5F5F5F5F5Full) | v) & kHigh;
}
// Money: an amount of 1/10000 units; the smallest 64-bit number and the 8-byte marker are Null.
inline bool Money(const ByteReader& r, size_t at, int64_t& units) {
    const uint64_t v = r.u64le(at);
    units = static_cast<int64_t>(v);
    return v != kInt64Min && v != kMarker8;
}
// LongLong and RowVersion: the smallest 64-bit number is Null.
inline bool LongLong(const ByteReader& r, size_t at, int64_t& value) {
    const uint64_t v = r.u64le(at);
    value = static_cast<int64_t>(v);
    return v != kInt64Min;
}

}  // namespace fieldvalue

// Decodes the field into out and returns its cell type.
using FieldDecodeFn = TQziCellType (*)(const FieldInput& in, Variant& out);

// The UTF-16LE code units of a field's bytes (NChar, NVarChar), an odd last byte left out.
void ReadWideUnits(const ByteReader& bytes, std::u16string& units);

// The value of Numeric text: Null when every byte is 32 or below; read in the integer form
// (FieldDecimals 0: [spaces][sign]digits, or $hexdigits) or the decimal form ([spaces][sign]
// digits[.digits][E[sign]digits]) with trailing bytes of 32 or below ignored; a 32-bit Integer,
// a 64-bit integer, or a Double of at most 15 significant digits. Anything else, numbers that
// would lose digits included, is the trimmed text.
void DecodeNumericText(std::string_view text, bool hasDecimals, Variant& out);

// The value of Numeric text as DecodeNumericText reads it, without a Variant: Null, an integer
// (Integer or a 64-bit integer), a Double, or the trimmed text (a view of text).
struct NumericTextValue {
    enum class Kind : uint8_t { Null, Integer, Double, Text };
    Kind kind = Kind::Null;
    int64_t integer = 0;
    double real = 0;
    std::string_view text;

    void SetNull() { kind = Kind::Null; }
    void SetInteger(int32_t x) { SetInt64(x); }
    void SetInt64(int64_t x) {
        kind = Kind::Integer;
        integer = x;
    }
    void SetDouble(double x) {
        kind = Kind::Double;
        real = x;
    }
    void SetString(std::string_view s) {
        kind = Kind::Text;
        text = s;
    }
};
void ReadNumericText(std::string_view text, bool hasDecimals, NumericTextValue& out);

// The date-time number of a day number J and milliseconds ms: D = J - 2415019 days from
// 1899-12-30, the time added away from zero (D - ms/day for days before 1899-12-30), so that the
// day and the time split apart again. Days outside years 1..9999 give a value without text.
double TimeStampValue(int64_t julianDay, int64_t ms);

}  // namespace qz
