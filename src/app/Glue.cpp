/*
 * Keeps the current record's cells for the filter: HandleCellValue stores each value the reader
 * reports into the row buffer, and GetFieldValue and AssignFieldValue read them back through
 * ReadyCell, giving Booleans as text.
 */
#include "app/Glue.h"

#include "adt/QzADT.h"
#include "app/FilterBinding.h"
#include "app/LazyRow.h"

namespace qz {

TRunGlue::TRunGlue() = default;
TRunGlue::~TRunGlue() = default;

void TRunGlue::HandleCellValue(TCustomSpreadSheetFile&, int32_t, int64_t, int32_t column, int32_t formatIndex,
                         const Variant& value, TAlignment alignment, TQziCellType) {
    if (!RowBuffer || column < 0) return;
    auto& cells = RowBuffer->Cells;
    // Grows the cells so that `column` fits: column 5 with 3 cells makes 6.
    if (cells.size() <= static_cast<size_t>(column)) cells.resize(static_cast<size_t>(column) + 1);
    auto& cell = cells[static_cast<size_t>(column)];
    // A missing cell is made once and then overwritten in place for later records.
    if (!cell) cell = std::make_unique<TQziCell>();
    cell->Value = value;
    cell->Alignment = alignment;
    cell->FormatIndex = formatIndex;
}

Variant TRunGlue::GetFieldValue(int32_t index) const {
    Variant value;
    AssignFieldValue(*this, index, value);
    return value;
}

void AssignFieldValue(const TRunGlue& glue, int32_t index, Variant& value) {
    const TQziCell* cell = glue.RowBuffer ? ReadyCell(glue.Reader, *glue.RowBuffer, index) : nullptr;
    if (!cell) {
        value.SetNull();
    } else if (cell->Value.Type() == varBoolean) {
        value.StringBuffer().push_back(cell->Value.BooleanValue() ? '1' : '0');  // the text "1" or "0"
    } else {
        value = cell->Value;
    }
}

}  // namespace qz
