// The glue object: it joins the table reader, the line writer and the filter while a table is
// converted, and carries what the run found (its warnings and counts).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/Warnings.h"
#include "cells/QzCells.h"
#include "expr/QziPars.h"
#include "platform/Variant.h"

namespace qz {

class TADT;
class TCustomSpreadSheetFile;
class TRecordNames;

// The records of a run by what became of them (so far, when the run ended with an error).
struct TRunCounts {
    int64_t Written = 0;
    int64_t Filtered = 0;  // skipped by the filter
    int64_t Deleted = 0;   // read but not delivered
};

// The glue between the table reader, the text writer and the filter: it carries the reader and
// the current record's cells while ConvertTable runs (both owned by ConvertTable), and what the
// run found: its warnings and counts.
class TRunGlue {
public:
    TRunGlue();
    ~TRunGlue();
    TRunGlue(const TRunGlue&) = delete;
    TRunGlue& operator=(const TRunGlue&) = delete;

    TADT* Reader = nullptr;
    TSpreadSheetRow* RowBuffer = nullptr;
    std::string FilterText;
    TWarnings Warnings;
    TRunCounts Counts;
    // A line for standard error that helps where a run got stuck (a table of a data dictionary
    // refused for its password), or empty.
    std::string Hint;
    // Evaluate the filter by walking its tree for every record, its names given by
    // HandleEvaluate, instead of through its fast tree (the reference the fast tree is tested
    // against). Read when the filter is compiled.
    bool FilterGeneralPath = false;

    // The reader's cell report: stores a copy of the value in the row buffer's cell `column`.
    void HandleCellValue(TCustomSpreadSheetFile& sender, int32_t sheetNo, int64_t row, int32_t column,
                         int32_t formatIndex, const Variant& value, TAlignment alignment, TQziCellType cellType);
    // The value of field `index` in the current record: Null when there is no cell, a Boolean
    // as the text "1" or "0", otherwise a copy of the cell's value.
    Variant GetFieldValue(int32_t index) const;

    // The filter's binding to the current record (app/FilterBinding.cpp).
    // Whether the filter holds for the current record (its value converted to a Boolean).
    bool FilterHolds(const std::string& text);
    // Whether FilterText holds for the current record: parsed at the first call after
    // ResetFilter, then only evaluated, whatever the text's length.
    bool FilterHoldsForRecord();
    // The value of the filter for the current record. The expression is parsed at the first
    // call and its tree reused for the following records.
    Variant EvaluateFilter(const std::string& text);
    // Gives the names of the filter their values: a field's name its value in the current
    // record, a double-quoted text itself, SUBSTITUTE(value, list1, list2) the item of list2
    // at the position of value in list1.
    void HandleEvaluate(TQziParser& sender, std::string_view eval, const TArgumentSlots& args, int argCount,
                        bool isChild, Variant& value, bool& done);
    // Whether the filter may be evaluated for records on several threads at once: not when it
    // calls RANDOM, which draws its sequence in record order, nor when it does not compile (the
    // one-thread loop then raises the error where it always has, at the first record filtered).
    bool FilterRunsOnAnyThread();
    // Forgets the compiled filter and its names bound to fields: a new table starts afresh.
    void ResetFilter() { filter_.reset(); }
    // The compiled filter, or nullptr (for tests).
    const TQziParser* CompiledFilter() const { return filter_.get(); }

private:
    friend class TRecordNames;

    // A new compiled filter of text, its names bound through HandleEvaluate (and, unless
    // FilterGeneralPath, once more for its fast tree).
    void CompileFilter(const std::string& text);
    int32_t FieldIndexOf(const std::string& upperName) const;
    // What HandleEvaluate binds a name to at its first evaluation, value being the name's text
    // after the handler's own stripping: a field index, or one of the bindings of
    // FilterBinding.cpp.
    int32_t NameBindingOf(const Variant& value, bool plainText, bool stripped) const;
    std::unique_ptr<TRecordNames> recordNames_;  // declared before filter_: outlives its tree
    std::unique_ptr<TQziParser> filter_;
};

// value := the glue's GetFieldValue(index), assigned in place so that value keeps its text
// buffer (the filter's value slots are reused for every record).
void AssignFieldValue(const TRunGlue& glue, int32_t index, Variant& value);

}  // namespace qz
