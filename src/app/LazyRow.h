// The converter's row buffer, filled field by field as the filter and the data line ask for
// fields, instead of every field of every record up front.
//
// When a filter reads the row, the converter marks every cell of its row buffer pending at each
// delivered record; a pending cell is decoded from the reader's current record at its first use
// and is then an ordinary cell. (Without a filter only the data line reads the row, and it
// decodes each field it writes.) Fields that are neither written nor read by the filter are
// never decoded, and a record that the filter refuses is decoded only as far as the filter
// looked.
//
// Nothing observable changes by this. Decoding a field is a function of the record's bytes and
// has no effect outside its cell, with one exception: a memo field's first read looks for the
// memo file and opens it, which can fail with a message. The converter therefore looks for the
// memo file at the first record with a memo field that refers to contents (see
// LookUpMemoFileAtItsRecord), the record where decoding every field would have done it. Later
// memo reads are positional reads of the open file that never go past its end; they fail only
// when the device itself fails.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "adt/QzADT.h"
#include "cells/QzCells.h"

namespace qz {

// The FormatIndex of a cell whose field of the current record has not been decoded yet. No
// decoded cell has it (decoded cells have 0, cleared ones -1).
inline constexpr int32_t kCellPendingDecode = INT32_MIN;

// Decodes field `index` of the reader's current record into cell; a field without a value (a
// memo field of length 0) gives a cleared cell (Null, left-justified, FormatIndex -1).
inline void DecodeCell(TADT& reader, int32_t index, TQziCell& cell) {
    TAlignment alignment = taLeftJustify;
    TQziCellType cellType = ictUnknown;
    if (reader.DecodeField(index, cell.Value, alignment, cellType)) {
        cell.Alignment = alignment;
        cell.FormatIndex = 0;
    } else {
        cell.Value.SetNull();
        cell.Alignment = taLeftJustify;
        cell.FormatIndex = -1;
    }
}

// The cell of field `index` in row, decoded first when it is pending; nullptr when the row has
// no such cell.
inline TQziCell* ReadyCell(TADT* reader, TSpreadSheetRow& row, int32_t index) {
    // CellAt, inline.
    if (index < 0 || static_cast<size_t>(index) >= row.Cells.size()) return nullptr;
    TQziCell* cell = row.Cells[static_cast<size_t>(index)].get();
    if (cell != nullptr && cell->FormatIndex == kCellPendingDecode && reader != nullptr) {
        DecodeCell(*reader, index, *cell);
    }
    return cell;
}

}  // namespace qz
