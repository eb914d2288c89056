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

// The date-time number of a day number J and milliseconds ms: D = J - 2415019 days from
// 1899-12-30, the time added away from zero (D - ms/day for days before 1899-12-30), so that the
// day and the time split apart again. Days outside years 1..9999 give a value without text.
double TimeStampValue(int64_t julianDay, int64_t ms);

}  // namespace qz
