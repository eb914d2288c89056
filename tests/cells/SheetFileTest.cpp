/*
 * Tests the base spreadsheet reader TSpreadSheetFile without any real file format. They check its
 * defaults and the way Reset installs default event handlers only where none is set. They also
 * check that those defaults store cells, dimensions, captions, widths and heights into Sheets
 * while honouring Range and SheetIndex. LoadFromFile checks the name and the file's existence
 * before it changes anything, and LoadFromDocStream either skips a 12-byte "BDOC" preamble or
 * starts at byte 0 before calling LoadFromStream. ProbeReader overrides LoadFromStream only to
 * record the position where loading started.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cells/QzSheetFile.h"
#include "platform/Errors.h"
#include "platform/Streams.h"

namespace qz {
namespace {

// A reader that records where loading started.
class ProbeReader : public TSpreadSheetFile {
public:
    // -1 means LoadFromStream was never reached; the short-stream test depends on this.
    int64_t loadedAt = -1;
    // Nothing is read, so the position is exactly where LoadFromDocStream left the stream.
    void LoadFromStream(TStream& stream) override { loadedAt = stream.Position(); }
};

TEST(SheetFile, Defaults) {
    TSpreadSheetFile file;
    EXPECT_EQ(file.FileName, "");
    EXPECT_FALSE(file.LoadNULLs);
    EXPECT_EQ(file.SheetIndex, -1);
    EXPECT_FALSE(file.LoadOnDemand);
    EXPECT_EQ(file.NameKind, nkAlphabet);
    EXPECT_EQ(file.LoadRowStatuses, TQziRowStatuses{rsNormal});
    EXPECT_EQ(file.ParseItems.Bits(), 19);
    EXPECT_TRUE(file.CheckFileExists);
    EXPECT_EQ(file.Sheets.Count(), 0);
    EXPECT_FALSE(file.IsEncrypted());
    // The largest int32, so the default range cuts no row.
    EXPECT_EQ(file.Range.LastRow, 2147483647);
    EXPECT_FALSE(file.OnCellValue);
    EXPECT_FALSE(file.OnDimensions);
    // Without a loaded file, the base SeekRecord succeeds and the memo reads return empty text.
    EXPECT_TRUE(file.SeekRecord(12));
    EXPECT_EQ(file.ReadMemoText(1, 5), "");
    EXPECT_EQ(file.ReadMemoWideText(1, 5), u"");
}

TEST(SheetFile, RowStatusSetIsOneByte) {
    // rsNormal is worth 1 and rsDeleted 2, so both together give 3, and 2 remains once rsNormal is
    // removed.
    TQziRowStatuses both{rsNormal, rsDeleted};
    EXPECT_EQ(both.Bits(), 3);
    EXPECT_TRUE(both.Contains(rsDeleted));
    both.Exclude(rsNormal);
    EXPECT_EQ(both.Bits(), 2);
    EXPECT_FALSE(both.Contains(rsError));
}

TEST(SheetFile, ResetInstallsDefaultsOnlyForUnassignedEventsAndClearsSheets) {
    TSpreadSheetFile file;
    // Creates sheets 0 and 1 so that Reset has something to clear.
    file.Sheets.SheetAt(1);
    int userCalls = 0;
    // A handler assigned before Reset must survive it.
    file.OnCellValue = [&](TCustomSpreadSheetFile&, int32_t, int64_t, int32_t, int32_t, const Variant&,
                           TAlignment, TQziCellType) { ++userCalls; };
    file.Reset();
    EXPECT_EQ(file.Sheets.Count(), 0);
    EXPECT_TRUE(file.OnDimensions);
    EXPECT_TRUE(file.OnGetCellValue);
    EXPECT_TRUE(file.OnSheet);
    EXPECT_TRUE(file.OnSheetName);
    EXPECT_TRUE(file.OnColumnWidth);
    EXPECT_TRUE(file.OnRowHeight);
    // These events have no default handler, so Reset leaves them unset.
    EXPECT_FALSE(file.OnRecord);
    EXPECT_FALSE(file.OnRecordStatusChanged);
    EXPECT_FALSE(file.OnErrorProcess);
    EXPECT_FALSE(file.OnLoadProgress);
    // The call reaches only the user's handler, and no sheet appears, which shows that no storing
    // default was installed in its place.
    file.OnCellValue(file, 0, 0, 0, 0, Variant::Integer(1), taLeftJustify, ictInteger);
    EXPECT_EQ(userCalls, 1);
    EXPECT_EQ(file.Sheets.Count(), 0);  // the user's handler stored nothing
}

TEST(SheetFile, DefaultCellHandlerStoresWithinTheRange) {
    TSpreadSheetFile file;
    file.Reset();
    file.Range.LastCol = 2;
    file.Range.LastRow = 10;
    // Arguments after the file: sheet, row, column, format index, value. Column 3 is beyond
    // LastCol 2 and row 11 beyond LastRow 10, and the Null value is dropped, so only the cell at
    // column 2, row 1 is kept. That gives rows 0 and 1, ColCount 3 and RowCount 2.
    file.OnCellValue(file, 0, 1, 2, 7, Variant::String("in"), taRightJustify, ictString);
    file.OnCellValue(file, 0, 1, 3, 0, Variant::String("beyond column"), taLeftJustify, ictString);
    file.OnCellValue(file, 0, 11, 0, 0, Variant::String("beyond row"), taLeftJustify, ictString);
    file.OnCellValue(file, 0, 0, 0, 0, Variant::Null(), taLeftJustify, ictEmpty);
    TSpreadSheetCells& cells = file.Sheets.SheetAt(0).Cells;
    EXPECT_EQ(cells.Count(), 2);
    EXPECT_EQ(cells.GetCell(2, 1), Variant::String("in"));
    EXPECT_EQ(cells.FindCell(2, 1)->FormatIndex, 7);
    EXPECT_EQ(cells.ColCount, 3);
    EXPECT_EQ(cells.RowCount, 2);
    Variant v;
    // Reads back by sheet, row and column; a cell that was never stored gives Null.
    file.OnGetCellValue(file, 0, 1, 2, v);
    EXPECT_EQ(v, Variant::String("in"));
    file.OnGetCellValue(file, 0, 5, 5, v);
    EXPECT_TRUE(v.IsNull());
}

TEST(SheetFile, DefaultDimensionsHandler) {
    TSpreadSheetFile file;
    file.Reset();
    file.Range.LastCol = 4;
    // Sheet 1 is created together with sheet 0. LastColumn becomes 4, capped by Range.LastCol
    // rather than 9, and while AutoDimension is on, RowCount is left alone.
    file.OnDimensions(file, 1, 0, 100, 0, 9);
    TSpreadSheetCells& cells = file.Sheets.SheetAt(1).Cells;
    EXPECT_EQ(file.Sheets.Count(), 2);
    EXPECT_EQ(cells.LastRow, 100);
    EXPECT_EQ(cells.LastColumn, 4);
    EXPECT_EQ(cells.RowCount, 0);
    cells.AutoDimension = false;
    // With AutoDimension off, the handler sets RowCount and ColCount from the given last row and
    // column.
    file.OnDimensions(file, 1, 0, 50, 0, 3);
    EXPECT_EQ(cells.RowCount, 50);
    EXPECT_EQ(cells.ColCount, 3);
}

TEST(SheetFile, DefaultSheetHandlers) {
    TSpreadSheetFile file;
    file.Reset();
    // With a selected sheet, every other sheet is marked to skip. Each call still appends a sheet
    // with the given caption.
    file.SheetIndex = 1;
    bool skip = false;
    file.OnSheet(file, u"first", 0, skip);
    EXPECT_TRUE(skip);
    file.OnSheet(file, u"second", 1, skip);
    EXPECT_FALSE(skip);
    ASSERT_EQ(file.Sheets.Count(), 2);
    EXPECT_EQ(file.Sheets.SheetAt(0).Caption, u"first");
    EXPECT_EQ(file.Sheets.SheetAt(1).Caption, u"second");
    // Only an existing index is renamed; indexes 2 and -1 change nothing and create no sheet.
    file.OnSheetName(file, u"renamed", 1);
    file.OnSheetName(file, u"nowhere", 2);
    file.OnSheetName(file, u"nowhere", -1);
    EXPECT_EQ(file.Sheets.SheetAt(1).Caption, u"renamed");
    EXPECT_EQ(file.Sheets.Count(), 2);
}

TEST(SheetFile, DefaultSheetHandlerWithoutSelectionLeavesSkip) {
    TSpreadSheetFile file;
    file.Reset();
    bool skip = true;
    // Without a selection, skip keeps the caller's value. The sheet is appended as the only one,
    // even though index 3 was passed.
    file.OnSheet(file, u"x", 3, skip);
    EXPECT_TRUE(skip);
    EXPECT_EQ(file.Sheets.Count(), 1);
}

TEST(SheetFile, DefaultWidthAndHeightHandlers) {
    TSpreadSheetFile file;
    file.Reset();
    file.OnColumnWidth(file, 0, 3, 12);
    EXPECT_EQ(file.Sheets.SheetAt(0).ColWidths, (std::vector<int32_t>{0, 0, 0, 12}));
    file.OnColumnWidth(file, 0, 1, 5);
    EXPECT_EQ(file.Sheets.SheetAt(0).ColWidths, (std::vector<int32_t>{0, 5, 0, 12}));
    file.OnRowHeight(file, 0, 2, 30);
    EXPECT_EQ(file.Sheets.SheetAt(0).Cells.Count(), 3);
    EXPECT_EQ(file.Sheets.SheetAt(0).Cells.Row(2)->Height, 30);
}

TEST(SheetFile, LoadFromFileRefusesABlankName) {
    TSpreadSheetFile file;
    file.FileName = "before";
    file.Sheets.SheetAt(0);
    // Empty or whitespace-only names are refused before FileName or Sheets are touched.
    for (const char* name : {"", "   ", " \t\r\n"}) {
        try {
            file.LoadFromFile(name);
            FAIL() << "a blank name must be refused";
        } catch (const EQziFileException& e) {
            EXPECT_STREQ(e.what(), "File is not defined.");
        }
    }
    EXPECT_EQ(file.FileName, "before");
    EXPECT_EQ(file.Sheets.Count(), 1);
}

TEST(SheetFile, LoadFromFileRefusesAMissingFileNamingItAsGiven) {
    TSpreadSheetFile file;
    try {
        // The name appears in the message exactly as given, so its leading space yields two spaces
        // after "File".
        file.LoadFromFile(" /no/such/dir/table.adt");
        FAIL() << "a missing file must be refused";
    } catch (const EQziFileException& e) {
        EXPECT_STREQ(e.what(), "File  /no/such/dir/table.adt does not exist.");
    }
    EXPECT_EQ(file.FileName, "");
}

TEST(SheetFile, LoadFromFileWithoutChecksSetsTheNameAndResets) {
    TSpreadSheetFile file;
    // With the existence check off, even a blank name is stored as given and Reset runs: the
    // sheets are cleared and the handlers installed.
    file.CheckFileExists = false;
    file.Sheets.SheetAt(0);
    EXPECT_NO_THROW(file.LoadFromFile("  "));
    EXPECT_EQ(file.FileName, "  ");
    EXPECT_EQ(file.Sheets.Count(), 0);
    EXPECT_TRUE(file.OnCellValue);
}

TEST(SheetFile, LoadFromFileOfAnExistingFileResets) {
    // mkstemp replaces the XXXXXX in place and creates an empty file, so the array must be
    // writable.
    char path[] = "/tmp/qz_sheetfile_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    TSpreadSheetFile file;
    file.LoadFromFile(path);
    EXPECT_EQ(file.FileName, path);
    EXPECT_TRUE(file.OnDimensions);
    std::remove(path);
}

TEST(SheetFile, DocStreamWithPreambleStartsAtByte12) {
    // Stream starting with "BDOC" followed by further bytes; loading starts at byte 12, that is,
    // the four letters plus eight more bytes.
    std::vector<unsigned char> bytes = {'B', 'D', 'O', 'C', 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9};
    TMemoryStream stream(bytes);
    ProbeReader reader;
    reader.LoadFromDocStream(stream);
    EXPECT_EQ(reader.loadedAt, 12);
}

TEST(SheetFile, DocStreamWithoutPreambleStartsAtByte0) {
    // The fourth letter differs, so there is no preamble to skip.
    std::vector<unsigned char> bytes = {'B', 'D', 'O', 'X', 1, 2, 3, 4, 5, 6, 7, 8, 9};
    TMemoryStream stream(bytes);
    ProbeReader reader;
    reader.LoadFromDocStream(stream);
    EXPECT_EQ(reader.loadedAt, 0);
}

TEST(SheetFile, ShortDocStreamIsAReadError) {
    // Only 5 bytes, fewer than the 12 of a preamble: EReadError is raised and LoadFromStream is
    // never called.
    TMemoryStream stream(std::vector<unsigned char>{'B', 'D', 'O', 'C', 0});
    ProbeReader reader;
    EXPECT_THROW(reader.LoadFromDocStream(stream), EReadError);
    EXPECT_EQ(reader.loadedAt, -1);
}

TEST(SheetFile, ReportProgressCallsTheProcedureFirst) {
    TSpreadSheetFile file;
    std::vector<std::string> calls;
    file.ProgressProc = [&](int64_t p, int64_t t) { calls.push_back("proc " + std::to_string(p) + "/" + std::to_string(t)); };
    file.OnLoadProgress = [&](TCustomSpreadSheetFile&, int64_t p, int64_t t) {
        calls.push_back("event " + std::to_string(p) + "/" + std::to_string(t));
    };
    // ProgressProc runs before OnLoadProgress, and both receive the same position and total; with
    // neither set, nothing is called.
    file.ReportProgress(3, 10);
    EXPECT_EQ(calls, (std::vector<std::string>{"proc 3/10", "event 3/10"}));
    TSpreadSheetFile silent;
    EXPECT_NO_THROW(silent.ReportProgress(1, 2));
}

TEST(SheetFile, SetRowStatusMarksAnExistingRowAndRaisesTheEvent) {
    TSpreadSheetFile file;
    // Creates rows 0 and 1. SetRowStatus on row 7 changes no row and creates none, but the event
    // is raised for both calls.
    file.Sheets.SheetAt(0).Cells.EnsureRow(1);
    std::vector<int64_t> rows;
    file.OnRecordStatusChanged = [&](TCustomSpreadSheetFile&, int32_t sheet, int64_t row, TQziRowStatus s) {
        EXPECT_EQ(sheet, 0);
        EXPECT_EQ(s, rsDeleted);
        rows.push_back(row);
    };
    file.SetRowStatus(0, 1, rsDeleted);
    file.SetRowStatus(0, 7, rsDeleted);
    EXPECT_EQ(file.Sheets.SheetAt(0).Cells.Row(1)->Status, rsDeleted);
    EXPECT_EQ(file.Sheets.SheetAt(0).Cells.Row(0)->Status, rsNormal);
    EXPECT_EQ(file.Sheets.SheetAt(0).Cells.Count(), 2);
    EXPECT_EQ(rows, (std::vector<int64_t>{1, 7}));
}

TEST(SheetFile, ColumnNamesByLetters) {
    TSpreadSheetFile file;
    // ColCount 3 bounds the letters: "c" matches column 2 regardless of case, and "D" lies beyond
    // the last column.
    file.Sheets.SheetAt(0).Cells.ColCount = 3;
    EXPECT_EQ(file.ColumnIndex("c"), 2);
    EXPECT_EQ(file.ColumnIndex("D"), -1);
    TQzStringList list = {{"stale", 1}};
    // GetColumnNames replaces the list's content with each column's letters and its 1-based
    // number.
    file.GetColumnNames(list, "");
    EXPECT_EQ(list, (TQzStringList{{"A", 1}, {"B", 2}, {"C", 3}}));
    // With field names as the naming kind, letters name no column and the list comes back empty.
    file.NameKind = nkFieldName;
    EXPECT_EQ(file.ColumnIndex("A"), -1);
    file.GetColumnNames(list, "");
    EXPECT_TRUE(list.empty());
}

TEST(SheetFile, BaseReadRecordRemembersTheRecord) {
    TSpreadSheetFile file;
    // BeginLoad sets CurrentRecord to -1; the base ReadRecord stores the record number and returns
    // true.
    file.BeginLoad();
    EXPECT_EQ(file.CurrentRecord, -1);
    EXPECT_TRUE(file.ReadRecord(5, 0));
    EXPECT_EQ(file.CurrentRecord, 5);
}

TEST(SheetFile, BaseLoadFromStreamResets) {
    TSpreadSheetFile file;
    TMemoryStream stream;
    // Loading an empty stream through the base class runs Reset, which installs the default
    // handlers.
    file.Load(stream);
    EXPECT_TRUE(file.OnCellValue);
}

}  // namespace
}  // namespace qz
