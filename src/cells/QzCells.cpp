/*
 * Stores sheets, rows and cells in growable lists of owned pointers, created on demand when a cell
 * or row past the end is set. The file also converts between column letters and 0-based column
 * numbers and splits ";" lists of column names. It turns Julian day numbers into calendar dates
 * and into date values counted from 1899-12-30. Out-of-range positions either return nullptr or
 * Null, or raise the list-index error, as each function's header states.
 */
#include "cells/QzCells.h"

#include "platform/DateTime.h"
#include "platform/Errors.h"

namespace qz {

TQziCell* CellAt(const TSpreadSheetCols& list, int64_t index) {
    if (index < 0 || index >= static_cast<int64_t>(list.size())) return nullptr;
    return list[static_cast<size_t>(index)].get();
}

void TSpreadSheetRow::ClearValues() {
    // Entries that are still empty stay empty; only allocated cells are reset.
    for (auto& cell : Cells) {
        if (!cell) continue;
        cell->Value.SetNull();
        cell->Alignment = taLeftJustify;
        cell->FormatIndex = -1;
    }
}

TSpreadSheetRow* TSpreadSheetCells::Row(int32_t index) const {
    if (index < 0 || index >= Count()) ThrowListIndex(index);
    return rows_[static_cast<size_t>(index)].get();
}

int32_t TSpreadSheetCells::EnsureRow(int32_t n) {
    // Appends rows until index n exists, each stamped with its position. When n is below Count()
    // nothing changes.
    while (Count() < n + 1) {
        auto row = std::make_unique<TSpreadSheetRow>();
        row->RowIndex = Count();
        rows_.push_back(std::move(row));
    }
    return n;
}

void TSpreadSheetCells::DeleteRow(int32_t i) {
    if (i < 0 || i >= Count()) ThrowListIndex(i);
    rows_.erase(rows_.begin() + i);
}

void TSpreadSheetCells::Clear() {
    while (!rows_.empty()) rows_.pop_back();
    LastColumn = LastRow = ColCount = RowCount = 0;
}

TQziCell* TSpreadSheetCells::FindCell(int32_t column, int32_t row) const {
    // A negative row raises the error, but a row past the end only gives nullptr, so readers may
    // ask beyond what was stored.
    if (row < 0) ThrowListIndex(row);
    if (row >= Count()) return nullptr;
    const TSpreadSheetRow* r = rows_[static_cast<size_t>(row)].get();
    if (r == nullptr) return nullptr;
    return CellAt(r->Cells, column);
}

Variant TSpreadSheetCells::GetCell(int32_t column, int32_t row) const {
    const TQziCell* cell = FindCell(column, row);
    return cell != nullptr ? cell->Value : Variant::Null();
}

void TSpreadSheetCells::SetCell(int32_t column, int32_t row, const Variant& value,
                                TAlignment alignment, int32_t formatIndex,
                                TQziCellType cellType) {
    // Nothing is created for ignored values, so setting a Null value never grows the rows or the
    // counts.
    if (column < 0 || row < 0 || value.IsNull() || value.IsEmpty()) return;
    EnsureRow(row);
    auto& slot = rows_[static_cast<size_t>(row)];
    if (!slot) slot = std::make_unique<TSpreadSheetRow>();
    TSpreadSheetCols& cells = slot->Cells;
    // The column list grows to column + 1 with empty entries in between, keeping the row sparse.
    if (static_cast<int64_t>(cells.size()) <= column) cells.resize(static_cast<size_t>(column) + 1);
    auto& cell = cells[static_cast<size_t>(column)];
    if (!cell) cell = std::make_unique<TQziCell>();
    cell->Value = value;
    cell->Alignment = alignment;
    cell->FormatIndex = formatIndex;
    cell->CellType = cellType;
    // The counts only grow: they become one past the highest column and row stored, e.g. a cell at
    // column 4 makes ColCount at least 5.
    if (AutoDimension) {
        if (column >= ColCount) ColCount = column + 1;
        if (row >= RowCount) RowCount = row + 1;
    }
}

int32_t TSpreadSheets::AddSheet() {
    // Falls back to the plain TSpreadSheet factory when none was set.
    if (!SheetClass) SheetClass = [] { return std::make_unique<TSpreadSheet>(); };
    const int32_t index = Count();
    std::unique_ptr<TSpreadSheet> sheet = SheetClass();
    // The caption uses the 1-based number, so the sheet at index 0 is "Sheet1".
    const std::string caption = "Sheet" + std::to_string(index + 1);
    sheet->Caption.assign(caption.begin(), caption.end());
    sheets_.push_back(std::move(sheet));
    return index;
}

TSpreadSheet& TSpreadSheets::SheetAt(int32_t index) {
    if (index < 0) index = 0;
    while (index >= Count()) AddSheet();
    return *sheets_[static_cast<size_t>(index)];
}

void TSpreadSheets::DeleteSheet(int32_t index) {
    // SheetAt creates any missing sheets up to index, so the erase below always has a sheet to
    // remove, and a negative index removes the first sheet.
    SheetAt(index);
    if (index < 0) index = 0;
    sheets_.erase(sheets_.begin() + index);
}

void TSpreadSheets::ClearSheets() {
    while (!sheets_.empty()) sheets_.pop_back();
}

int32_t ColumnLettersToIndex(std::string_view letters, int32_t limit) {
    if (letters.empty()) return -1;
    int64_t v = 0;
    for (char c : letters) {
        // Lowercase ASCII letters are shifted to uppercase, so "ab" and "AB" give the same column.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (c < 'A' || c > 'Z') return -1;
        // Bijective base 26: "AA" gives 1·26 + 1 = 27, which returns 26.
        v = v * 26 + (c - 'A' + 1);
        // Past the 32-bit range the value is above any limit; stop before it can overflow.
        if (v > limit) return -1;
    }
    // The 1-based value is turned into a 0-based column, so "A" returns 0 and a value equal to
    // limit returns limit − 1.
    return static_cast<int32_t>(v - 1);
}

std::string ColumnIndexToLetters(int32_t n) {
    std::string letters;
    while (n > 0) {
        // The letter comes from n − 1 because there is no zero digit. For n = 28, 27 % 26 = 1
        // gives 'B' and n becomes 27 / 26 = 1, which gives 'A', so the result is "AB".
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
        n = (n - 1) / 26;
    }
    return letters;
}

void ParseColumnList(int32_t limit, std::string_view text, TQzStringList& list) {
    list.clear();
    if (text.empty()) {
        for (int32_t n = 1; n > 0 && n <= limit; ++n) list.push_back({ColumnIndexToLetters(n), n});
        return;
    }
    size_t start = 0;
    while (start < text.size()) {
        // Each piece runs up to the next ';'. After a final ';', start reaches text.size() and the
        // loop ends without an empty piece, while "A;;C" gives "A", "", "C" with 0, -1 and 2.
        size_t end = text.find(';', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view piece = text.substr(start, end - start);
        list.push_back({std::string(piece), ColumnLettersToIndex(piece, limit)});
        start = end + 1;
    }
}

void JulianDayToCalendar(int64_t julianDay, int& year, int& month, int& day) {
    // Integer division is essential throughout. Traced for 2415019: n = 67, i = 99, j = 10, which
    // gives day 30, month 12 and year 1899, the date of date value 0.
    int64_t l = julianDay + 68569;
    const int64_t n = 4 * l / 146097;
    l = l - (146097 * n + 3) / 4;
    const int64_t i = 4000 * (l + 1) / 1461001;
    l = l - 1461 * i / 4 + 31;
    const int64_t j = 80 * l / 2447;
    day = static_cast<int>(l - 2447 * j / 80);
    l = j / 11;
    month = static_cast<int>(j + 2 - 12 * l);
    year = static_cast<int>(100 * (n - 49) + i + l);
}

double JulianDayToDate(int64_t julianDay) {
    // Julian day numbers are consecutive days, so inside the years 1..9999 the date value is
    // the distance to 1899-12-30; outside them the calendar conversion gives no valid date.
    constexpr int64_t kFirst = kJulianDayOfDateZero + kMinDay;  // 0001-01-01
    constexpr int64_t kLast = kJulianDayOfDateZero + kMaxDay;   // 9999-12-31
    // The range is checked before the subtraction, so every returned value lies between kMinDay
    // and kMaxDay.
    if (julianDay < kFirst || julianDay > kLast) throw EConvertError(msg::kInvalidDateEncode);
    return static_cast<double>(julianDay - kJulianDayOfDateZero);
}

}  // namespace qz
