// The work of one record, from the reader through the filter to its line, and of a stretch of
// records converted straight to the output: the same steps for the one-thread run
// (app/Converter.cpp) and for the threaded loop's workers and writer (app/ParallelRecords.h), so
// that both give the same lines, counts, warnings and errors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "adt/QzADT.h"
#include "app/Glue.h"
#include "output/LineWriter.h"
#include "app/Options.h"
#include "cells/QzCells.h"

namespace qz {

class TOutputBuffer;
class TProgress;

// Prepares a reader of the table `source` for a run with these settings: loaded on demand, its
// memo file the one chosen for the run, the settings' password, records read with their deleted
// flag. The one place a run's readers are set up; the caller loads it.
void PrepareReader(TADT& reader, const std::string& source, const std::string& memo,
                   const TConversionSettings& settings);

// What a stretch of records came to. A record that ends the run by an error counts as read and
// delivered, not as written or skipped.
struct TRunTally {
    int64_t read = 0;
    int64_t delivered = 0;
    int64_t written = 0;
    int64_t skipped = 0;
    int64_t unfit = 0;             // values written as null (JSON lines, the scripts)
    int64_t firstUnfitRecord = 0;  // the first one's record, counted from 1 (0: none)
    int32_t firstUnfitField = -1;  // and its field
    // Adds a stretch that comes after this one.
    void Add(const TRunTally& later);
};

// Memo values read empty for want of a memo file, and those cut at its end; the memo file's name
// when one was found.
struct TMemoTally {
    int64_t missing = 0;
    int64_t cut = 0;
    std::string foundName;
};
TMemoTally MemoTallyOf(const TADT& reader);
// Notes the memo warnings that the tally shows.
void NoteMemoWarnings(const TMemoTally& memo, const std::string& source, TWarnings& warnings);

// Gives the row buffer a cell for every field of the table.
void PrepareRowBuffer(TADT& reader, TSpreadSheetRow& row);

// What became of a record.
enum class TRecordStep {
    Written,       // its line was appended
    Skipped,       // the filter did not hold
    NotDelivered,  // deleted
    NotInFile,     // the file ends before it: the table ends here
    LongMemo,      // not processed: it holds a memo that is written in pieces (see Process)
};

class TRecordProcessor {
public:
    // The glue's reader and row buffer are the record's; the writer's columns are planned.
    TRecordProcessor(TRunGlue& glue, TLineWriter& writer, const TConversionSettings& settings, const std::string& source);

    // Reads record r and, when it is delivered and the filter holds, appends its line to line.
    // Counts it in Tally(); notes its warnings in the glue's (under /strict: raises them at the
    // record, before its line is done); raises the errors that end the run at r. With
    // longMemos false, a record that holds a memo to be written in pieces through the output
    // is left alone: LongMemo, nothing counted.
    TRecordStep Process(int64_t r, std::string& line, bool longMemos);

    const TRunTally& Tally() const { return tally_; }
    TRunTally& Tally() { return tally_; }
    TADT& Reader() const { return reader_; }

private:
    bool HoldsLongMemo();
    // With /strict a memo value read empty or cut ends the run at its record, before its line.
    void CheckMemos();
    // Appends record r's line (its filter held), noting its unfit values.
    void WriteLine(int64_t r, std::string& line);

    TRunGlue& glue_;
    TADT& reader_;
    TSpreadSheetRow& row_;
    TLineWriter& writer_;
    const std::string& source_;
    const bool filtered_;
    // The table's password was ignored (/ignorepassword) or given (/password=): a record stored
    // encrypted ends the run at its record.
    const bool refusesEncryptedRecords_;
    const int32_t fields_;
    std::vector<int32_t> memoFields_;
    bool piecesPossible_ = false;  // a column may be written in pieces
    TRunTally tally_;
};

// Converts records [from, end) on this thread, each line straight to the output (recordsRead told
// of each record when given). Stops at the end of the file, noting that the table is cut (its
// header announced `announced` records): NotInFile then, otherwise the last record's step.
// Raises what ends the run at a record; the processor's tally counts up to it.
TRecordStep ConvertRecordsHere(TRecordProcessor& processor, int64_t from, int64_t end, TOutputBuffer& output,
                               TProgress* recordsRead, TWarnings& warnings, int64_t announced);

}  // namespace qz
