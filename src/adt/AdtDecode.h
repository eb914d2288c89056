// Decoding one field of a record into a value, by type code.
//
// Each type code has one row in a table of codecs: its alignment, its cell type and a small
// decoding function. A field's bytes come in as a ByteReader over exactly its FieldLength bytes
// (missing bytes read as zero); values wider than the field are zero-extended, fields wider
// than the value use their first bytes. Null markers are compared with the whole field:
//   4-byte marker   00 00 00 80
//   8-byte marker   20 00 00 00 00 00 00 80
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
    ByteReader bytes;         // the field's FieldLength bytes
    bool hasDecimals = false; // FieldDecimals is not zero
    bool blobs = true;        // memo contents are wanted (ipiBLOB), not the block numbers
    AdtMemoFile* memo = nullptr;
    DecodeScratch* scratch = nullptr;
};

// Decodes the field into out and returns its cell type.
using FieldDecodeFn = TQziCellType (*)(const FieldInput& in, Variant& out);

struct FieldCodec {
    TAlignment alignment;
    TQziCellType cellType;  // the cell type of a value (a decoder may answer ictEmpty for Null)
    FieldDecodeFn decode;
    bool memoClass;         // a reference into the memo file; a field of length 0 gives no cell
};

// The codec of a type code; codes the reader does not know give no value (Null, left, ictUnknown).
const FieldCodec& CodecFor(uint32_t typeCode);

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
