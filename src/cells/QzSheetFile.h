// The spreadsheet-file base: readers that deliver a file's contents as cells, through events,
// row by row.
//
// A concrete reader (TADT) overrides the loading operations. Events are std::function members;
// one that is unassigned is simply not raised. A reader never installs handlers by itself:
// only Reset does, giving every unassigned one of seven events a default handler that stores
// what it receives in the sheet model (QzCells.h).
//
// Load protocol of a reader:
//   1. LoadFromStream calls BeginLoad first.
//   2. When the size is known it raises OnDimensions once (sheet 0, rows 0..records, columns
//      0..columns) and OnColumnWidth once per column.
//   3. ReadRecord(record, row) delivers one record: CurrentRecord, ReportProgress(record,
//      records), OnCellValue once per cell of sheet 0, then SetRowStatus(0, row, status). It
//      returns whether the record was delivered.
//   4. With LoadOnDemand false LoadFromStream reads every record itself, giving delivered
//      records consecutive rows from 0, and ends with EndLoad; with LoadOnDemand true it returns
//      after step 2 and the caller asks for records with ReadRecord.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "cells/QzCells.h"
#include "platform/Errors.h"
#include "platform/Streams.h"
#include "platform/Variant.h"

namespace qz {

// A reader's own file errors ("File is not defined.", "The table file is damaged.", ...).
class EQziFileException : public Exception {
    using Exception::Exception;
};

namespace msg {
inline constexpr const char* kFileNotDefined = "File is not defined.";
// "File %s does not exist." with the name exactly as passed in.
std::string FileDoesNotExist(const std::string& name);
}  // namespace msg

enum TQziColumnNameKind : uint8_t { nkAlphabet, nkFieldName };
enum TQziParseItem : uint8_t { ipiText, ipiBLOB, ipiVBA, ipiPictures, ipiSummaryInformation, ipiComments };
using TQziParseItems = TQzSet<TQziParseItem>;

// The header of a record of a record-structured file format (no reader of this system has one).
struct TBIFFRecordHeader {
    uint16_t Id = 0;
    uint16_t Length = 0;
};

class TCustomSpreadSheetFile;

// Events. Sender is the reader raising the event. Rows and record numbers are 64-bit: tables
// may hold more records than a 32-bit number counts.
using TOnColumnWidth = std::function<void(TCustomSpreadSheetFile& sender, int32_t sheetNo,
                                          int32_t columnNo, int32_t width)>;
using TOnRowHeight = std::function<void(TCustomSpreadSheetFile& sender, int32_t sheetNo,
                                        int64_t rowNo, int32_t height)>;
using TOnDimensions = std::function<void(TCustomSpreadSheetFile& sender, int32_t sheetNo,
                                         int64_t firstRow, int64_t lastRow, int32_t firstColumn,
                                         int32_t lastColumn)>;
// Value is passed by reference but is the event's own: a handler copies what it keeps.
using TOnCellValue = std::function<void(TCustomSpreadSheetFile& sender, int32_t sheetNo,
                                        int64_t row, int32_t column, int32_t formatIndex,
                                        const Variant& value, TAlignment alignment,
                                        TQziCellType cellType)>;
using TOnGetCellValue = std::function<void(TCustomSpreadSheetFile& sender, int32_t sheetNo,
                                           int64_t row, int32_t column, Variant& value)>;
using TOnSheet = std::function<void(TCustomSpreadSheetFile& sender, const std::u16string& caption,
                                    int32_t index, bool& skip)>;
using TOnSheetName = std::function<void(TCustomSpreadSheetFile& sender,
                                        const std::u16string& caption, int32_t index)>;
using TOnRecord = std::function<void(TCustomSpreadSheetFile& sender, TBIFFRecordHeader header,
                                     std::span<uint8_t> data)>;
using TOnRecordStatusChanged = std::function<void(TCustomSpreadSheetFile& sender, int32_t sheetNo,
                                                  int64_t row, TQziRowStatus status)>;
using TErrorParseRecord = std::function<void(TCustomSpreadSheetFile& sender,
                                             const std::exception& error, bool& abort)>;
using TOnLoadProgress = std::function<void(TCustomSpreadSheetFile& sender, int64_t position,
                                           int64_t totalSize)>;
using TProgressProc = std::function<void(int64_t position, int64_t totalSize)>;

class TCustomSpreadSheetFile {
public:
    TCustomSpreadSheetFile() = default;
    virtual ~TCustomSpreadSheetFile() = default;
    TCustomSpreadSheetFile(const TCustomSpreadSheetFile&) = delete;
    TCustomSpreadSheetFile& operator=(const TCustomSpreadSheetFile&) = delete;

    std::string FileName;
    TErrorParseRecord OnErrorProcess;
    bool LoadNULLs = false;   // not consulted by any reader of this system
    int32_t SheetIndex = -1;  // selected sheet, -1 = none
    TQzRange Range;
    TOnColumnWidth OnColumnWidth;
    TOnRowHeight OnRowHeight;
    TOnDimensions OnDimensions;
    TOnCellValue OnCellValue;
    TOnGetCellValue OnGetCellValue;
    TOnSheet OnSheet;
    TOnSheetName OnSheetName;
    TOnRecord OnRecord;
    TOnRecordStatusChanged OnRecordStatusChanged;
    // True: loading reads only what describes the file and the caller reads records one at a
    // time with ReadRecord; false: loading reads every record.
    bool LoadOnDemand = false;

    virtual bool IsEncrypted() { return false; }
};

class TSpreadSheetFile : public TCustomSpreadSheetFile {
public:
    TSpreadSheetFile() = default;

    TOnLoadProgress OnLoadProgress;
    TQziColumnNameKind NameKind = nkAlphabet;
    TQziRowStatuses LoadRowStatuses{rsNormal};
    TQziParseItems ParseItems{ipiText, ipiBLOB, ipiSummaryInformation};
    bool CheckFileExists = true;
    TSpreadSheets Sheets;
    TProgressProc ProgressProc;
    int64_t CurrentRecord = -1;  // the record last asked for; -1 after BeginLoad

    // Frees all sheets and gives each unassigned one of OnDimensions, OnCellValue,
    // OnGetCellValue, OnSheet, OnSheetName, OnColumnWidth and OnRowHeight its default handler.
    virtual void Reset();
    virtual std::string ReadMemoText(uint32_t block, int32_t length);
    virtual std::u16string ReadMemoWideText(uint32_t block, int32_t length);
    // LoadFromStream(stream).
    virtual void Load(TStream& stream);
    // Checks the name (unless CheckFileExists is false), sets FileName and calls Reset; a
    // reader's override then opens and reads the file. Throws EQziFileException "File is not
    // defined." for a blank name and "File NAME does not exist." for a missing file.
    virtual void LoadFromFile(const std::string& name);
    // Base: Reset.
    virtual void LoadFromStream(TStream& stream);
    // Skips a 12-byte "BDOC" preamble when the stream starts with one, then Load. A stream
    // shorter than 12 bytes raises the platform's stream-read error.
    virtual void LoadFromDocStream(TStream& stream);
    virtual void BeginLoad() { CurrentRecord = -1; }
    virtual void EndLoad() {}
    virtual bool SeekRecord(int64_t /*recordNo*/) { return true; }
    virtual bool ReadRecord(int64_t recordNo, int64_t /*rowNo*/) {
        CurrentRecord = recordNo;
        return true;
    }
    // -1 unless NameKind is nkAlphabet; then the column of the letters within the selected
    // sheet's ColCount.
    virtual int32_t ColumnIndex(std::string_view name);
    // Clears the list; with nkAlphabet fills it by ParseColumnList over the selected sheet.
    virtual void GetColumnNames(TQzStringList& list, std::string_view names);

    // ProgressProc first, then OnLoadProgress, each when assigned.
    void ReportProgress(int64_t position, int64_t total);
    // Sets the status of an existing row of the sheet, then raises OnRecordStatusChanged.
    void SetRowStatus(int32_t sheetNo, int64_t row, TQziRowStatus status);

protected:
    // The default handlers that Reset installs.
    void DefaultDimensions(int32_t sheetNo, int64_t lastRow, int32_t lastColumn);
    void DefaultCellValue(int32_t sheetNo, int64_t row, int32_t column, int32_t formatIndex,
                          const Variant& value, TAlignment alignment, TQziCellType cellType);
    void DefaultGetCellValue(int32_t sheetNo, int64_t row, int32_t column, Variant& value);
    void DefaultSheet(const std::u16string& caption, int32_t index, bool& skip);
    void DefaultSheetName(const std::u16string& caption, int32_t index);
    void DefaultColumnWidth(int32_t sheetNo, int32_t columnNo, int32_t width);
    void DefaultRowHeight(int32_t sheetNo, int64_t rowNo, int32_t height);
};

}  // namespace qz
