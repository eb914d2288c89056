// The conversion of one table into a text file, and the binding of the filter expression to
// the current record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/Options.h"
#include "app/Warnings.h"
#include "cells/QzCells.h"
#include "expr/QziPars.h"
#include "platform/Variant.h"

namespace qz {

class TADT;
class TCustomSpreadSheetFile;

namespace msg {
inline constexpr const char* kSourceNotFound = "Advantage file not found.";
}  // namespace msg

// The records of a run by what became of them (so far, when the run ended with an error).
struct TRunCounts {
    int64_t Written = 0;
    int64_t Filtered = 0;  // skipped by the filter
    int64_t Deleted = 0;   // read but not delivered
};

// The glue between the table reader, the text writer and the filter: it carries the reader and
// the current record's cells while ConvertTable runs (both owned by ConvertTable), and what the
// run found: its warnings and counts.
class TA {
public:
    TA();
    ~TA();
    TA(const TA&) = delete;
    TA& operator=(const TA&) = delete;

    TADT* Reader = nullptr;
    TSpreadSheetRow* RowBuffer = nullptr;
    std::string FilterText;
    TWarnings Warnings;
    TRunCounts Counts;

    // The reader's cell report: stores a copy of the value in the row buffer's cell `column`.
    void HandleCellValue(TCustomSpreadSheetFile& sender, int32_t sheetNo, int64_t row, int32_t column,
                         int32_t formatIndex, const Variant& value, TAlignment alignment, TQziCellType cellType);
    // The value of field `index` in the current record: Null when there is no cell, a Boolean
    // as the text "1" or "0", otherwise a copy of the cell's value.
    Variant GetFieldValue(int32_t index) const;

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
    // Forgets the compiled filter and its names bound to fields: a new table starts afresh.
    void ResetFilter() { filter_.reset(); }

private:
    // A new compiled filter of text, its names bound through HandleEvaluate.
    void CompileFilter(const std::string& text);
    int32_t FieldIndexOf(const std::string& upperName) const;
    std::unique_ptr<TQziParser> filter_;
};

// Removes Opening and Closing from the ends of text when it starts with one and ends with the
// other; returns whether it did. A one-character text equal to both becomes empty.
bool StripEnclosing(char opening, char closing, std::string& text);
// Cuts the first item of a separated list: the characters before the first separator (all of
// the list when there is none), without trailing characters of codes 0 to 32; the item and its
// separator are removed from the list.
void NextListItem(char separator, std::string& list, std::string& item);

// Converts the table Source into the text file Target with the settings. A missing source
// prints "Advantage file not found." and returns normally; other failures raise.
void ConvertTable(TA& glue, const std::string& source, const std::string& target,
                  const TConversionSettings& settings);

}  // namespace qz
