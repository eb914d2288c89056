// QzCells: the sheet model into which spreadsheet-file readers deliver what they read.
//
// A reader (see QzSheetFile.h) reports cells through events; its default handlers store them
// here: a list of sheets, each a sparse grid of rows of cells, with a caption and column
// widths. The unit also holds the column-letter helpers, the parser of ";"-separated column
// lists and the conversion of Julian day numbers to dates.
//
// Ownership: every list owns what it holds (std::unique_ptr); entries may be empty (nullptr).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Variant.h"

namespace qz {

enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };

enum TQziCellType : uint8_t {
    ictUnknown,
    ictEmpty,
    ictString,
    ictInteger,
    ictDecimal,
    ictDateTime,
    ictBoolean,
    ictMemo,
    ictDate,
    ictTime,
};

enum TQziRowStatus : uint8_t { rsNormal, rsDeleted, rsError };

// A set of enumeration values stored in one byte, bit n standing for the value of ordinal n.
template <typename E>
class TQzSet {
public:
    constexpr TQzSet() = default;
    constexpr TQzSet(std::initializer_list<E> items) {
        for (E e : items) bits_ = static_cast<uint8_t>(bits_ | Bit(e));
    }
    static constexpr TQzSet FromBits(uint8_t bits) { TQzSet s; s.bits_ = bits; return s; }

    constexpr bool Contains(E e) const { return (bits_ & Bit(e)) != 0; }
    constexpr void Include(E e) { bits_ = static_cast<uint8_t>(bits_ | Bit(e)); }
    constexpr void Exclude(E e) { bits_ = static_cast<uint8_t>(bits_ & ~Bit(e)); }
    constexpr uint8_t Bits() const { return bits_; }
    constexpr bool operator==(const TQzSet&) const = default;

private:
    static constexpr uint8_t Bit(E e) { return static_cast<uint8_t>(1u << static_cast<unsigned>(e)); }
    uint8_t bits_ = 0;
};

using TQziRowStatuses = TQzSet<TQziRowStatus>;

// A text with an attached number (the entries of column-name lists).
struct TQzStringItem {
    std::string text;
    int32_t number = 0;
    bool operator==(const TQzStringItem&) const = default;
};
using TQzStringList = std::vector<TQzStringItem>;

// One cell: its value, the alignment and format number suggested by the reader, its kind.
class TQziCell {
public:
    Variant Value;                           // Empty when new, Null when cleared
    TAlignment Alignment = taLeftJustify;
    int32_t FormatIndex = 0;                 // -1 when cleared
    TQziCellType CellType = ictUnknown;

    void Assign(const TQziCell& source) { *this = source; }
};

// A row's cells by column number from 0; entries may be empty.
using TSpreadSheetCols = std::vector<std::unique_ptr<TQziCell>>;

// The entry of a cell list at index, or nullptr when index is outside the list (the entry
// itself may be empty too).
TQziCell* CellAt(const TSpreadSheetCols& list, int64_t index);

class TSpreadSheetRow {
public:
    TSpreadSheetRow() = default;
    TSpreadSheetRow(const TSpreadSheetRow&) = delete;
    TSpreadSheetRow& operator=(const TSpreadSheetRow&) = delete;

    int32_t RowIndex = 0;  // position in the sheet when EnsureRow created it
    TQziRowStatus Status = rsNormal;
    int32_t Height = 0;
    TSpreadSheetCols Cells;

    // Every existing cell: Value := Null, Alignment := left, FormatIndex := -1. CellType and
    // the cell objects stay, so a row reused for every record does not allocate again.
    void ClearValues();
};

// A sheet's rows by row number from 0, with the dimensions reported for the sheet.
class TSpreadSheetCells {
public:
    TSpreadSheetCells() = default;
    TSpreadSheetCells(const TSpreadSheetCells&) = delete;
    TSpreadSheetCells& operator=(const TSpreadSheetCells&) = delete;

    int32_t LastColumn = 0;
    int32_t LastRow = 0;
    int32_t ColCount = 0;
    int32_t RowCount = 0;
    bool AutoDimension = true;  // when true SetCell widens ColCount and RowCount

    int32_t Count() const { return static_cast<int32_t>(rows_.size()); }
    // The row at index (may be empty); raises the list-index error outside the list.
    TSpreadSheetRow* Row(int32_t index) const;

    // Creates the missing rows up to n; returns n.
    int32_t EnsureRow(int32_t n);
    // Frees row i and removes it; raises the list-index error outside the list.
    void DeleteRow(int32_t i);
    // Frees every row and zeroes the four counts (AutoDimension unchanged).
    void Clear();

    // nullptr when row is beyond the rows or its entry is empty; a negative row raises the
    // list-index error.
    TQziCell* FindCell(int32_t column, int32_t row) const;
    // The found cell's value, or Null.
    Variant GetCell(int32_t column, int32_t row) const;
    // Stores a copy of value; a negative column or a Null or Empty value stores nothing.
    void SetCell(int32_t column, int32_t row, const Variant& value, TAlignment alignment,
                 int32_t formatIndex, TQziCellType cellType);

private:
    std::vector<std::unique_ptr<TSpreadSheetRow>> rows_;
};

class TSpreadSheet {
public:
    TSpreadSheet() = default;
    virtual ~TSpreadSheet() = default;
    TSpreadSheet(const TSpreadSheet&) = delete;
    TSpreadSheet& operator=(const TSpreadSheet&) = delete;

    TSpreadSheetCells Cells;
    std::u16string Caption;
    std::vector<int32_t> ColWidths;  // grown with zeros on demand
};

// The list of sheets. New sheets are made by SheetClass, a factory (TSpreadSheet by default).
class TSpreadSheets {
public:
    using SheetFactory = std::function<std::unique_ptr<TSpreadSheet>()>;

    SheetFactory SheetClass;

    int32_t Count() const { return static_cast<int32_t>(sheets_.size()); }
    // Creates a sheet of SheetClass, captioned "Sheet" and its 1-based number; returns its index.
    int32_t AddSheet();
    // A negative index is taken as 0; missing sheets up to index are created. Never null.
    TSpreadSheet& SheetAt(int32_t index);
    void DeleteSheet(int32_t index);
    void ClearSheets();

private:
    std::vector<std::unique_ptr<TSpreadSheet>> sheets_;
};

// Limits the rows and columns stored by the default handlers and the records read. Only
// LastRow and LastCol are consulted; 0-based numbers are compared with them directly.
struct TQzRange {
    int32_t FirstRow = 1;
    int32_t LastRow = 2147483647;
    int32_t FirstCol = 1;
    int32_t LastCol = 2147483647;

    void Assign(const TQzRange& source) { *this = source; }
};

// Column letters read as a bijective base-26 number (A = 1 ... Z = 26, AA = 27), ASCII letters
// of either case; the 0-based column, or -1 for empty text, other characters or a value above
// limit.
int32_t ColumnLettersToIndex(std::string_view letters, int32_t limit);
// 1 -> "A", 26 -> "Z", 27 -> "AA", 703 -> "AAA"; empty for n <= 0.
std::string ColumnIndexToLetters(int32_t n);
// Empty text: the letters of columns 1..limit, each with its 1-based number. Otherwise the
// pieces between ";" exactly as written, each with its 0-based column or -1; an empty piece
// counts, except after a final ";".
void ParseColumnList(int32_t limit, std::string_view text, TQzStringList& list);

// The calendar date of a Julian day number by the Fliegel-Van Flandern integer conversion.
void JulianDayToCalendar(int64_t julianDay, int& year, int& month, int& day);
// The date value (days since 1899-12-30) of a Julian day number. Throws EConvertError
// "Invalid argument to date encode" outside 0001-01-01 (1721426) .. 9999-12-31 (5373484).
double JulianDayToDate(int64_t julianDay);
// Julian day number of 1899-12-30, the date value 0.
inline constexpr int64_t kJulianDayOfDateZero = 2415019;

}  // namespace qz
