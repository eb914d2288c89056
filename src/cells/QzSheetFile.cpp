/*
 * Implements the spreadsheet reader base, which stores what a reader reports into Sheets. Reset
 * empties Sheets and installs a default handler for each event left unset. Each handler forwards
 * to a Default* method that writes into the sheet model, within Range and SheetIndex. Loading here
 * only checks the file name, records it and resets; the memo reads return empty text. Every
 * handler that is installed captures this, so the events act on this object's Sheets.
 */
#include "cells/QzSheetFile.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/Text.h"

namespace qz {

namespace msg {
std::string FileDoesNotExist(const std::string& name) { return "File " + name + " does not exist."; }
}  // namespace msg

namespace {
// Example: 5000000000 becomes 2147483647, and any value below the int32 range becomes its minimum.
int32_t ClampToInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}
}  // namespace

void TSpreadSheetFile::Reset() {
    // Sheets are emptied on every reset, so each load starts with no sheets. Handlers that were
    // already set are kept.
    Sheets.ClearSheets();
    if (!OnDimensions) {
        OnDimensions = [this](TCustomSpreadSheetFile&, int32_t sheetNo, int64_t, int64_t lastRow,
                              int32_t, int32_t lastColumn) {
            DefaultDimensions(sheetNo, lastRow, lastColumn);
        };
    }
    if (!OnCellValue) {
        OnCellValue = [this](TCustomSpreadSheetFile&, int32_t sheetNo, int64_t row, int32_t column,
                             int32_t formatIndex, const Variant& value, TAlignment alignment,
                             TQziCellType cellType) {
            DefaultCellValue(sheetNo, row, column, formatIndex, value, alignment, cellType);
        };
    }
    if (!OnGetCellValue) {
        OnGetCellValue = [this](TCustomSpreadSheetFile&, int32_t sheetNo, int64_t row,
                                int32_t column, Variant& value) {
            DefaultGetCellValue(sheetNo, row, column, value);
        };
    }
    if (!OnSheet) {
        OnSheet = [this](TCustomSpreadSheetFile&, const std::u16string& caption, int32_t index,
                         bool& skip) { DefaultSheet(caption, index, skip); };
    }
    if (!OnSheetName) {
        OnSheetName = [this](TCustomSpreadSheetFile&, const std::u16string& caption,
                             int32_t index) { DefaultSheetName(caption, index); };
    }
    if (!OnColumnWidth) {
        OnColumnWidth = [this](TCustomSpreadSheetFile&, int32_t sheetNo, int32_t columnNo,
                               int32_t width) { DefaultColumnWidth(sheetNo, columnNo, width); };
    }
    if (!OnRowHeight) {
        OnRowHeight = [this](TCustomSpreadSheetFile&, int32_t sheetNo, int64_t rowNo,
                             int32_t height) { DefaultRowHeight(sheetNo, rowNo, height); };
    }
}

std::string TSpreadSheetFile::ReadMemoText(uint32_t, int32_t) { return {}; }

std::u16string TSpreadSheetFile::ReadMemoWideText(uint32_t, int32_t) { return {}; }

void TSpreadSheetFile::Load(TStream& stream) { LoadFromStream(stream); }

void TSpreadSheetFile::LoadFromFile(const std::string& name) {
    if (CheckFileExists) {
        // A name that is empty or only control characters counts as no file name.
        if (TrimControl(name).empty()) throw EQziFileException(msg::kFileNotDefined);
        if (!FileExists(name)) throw EQziFileException(msg::FileDoesNotExist(name));
    }
    // The name is recorded only after both checks pass, and only when CheckFileExists is on are
    // they made at all.
    FileName = name;
    Reset();
}

void TSpreadSheetFile::LoadFromStream(TStream&) { Reset(); }

void TSpreadSheetFile::LoadFromDocStream(TStream& stream) {
    unsigned char preamble[12];
    // If the first four bytes are not "BDOC", the stream is moved back 12 bytes, so Load reads it
    // from where it started; otherwise the 12-byte preamble is skipped.
    stream.ReadExact(preamble, sizeof preamble);
    if (std::memcmp(preamble, "BDOC", 4) != 0) stream.Seek(-12, SeekOrigin::Current);
    Load(stream);
}

int32_t TSpreadSheetFile::ColumnIndex(std::string_view name) {
    if (NameKind != nkAlphabet) return -1;
    // The limit is the ColCount of the current sheet, so only columns already stored can be named.
    // SheetAt creates that sheet if it is missing.
    return ColumnLettersToIndex(name, Sheets.SheetAt(SheetIndex).Cells.ColCount);
}

void TSpreadSheetFile::GetColumnNames(TQzStringList& list, std::string_view names) {
    list.clear();
    // When NameKind is not nkAlphabet the list is left empty.
    if (NameKind == nkAlphabet) ParseColumnList(Sheets.SheetAt(SheetIndex).Cells.ColCount, names, list);
}

void TSpreadSheetFile::ReportProgress(int64_t position, int64_t total) {
    if (ProgressProc) ProgressProc(position, total);
    if (OnLoadProgress) OnLoadProgress(*this, position, total);
}

void TSpreadSheetFile::SetRowStatus(int32_t sheetNo, int64_t row, TQziRowStatus status) {
    TSpreadSheetCells& cells = Sheets.SheetAt(sheetNo).Cells;
    // The stored row changes only when it exists and is not empty, but OnRecordStatusChanged is
    // called either way.
    if (row >= 0 && row < cells.Count()) {
        if (TSpreadSheetRow* r = cells.Row(static_cast<int32_t>(row))) r->Status = status;
    }
    if (OnRecordStatusChanged) OnRecordStatusChanged(*this, sheetNo, row, status);
}

void TSpreadSheetFile::DefaultDimensions(int32_t sheetNo, int64_t lastRow, int32_t lastColumn) {
    TSpreadSheetCells& cells = Sheets.SheetAt(sheetNo).Cells;
    // LastRow is clamped because the sheet model counts rows in int32, while readers report them
    // in int64.
    cells.LastRow = ClampToInt32(lastRow);
    cells.LastColumn = std::min(lastColumn, Range.LastCol);
    // Without AutoDimension, SetCell never widens the counts, so the reported last row and column
    // become RowCount and ColCount.
    if (!cells.AutoDimension) {
        cells.RowCount = cells.LastRow;
        cells.ColCount = cells.LastColumn;
    }
}

void TSpreadSheetFile::DefaultCellValue(int32_t sheetNo, int64_t row, int32_t column,
                                        int32_t formatIndex, const Variant& value,
                                        TAlignment alignment, TQziCellType cellType) {
    // Cells past Range's last row or column are dropped. Because LastRow is an int32, any row that
    // passes fits the cast below, and SetCell ignores negative rows.
    if (column > Range.LastCol || row > Range.LastRow) return;
    try {
        Sheets.SheetAt(sheetNo).Cells.SetCell(column, static_cast<int32_t>(row), value, alignment,
                                              formatIndex, cellType);
    } catch (const std::exception&) {
        // Storing is best effort: a cell that cannot be stored does not stop the load.
    }
}

// A row beyond the int32 range gives Null. A negative row reaches FindCell, which raises the
// list-index error.
void TSpreadSheetFile::DefaultGetCellValue(int32_t sheetNo, int64_t row, int32_t column,
                                           Variant& value) {
    if (row > std::numeric_limits<int32_t>::max()) {
        value.SetNull();
        return;
    }
    value = Sheets.SheetAt(sheetNo).Cells.GetCell(column, static_cast<int32_t>(row));
}

void TSpreadSheetFile::DefaultSheet(const std::u16string& caption, int32_t index, bool& skip) {
    // With SheetIndex set, every other sheet is skipped. A sheet is added for each call, skipped
    // or not.
    if (SheetIndex >= 0) skip = (index != SheetIndex);
    const int32_t added = Sheets.AddSheet();
    Sheets.SheetAt(added).Caption = caption;
}

void TSpreadSheetFile::DefaultSheetName(const std::u16string& caption, int32_t index) {
    // Only an existing sheet is renamed; an index outside the list is ignored rather than creating
    // sheets.
    if (index >= 0 && index < Sheets.Count()) Sheets.SheetAt(index).Caption = caption;
}

void TSpreadSheetFile::DefaultColumnWidth(int32_t sheetNo, int32_t columnNo, int32_t width) {
    if (columnNo < 0) return;
    std::vector<int32_t>& widths = Sheets.SheetAt(sheetNo).ColWidths;
    // The width list grows with zeros up to columnNo, so columns without a reported width read 0.
    if (static_cast<int64_t>(widths.size()) <= columnNo) widths.resize(static_cast<size_t>(columnNo) + 1, 0);
    widths[static_cast<size_t>(columnNo)] = width;
}

void TSpreadSheetFile::DefaultRowHeight(int32_t sheetNo, int64_t rowNo, int32_t height) {
    // The bound stops one short of the int32 maximum because EnsureRow compares against n + 1,
    // which would overflow at the maximum itself.
    if (rowNo < 0 || rowNo > std::numeric_limits<int32_t>::max() - 1) return;
    TSpreadSheetCells& cells = Sheets.SheetAt(sheetNo).Cells;
    const int32_t r = cells.EnsureRow(static_cast<int32_t>(rowNo));
    if (TSpreadSheetRow* row = cells.Row(r)) row->Height = height;
}

}  // namespace qz
