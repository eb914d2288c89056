// Everything the program knows about a field type, one row per type code: its name, the letter
// of the type line, its decoder, its width where it has a fixed one, the alignment and cell type
// of its values, and what writers and formats ask about it. No other code switches on type
// codes; it looks the row up.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "adt/AdtDecode.h"
#include "adt/AdtFormat.h"
#include "cells/QzCells.h"

namespace qz {

// What a date-time value of the type holds.
enum class TDateTimeKind : uint8_t {
    None,
    Date,       // Date, CompactDate: a day
    Time,       // Time: a time of day
    TimeStamp,  // TimeStamp, ModTime: a day and a time
};

// What number a value of the type is.
enum class TNumberKind : uint8_t {
    None,
    Integer,  // ShortInt, Integer, AutoInc, LongLong, RowVersion
    Float,     // Double
    Currency,  // Currency: an amount held as a double in the file
    Money,    // Money: an exact count of 1/10000
    Numeric,  // Numeric: digits as text, read as an integer or a double
};

struct FieldTypeRow {
    std::string_view name;  // as the database names it ("" for codes it does not have)
    char letter;            // the type line's letter
    FieldDecodeFn decode;   // reads the field; the quick way when it has its usual width
    uint8_t width;          // the usual width of a fixed-size type (0: none)
    TAlignment alignment;
    TQziCellType cellType;  // the cell type of a value (a decoder may answer ictEmpty for Null)
    bool memo;              // a reference into the memo file; a field of length 0 gives no cell
    bool wide;              // UTF-16 text: in the record (NChar, NVarChar) or the memo (NMemo)
    bool binary;            // bytes rather than text: Binary, Image, RAW
    TDateTimeKind dateTime;
    TNumberKind number;
    // The value's text always shows the time of day, also at midnight (TimeStamp only).
    bool timeAlwaysShown;
};

namespace fielddecode {
TQziCellType Text(const FieldInput& in, Variant& out);
TQziCellType Logical(const FieldInput& in, Variant& out);
TQziCellType Numeric(const FieldInput& in, Variant& out);
TQziCellType Date(const FieldInput& in, Variant& out);
TQziCellType MemoText(const FieldInput& in, Variant& out);
TQziCellType MemoWide(const FieldInput& in, Variant& out);
TQziCellType CompactDate(const FieldInput& in, Variant& out);
TQziCellType Double(const FieldInput& in, Variant& out);
TQziCellType Integer(const FieldInput& in, Variant& out);
TQziCellType ShortInt(const FieldInput& in, Variant& out);
TQziCellType Time(const FieldInput& in, Variant& out);
TQziCellType TimeStamp(const FieldInput& in, Variant& out);
TQziCellType Money(const FieldInput& in, Variant& out);
TQziCellType LongLong(const FieldInput& in, Variant& out);
TQziCellType WideText(const FieldInput& in, Variant& out);
TQziCellType Nothing(const FieldInput& in, Variant& out);
}  // namespace fielddecode

namespace fieldtypes {
constexpr TAlignment L = taLeftJustify;
constexpr TAlignment R = taRightJustify;
using DK = TDateTimeKind;
using NK = TNumberKind;
namespace d = fielddecode;

// One row per type code, in code order.
//                 name           letter decoder        width align cell type memo  wide   binary date-time      number
inline constexpr FieldTypeRow kRows[kFieldTypeCount] = {
    {"Unknow",      'U', d::Text,        0, L, ictString,   false, false, false, DK::None,      NK::None,    false},
    {"Logical",     'L', d::Logical,     1, L, ictBoolean,  false, false, false, DK::None,      NK::None,    false},
    {"Numeric",     'N', d::Numeric,     0, R, ictDecimal,  false, false, false, DK::None,      NK::Numeric, false},
    {"Date",        'D', d::Date,        4, L, ictDateTime, false, false, false, DK::Date,      NK::None,    false},
    {"String",      'S', d::Text,        0, L, ictString,   false, false, false, DK::None,      NK::None,    false},
    {"Memo",        'M', d::MemoText,    0, L, ictMemo,     true,  false, false, DK::None,      NK::None,    false},
    {"Binary",      'B', d::MemoText,    0, L, ictMemo,     true,  false, true,  DK::None,      NK::None,    false},
    {"Image",       'I', d::MemoText,    0, L, ictMemo,     true,  false, true,  DK::None,      NK::None,    false},
    {"VarChar",     'V', d::MemoText,    0, L, ictMemo,     true,  false, false, DK::None,      NK::None,    false},
    {"CompactDate", 'C', d::CompactDate, 0, L, ictDateTime, false, false, false, DK::Date,      NK::None,    false},
    {"Double",      'D', d::Double,      8, R, ictDecimal,  false, false, false, DK::None,      NK::Float,   false},
    {"Integer",     'I', d::Integer,     4, R, ictInteger,  false, false, false, DK::None,      NK::Integer, false},
    {"ShortInt",    'S', d::ShortInt,    2, R, ictInteger,  false, false, false, DK::None,      NK::Integer, false},
    {"Time",        'T', d::Time,        4, L, ictDateTime, false, false, false, DK::Time,      NK::None,    false},
    {"TimeStamp",   'T', d::TimeStamp,   8, L, ictDateTime, false, false, false, DK::TimeStamp, NK::None,    true},
    {"AutoInc",     'A', d::Integer,     4, R, ictInteger,  false, false, false, DK::None,      NK::Integer, false},
    {"RAW",         'R', d::Text,        0, L, ictString,   false, false, true,  DK::None,      NK::None,    false},
    {"Currency",    'C', d::Double,      8, R, ictDecimal,  false, false, false, DK::None,      NK::Currency, false},
    {"Money",       'M', d::Money,       8, R, ictDecimal,  false, false, false, DK::None,      NK::Money,   false},
    {"LongLong",    'L', d::LongLong,    8, R, ictInteger,  false, false, false, DK::None,      NK::Integer, false},
    {"CIString",    'C', d::Text,        0, L, ictString,   false, false, false, DK::None,      NK::None,    false},
    {"RowVersion",  'R', d::LongLong,    8, R, ictInteger,  false, false, false, DK::None,      NK::Integer, false},
    {"ModTime",     'M', d::TimeStamp,   8, L, ictDateTime, false, false, false, DK::TimeStamp, NK::None,    false},
    {"Type23",      'T', d::Text,        0, L, ictString,   false, false, false, DK::None,      NK::None,    false},
    {"Type24",      'T', d::Text,        0, L, ictString,   false, false, false, DK::None,      NK::None,    false},
    {"Type25",      'T', d::Text,        0, L, ictString,   false, false, false, DK::None,      NK::None,    false},
    {"NChar",       'N', d::WideText,    0, L, ictString,   false, true,  false, DK::None,      NK::None,    false},
    {"NVarChar",    'N', d::WideText,    0, L, ictString,   false, true,  false, DK::None,      NK::None,    false},
    {"NMemo",       'N', d::MemoWide,    0, L, ictMemo,     true,  true,  false, DK::None,      NK::None,    false},
};
// Codes the reader does not know (29 and up, or any with byte 128 of the descriptor set):
// no value, no name, the letter '?'.
inline constexpr FieldTypeRow kUnknownRow = {"", '?', d::Nothing, 0, L, ictUnknown, false, false, false,
                                             DK::None, NK::None, false};
}  // namespace fieldtypes

// The row of a type code (negative codes and those past the table: the unknown row).
constexpr const FieldTypeRow& FieldTypeOf(int64_t code) {
    return code >= 0 && code < kFieldTypeCount ? fieldtypes::kRows[code] : fieldtypes::kUnknownRow;
}

// The names of the type codes, index = code.
inline constexpr std::array<std::string_view, kFieldTypeCount> FieldTypeNames = [] {
    std::array<std::string_view, kFieldTypeCount> names{};
    for (size_t i = 0; i < kFieldTypeCount; ++i) names[i] = fieldtypes::kRows[i].name;
    return names;
}();
// The name of a type code, or the empty text for a code the reader does not know.
constexpr std::string_view FieldTypeName(int64_t code) { return FieldTypeOf(code).name; }

}  // namespace qz
