/*
 * Tests the in-memory sheet model. A TSpreadSheetRow holds optional cells; TSpreadSheetCells is a
 * row list addressed as (column, row) that grows on demand and can track counts; TSpreadSheets is
 * a sheet list that creates sheets lazily through a factory. It also tests TQzRange defaults,
 * conversion between column letters and indexes, column-list parsing, and Julian day conversion to
 * calendar dates and date values. The column and date helpers return -1, an empty string or an
 * EConvertError at their range limits rather than overflowing.
 */
#include <gtest/gtest.h>

#include "cells/QzCells.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"

namespace qz {
namespace {

TEST(SheetRow, ClearValuesKeepsCellObjectsAndTheirType) {
    TSpreadSheetRow row;
    // Three slots, of which the middle one stays null.
    row.Cells.resize(3);
    row.Cells[0] = std::make_unique<TQziCell>();
    row.Cells[0]->Value = Variant::Integer(7);
    row.Cells[0]->Alignment = taRightJustify;
    row.Cells[0]->FormatIndex = 4;
    row.Cells[0]->CellType = ictInteger;
    row.Cells[2] = std::make_unique<TQziCell>();
    row.Cells[2]->Value = Variant::String("x");
    TQziCell* first = row.Cells[0].get();

    // Clearing keeps each cell object and its CellType. It sets Value to Null, Alignment to left
    // and FormatIndex to -1, and null slots stay null.
    row.ClearValues();

    ASSERT_EQ(CellAt(row.Cells, 0), first);
    EXPECT_TRUE(first->Value.IsNull());
    EXPECT_EQ(first->Alignment, taLeftJustify);
    EXPECT_EQ(first->FormatIndex, -1);
    EXPECT_EQ(first->CellType, ictInteger);
    EXPECT_EQ(CellAt(row.Cells, 1), nullptr);
    ASSERT_NE(CellAt(row.Cells, 2), nullptr);
    EXPECT_TRUE(CellAt(row.Cells, 2)->Value.IsNull());
}

TEST(SheetRow, CellAtOutsideTheListIsNone) {
    TSpreadSheetCols cells;
    cells.push_back(std::make_unique<TQziCell>());
    EXPECT_NE(CellAt(cells, 0), nullptr);
    // Negative indexes, indexes past the end and even 1<<40 all give null.
    EXPECT_EQ(CellAt(cells, -1), nullptr);
    EXPECT_EQ(CellAt(cells, 1), nullptr);
    EXPECT_EQ(CellAt(cells, 1LL << 40), nullptr);
}

TEST(SheetRow, NewRowAndNewCellDefaults) {
    TSpreadSheetRow row;
    EXPECT_EQ(row.Status, rsNormal);
    EXPECT_EQ(row.Height, 0);
    EXPECT_EQ(row.RowIndex, 0);
    TQziCell cell;
    EXPECT_TRUE(cell.Value.IsEmpty());
    EXPECT_EQ(cell.Alignment, taLeftJustify);
    // A new cell has FormatIndex 0, whereas ClearValues sets it to -1.
    EXPECT_EQ(cell.FormatIndex, 0);
    EXPECT_EQ(cell.CellType, ictUnknown);
}

TEST(SheetCells, SetCellCreatesRowsUpToTheRowAndOnlyTheStoredCell) {
    TSpreadSheetCells cells;
    // Arguments: column, row, value, alignment, format index, cell type. Rows 0 to 5 are created,
    // each RowIndex equals its position, and row 5 gets four slots with only slot 3 filled.
    // AutoDimension then sets ColCount 4 and RowCount 6.
    cells.SetCell(3, 5, Variant::String("v"), taRightJustify, 2, ictString);
    ASSERT_EQ(cells.Count(), 6);
    for (int32_t r = 0; r < 6; ++r) EXPECT_EQ(cells.Row(r)->RowIndex, r);
    const TSpreadSheetRow& row = *cells.Row(5);
    ASSERT_EQ(row.Cells.size(), 4u);
    EXPECT_EQ(row.Cells[0], nullptr);
    EXPECT_EQ(row.Cells[1], nullptr);
    EXPECT_EQ(row.Cells[2], nullptr);
    ASSERT_NE(row.Cells[3], nullptr);
    EXPECT_EQ(row.Cells[3]->Value, Variant::String("v"));
    EXPECT_EQ(row.Cells[3]->Alignment, taRightJustify);
    EXPECT_EQ(row.Cells[3]->FormatIndex, 2);
    EXPECT_EQ(row.Cells[3]->CellType, ictString);
    EXPECT_EQ(cells.ColCount, 4);
    EXPECT_EQ(cells.RowCount, 6);
}

TEST(SheetCells, SetCellWithoutAutoDimensionLeavesTheCounts) {
    TSpreadSheetCells cells;
    // The value is stored, but the counts stay 0.
    cells.AutoDimension = false;
    cells.SetCell(3, 5, Variant::Integer(1), taLeftJustify, 0, ictInteger);
    EXPECT_EQ(cells.ColCount, 0);
    EXPECT_EQ(cells.RowCount, 0);
    EXPECT_EQ(cells.GetCell(3, 5), Variant::Integer(1));
}

TEST(SheetCells, SetCellIgnoresNullEmptyAndNegativeColumns) {
    TSpreadSheetCells cells;
    // Null and empty values, and column -1, store nothing, not even a row.
    cells.SetCell(0, 0, Variant::Null(), taLeftJustify, 0, ictEmpty);
    cells.SetCell(0, 0, Variant(), taLeftJustify, 0, ictEmpty);
    cells.SetCell(-1, 0, Variant::Integer(1), taLeftJustify, 0, ictInteger);
    EXPECT_EQ(cells.Count(), 0);
    EXPECT_EQ(cells.ColCount, 0);
    EXPECT_EQ(cells.RowCount, 0);
}

TEST(SheetCells, SetCellOverwritesAnExistingCell) {
    TSpreadSheetCells cells;
    cells.SetCell(1, 1, Variant::Integer(1), taLeftJustify, 0, ictInteger);
    TQziCell* cell = cells.FindCell(1, 1);
    // Overwriting reuses the same cell object.
    cells.SetCell(1, 1, Variant::String("two"), taCenter, 5, ictString);
    EXPECT_EQ(cells.FindCell(1, 1), cell);
    EXPECT_EQ(cell->Value, Variant::String("two"));
    EXPECT_EQ(cell->Alignment, taCenter);
}

TEST(SheetCells, FindAndGetCell) {
    TSpreadSheetCells cells;
    cells.SetCell(2, 1, Variant::Double(1.5), taLeftJustify, 0, ictDecimal);
    EXPECT_EQ(cells.GetCell(2, 1), Variant::Double(1.5));
    EXPECT_TRUE(cells.GetCell(1, 1).IsNull());   // entry without a cell
    EXPECT_TRUE(cells.GetCell(9, 1).IsNull());   // beyond the row's cells
    EXPECT_TRUE(cells.GetCell(0, 7).IsNull());   // beyond the rows
    EXPECT_EQ(cells.FindCell(0, 0), nullptr);
    try {
        // Past-the-end positions give null, but a negative row raises EListError naming the index.
        cells.FindCell(0, -1);
        FAIL() << "a negative row must raise the list-index error";
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (-1)");
    }
}

TEST(SheetCells, ClearFreesRowsAndZeroesCountsButKeepsAutoDimension) {
    TSpreadSheetCells cells;
    cells.AutoDimension = false;
    // Clear frees the rows and zeroes all four counters, but AutoDimension keeps the value set
    // here.
    cells.EnsureRow(3);
    cells.LastColumn = cells.LastRow = cells.ColCount = cells.RowCount = 9;
    cells.Clear();
    EXPECT_EQ(cells.Count(), 0);
    EXPECT_EQ(cells.LastColumn, 0);
    EXPECT_EQ(cells.LastRow, 0);
    EXPECT_EQ(cells.ColCount, 0);
    EXPECT_EQ(cells.RowCount, 0);
    EXPECT_FALSE(cells.AutoDimension);
}

TEST(SheetCells, EnsureRowAndDeleteRow) {
    TSpreadSheetCells cells;
    // EnsureRow grows the list to index + 1, returns the index and never shrinks the list.
    // DeleteRow shifts the later rows down without renumbering, so the row now at 0 still has
    // RowIndex 1. An index past the end raises EListError.
    EXPECT_EQ(cells.EnsureRow(2), 2);
    EXPECT_EQ(cells.Count(), 3);
    EXPECT_EQ(cells.EnsureRow(1), 1);
    EXPECT_EQ(cells.Count(), 3);
    cells.DeleteRow(0);
    EXPECT_EQ(cells.Count(), 2);
    EXPECT_EQ(cells.Row(0)->RowIndex, 1);
    EXPECT_THROW(cells.DeleteRow(5), EListError);
}

class CountedSheet : public TSpreadSheet {
public:
    // Lets the test tell a sheet built by the factory from a plain TSpreadSheet.
    int tag = 42;
};

TEST(Sheets, SheetAtCreatesMissingSheetsCaptionedByNumber) {
    TSpreadSheets sheets;
    // Missing sheets up to the index are created and captioned "Sheet" plus their 1-based number.
    // A negative index gives sheet 0 and creates nothing.
    TSpreadSheet& third = sheets.SheetAt(2);
    EXPECT_EQ(sheets.Count(), 3);
    EXPECT_EQ(third.Caption, u"Sheet3");
    EXPECT_EQ(sheets.SheetAt(0).Caption, u"Sheet1");
    EXPECT_EQ(&sheets.SheetAt(-4), &sheets.SheetAt(0));
    EXPECT_EQ(sheets.Count(), 3);
}

TEST(Sheets, SheetClassIsTheFactoryOfNewSheets) {
    TSpreadSheets sheets;
    // AddSheet builds through SheetClass, returns the new index and still sets the numbered
    // caption.
    sheets.SheetClass = [] { return std::make_unique<CountedSheet>(); };
    EXPECT_EQ(sheets.AddSheet(), 0);
    auto* sheet = dynamic_cast<CountedSheet*>(&sheets.SheetAt(0));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->tag, 42);
    EXPECT_EQ(sheet->Caption, u"Sheet1");
}

TEST(Sheets, DeleteAndClear) {
    TSpreadSheets sheets;
    sheets.SheetAt(2);
    sheets.SheetAt(1).Caption = u"keep";
    // The later sheets move down and keep their captions.
    sheets.DeleteSheet(0);
    EXPECT_EQ(sheets.Count(), 2);
    EXPECT_EQ(sheets.SheetAt(0).Caption, u"keep");
    sheets.DeleteSheet(4);  // creates sheets up to 4, then removes that one
    EXPECT_EQ(sheets.Count(), 4);
    sheets.ClearSheets();
    EXPECT_EQ(sheets.Count(), 0);
}

TEST(Range, Defaults) {
    TQzRange range;
    // Rows and columns are 1-based, and the last ones default to the largest int32.
    EXPECT_EQ(range.FirstRow, 1);
    EXPECT_EQ(range.LastRow, 2147483647);
    EXPECT_EQ(range.FirstCol, 1);
    EXPECT_EQ(range.LastCol, 2147483647);
    TQzRange other;
    other.LastRow = 5;
    range.Assign(other);
    EXPECT_EQ(range.LastRow, 5);
}

struct LettersCase {
    const char* name;
    const char* letters;
    int32_t limit;
    int32_t expected;
};

class ColumnLetters : public testing::TestWithParam<LettersCase> {};

TEST_P(ColumnLetters, ToIndex) {
    const LettersCase& c = GetParam();
    // Arguments: the letters and a limit. The result is the 0-based index for letters of either
    // case, or -1 for any other character, empty text, a negative limit or an index not below the
    // limit. For example, "BA" is 2 × 26 + 1 = 53, giving 52.
    EXPECT_EQ(ColumnLettersToIndex(c.letters, c.limit), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnLetters,
    testing::Values(LettersCase{"A", "A", 100, 0}, LettersCase{"Z", "Z", 100, 25},
                    LettersCase{"AA", "AA", 100, 26}, LettersCase{"LowerAb", "ab", 100, 27},
                    LettersCase{"AZ", "AZ", 100, 51}, LettersCase{"BA", "BA", 100, 52},
                    LettersCase{"ZAtItsLimit", "Z", 26, 25}, LettersCase{"AAOverLimit26", "AA", 26, -1},
                    LettersCase{"Digit", "A1", 100, -1}, LettersCase{"Empty", "", 100, -1},
                    LettersCase{"Space", " A", 100, -1}, LettersCase{"NonAscii", "\xC4", 100, -1},
                    LettersCase{"LongTextNoOverflow", "ZZZZZZZZZZZZZZZZZZZZ", 2147483647, -1},
                    LettersCase{"LargestColumn", "FXSHRXW", 2147483647, 2147483646},
                    LettersCase{"NegativeLimit", "A", -1, -1}),
    [](const testing::TestParamInfo<LettersCase>& info) { return std::string(info.param.name); });

TEST(ColumnLetters, FromIndex) {
    // Indexes here are 1-based: 27 gives "AA" and 703 gives "AAA", while 0 and negative values
    // give empty text.
    EXPECT_EQ(ColumnIndexToLetters(1), "A");
    EXPECT_EQ(ColumnIndexToLetters(26), "Z");
    EXPECT_EQ(ColumnIndexToLetters(27), "AA");
    EXPECT_EQ(ColumnIndexToLetters(52), "AZ");
    EXPECT_EQ(ColumnIndexToLetters(53), "BA");
    EXPECT_EQ(ColumnIndexToLetters(702), "ZZ");
    EXPECT_EQ(ColumnIndexToLetters(703), "AAA");
    EXPECT_EQ(ColumnIndexToLetters(2147483647), "FXSHRXW");
    EXPECT_EQ(ColumnIndexToLetters(0), "");
    EXPECT_EQ(ColumnIndexToLetters(-3), "");
}

TEST(ColumnLetters, RoundTripOverTheFirstColumns) {
    // With the limit 20000, every index n - 1 stays below it, so each round trip must come back.
    for (int32_t n = 1; n <= 20000; ++n) {
        ASSERT_EQ(ColumnLettersToIndex(ColumnIndexToLetters(n), 20000), n - 1) << n;
    }
}

TEST(ColumnList, EmptyTextListsEveryColumnWithItsOneBasedNumber) {
    TQzStringList list = {{"stale", 9}};
    // Empty text lists each of the count's columns with its letters and 1-based number, replacing
    // any earlier content; a count of 0 leaves the list empty.
    ParseColumnList(3, "", list);
    EXPECT_EQ(list, (TQzStringList{{"A", 1}, {"B", 2}, {"C", 3}}));
    ParseColumnList(0, "", list);
    EXPECT_TRUE(list.empty());
}

TEST(ColumnList, PiecesAreKeptAsWrittenWithTheirColumn) {
    TQzStringList list;
    // Each piece is kept as written with its 0-based column, or -1 when no column matches. An
    // empty piece between or before separators is kept, but a trailing one is dropped. Spaces are
    // not trimmed, and "D" is beyond 3 columns.
    ParseColumnList(3, "b;a", list);
    EXPECT_EQ(list, (TQzStringList{{"b", 1}, {"a", 0}}));
    ParseColumnList(3, "A;;B;", list);
    EXPECT_EQ(list, (TQzStringList{{"A", 0}, {"", -1}, {"B", 1}}));
    ParseColumnList(3, ";A", list);
    EXPECT_EQ(list, (TQzStringList{{"", -1}, {"A", 0}}));
    ParseColumnList(3, " a;D", list);
    EXPECT_EQ(list, (TQzStringList{{" a", -1}, {"D", -1}}));
    ParseColumnList(3, ";", list);
    EXPECT_EQ(list, (TQzStringList{{"", -1}}));
}

TEST(JulianDays, CalendarOfKnownDays) {
    struct Day {
        int64_t julian;
        int year, month, day;
    };
    // Known Julian day numbers with their calendar dates, from year 1 to 9999 and including a leap
    // day.
    const Day days[] = {{2451545, 2000, 1, 1},  {2415019, 1899, 12, 30}, {1721426, 1, 1, 1},
                        {5373484, 9999, 12, 31}, {2299161, 1582, 10, 15}, {2460310, 2023, 12, 31},
                        {2451604, 2000, 2, 29},  {2415079, 1900, 2, 28}};
    for (const Day& d : days) {
        int y = 0, m = 0, dd = 0;
        JulianDayToCalendar(d.julian, y, m, dd);
        EXPECT_EQ(y, d.year) << d.julian;
        EXPECT_EQ(m, d.month) << d.julian;
        EXPECT_EQ(dd, d.day) << d.julian;
    }
}

TEST(JulianDays, DateValueEqualsTheCalendarConversionForEveryDayOfYears1To9999) {
    // Checks all 3652059 days. FAIL rather than EXPECT ends the test at the first mismatch, so at
    // most one message is printed.
    for (int64_t j = 1721426; j <= 5373484; ++j) {
        int y = 0, m = 0, d = 0;
        JulianDayToCalendar(j, y, m, d);
        const double expected = EncodeDate(y, m, d);
        const double actual = JulianDayToDate(j);
        if (actual != expected) FAIL() << "day " << j << ": " << actual << " != " << expected;
    }
    // Day 2415019 (1899-12-30) is value 0, so every value equals j - 2415019; for example, 2451545
    // - 2415019 = 36526.
    EXPECT_EQ(JulianDayToDate(2451545), 36526.0);
    EXPECT_EQ(JulianDayToDate(2415019), 0.0);
    EXPECT_EQ(JulianDayToDate(1721426), -693593.0);
    EXPECT_EQ(JulianDayToDate(5373484), 2958465.0);
}

TEST(JulianDays, DaysOutsideYears1To9999FailWithTheDateEncodeError) {
    // The days just before year 1 and just after year 9999, 0, -1 and both int32 extremes must all
    // raise EConvertError.
    for (int64_t j : {int64_t{1721425}, int64_t{5373485}, int64_t{0}, int64_t{-1}, int64_t{2147483647},
                      int64_t{-2147483647 - 1}}) {
        try {
            JulianDayToDate(j);
            FAIL() << "day " << j << " must fail";
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), "Invalid argument to date encode");
        }
    }
}

}  // namespace
}  // namespace qz
