// The short way of field decoding for the fixed-size types at their usual length (Double,
// Currency, Integer, AutoInc, ShortInt, Money, LongLong, RowVersion, Date, Time, TimeStamp,
// ModTime, Logical): the value read straight from the record's bytes, without building the
// field's own ByteReader and calling its codec (adt/AdtDecode.cpp, which shares the markers
// below). It gives the codec's value and cell type; the field tests of the reader go through it
// for every such field.
#pragma once

#include <bit>
#include <cstdint>

#include "adt/AdtDecode.h"
#include "adt/AdtFormat.h"
#include "adt/ByteReader.h"
#include "cells/QzCells.h"
#include "platform/DateTime.h"
#include "platform/Variant.h"

namespace qz {

// The null markers (adt/AdtDecode.h) and the other whole-field values that mean Null, as
// little-endian numbers:
inline constexpr uint32_t kMarker4Value = 0x80000000u;           // 00 00 00 80
inline constexpr uint64_t kMarker8Value = 0x8000000000000020ull;  // 20 00 00 00 00 00 00 80
inline constexpr uint64_t kInt64MinTextValue = 0x8000000000000000ull;
inline constexpr uint16_t kShortIntNullValue = 0x8000u;          // 00 80
inline constexpr uint32_t kTimeNullValue = 0xFFFFFFFFu;

// Decodes the field of type typeCode and FieldLength length that starts at position start of
// record (the record's data). False, with out untouched, when the short way does not apply:
// another type, another length, or a start before the record.
inline bool DecodeFixedField(uint16_t typeCode, uint32_t length, const ByteReader& record, int64_t start,
                             Variant& out, TQziCellType& cellType) {
    if (start < 0) return false;
    // The field is record bytes pos .. pos + length - 1; reads of the record, like reads of the
    // field, give zero for bytes that the record lacks.
    const size_t pos = static_cast<size_t>(start);
    switch (typeCode) {
        case aftDouble:
        case aftCurrency: {
            if (length != 8) return false;
            const uint64_t bits = record.u64le(pos);
            if (bits == kMarker8Value) {
                out.SetNull();
            } else {
                out.SetDouble(std::bit_cast<double>(bits));
            }
            cellType = ictDecimal;
            return true;
        }
        case aftInteger:
        case aftAutoInc: {
            if (length != 4) return false;
            const uint32_t v = record.u32le(pos);
            if (v == kMarker4Value) {
                out.SetNull();
            } else {
                out.SetInteger(static_cast<int32_t>(v));
            }
            cellType = ictInteger;
            return true;
        }
        case aftShortInt: {
            if (length != 2) return false;
            const uint16_t v = record.u16le(pos);
            if (v == kShortIntNullValue) {
                out.SetNull();
            } else {
                out.SetInteger(static_cast<int16_t>(v));
            }
            cellType = ictInteger;
            return true;
        }
        case aftMoney: {
            if (length != 8) return false;
            const uint64_t v = record.u64le(pos);
            if (v == kInt64MinTextValue || v == kMarker8Value) {
                out.SetNull();
            } else {
                out.SetCurrency(static_cast<int64_t>(v));
            }
            cellType = ictDecimal;
            return true;
        }
        case aftLongLong:
        case aftRowVersion: {
            if (length != 8) return false;
            const uint64_t v = record.u64le(pos);
            if (v == kInt64MinTextValue) {
                out.SetNull();
            } else {
                out.SetInt64(static_cast<int64_t>(v));
            }
            cellType = ictInteger;
            return true;
        }
        case aftDate: {
            if (length != 4) return false;
            const int32_t julianDay = record.i32le(pos);
            if (julianDay == 0) {
                out.SetNull();
            } else {
                out.SetDate(static_cast<double>(julianDay - kJulianDayOfDateZero));
            }
            cellType = ictDateTime;
            return true;
        }
        case aftTime: {
            if (length != 4) return false;
            const uint32_t v = record.u32le(pos);
            if (v == kTimeNullValue) {
                out.SetNull();
            } else {
                out.SetDate(static_cast<double>(static_cast<int32_t>(v)) / static_cast<double>(kMsPerDay));
            }
            cellType = ictDateTime;
            return true;
        }
        case aftTimeStamp:
        case aftModTime: {
            if (length != 8) return false;
            const uint64_t v = record.u64le(pos);
            const int32_t julianDay = static_cast<int32_t>(static_cast<uint32_t>(v));
            bool blank = true;  // every byte at most 0x20
            for (int i = 0; i < 8 && blank; ++i) blank = ((v >> (8 * i)) & 0xFF) <= 0x20;
            if (julianDay == 0 || blank) {
                out.SetNull();
            } else {
                out.SetDate(TimeStampValue(julianDay, static_cast<int32_t>(static_cast<uint32_t>(v >> 32))));
            }
            cellType = ictDateTime;
            return true;
        }
        case aftLogical: {
            if (length != 1) return false;
            const uint8_t b = record.u8(pos);
            if (b == 0 || b == ' ') {
                out.SetNull();
                cellType = ictEmpty;
            } else {
                out.SetBoolean(b == 'T');
                cellType = ictBoolean;
            }
            return true;
        }
        default:
            return false;
    }
}

}  // namespace qz
