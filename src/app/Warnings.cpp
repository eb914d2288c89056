/*
 * Builds the texts of the warnings and keeps them in TWarnings, which holds one slot per warning
 * kind. Note and NoteLines fill a slot, or throw at once when the run is strict. Lines and Report
 * read the slots back in the order of the kinds, so the order of noting does not matter. The
 * message builders share QuotedList and Count, which put names in quotes and choose between the
 * singular and plural wording.
 */
#include "app/Warnings.h"

#include "platform/Errors.h"
#include "platform/StandardIo.h"

namespace qz {

namespace {

// "a", "b" with each item in double quotes, so that blanks around it show.
std::string QuotedList(const std::vector<std::string>& items) {
    // Items are joined with ", " only between them, so an empty list gives empty text and one item
    // gives just "\"x\"".
    std::string text;
    for (const std::string& item : items) {
        if (!text.empty()) text += ", ";
        text += '"' + item + '"';
    }
    return text;
}

// The number and the word that fits it, e.g. Count(1, "memo value", "memo values") gives "1 memo
// value" and Count(0, …) gives "0 memo values".
std::string Count(int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

namespace msg {

std::string IgnoredArguments(const std::vector<std::string>& arguments) {
    return "no option takes " + QuotedList(arguments) + (arguments.size() == 1 ? "; it was" : "; they were") +
           " ignored.";
}

std::string UnknownFields(const std::vector<std::string>& names) {
    return "/fields= names no field of the table: " + QuotedList(names) + ".";
}

std::string UnknownTables(const std::string& option, const std::vector<std::string>& names) {
    return option + " names no table of the folder: " + QuotedList(names) + ".";
}

std::string DamagedHeader(const std::string& fault) { return "the file is no sound table: " + fault + "."; }

std::string MissingMemo(const std::string& memoName, bool blockSizeZero, int64_t values) {
    return "memo file \"" + memoName + (blockSizeZero ? "\" has a block size of 0" : "\" not found") + ": " +
           Count(values, "memo value", "memo values") + " written empty.";
}

// Example: CutMemos("t.fpt", 3) gives "3 memo values reach past the end of memo file \"t.fpt\" and
// were cut."
std::string CutMemos(const std::string& memoName, int64_t values) {
    return Count(values, "memo value reaches", "memo values reach") + " past the end of memo file \"" + memoName +
           "\" and " + (values == 1 ? "was" : "were") + " cut.";
}

std::string CutTable(int64_t inFile, int64_t announced) {
    return "the table ends after " + std::to_string(inFile) + " of the " + std::to_string(announced) +
           " records its header announces.";
}

std::string UnfitValues(int64_t values, int64_t record, const std::string& field) {
    return Count(values, "value its column cannot hold was", "values their column cannot hold were") +
           " written as null; the first in record " + std::to_string(record) + ", field " + field + ".";
}

std::string RenamedColumns(int32_t names, const std::string& firstName, const std::string& firstColumn) {
    return Count(names, "field name was", "field names were") +
           " changed to make the script's column names unique and fit for the database; the first, \"" +
           firstName + "\", is column \"" + firstColumn + "\".";
}

std::string RenamedKeys(int32_t names, const std::string& firstName, const std::string& firstKey) {
    return Count(names, "field name was", "field names were") + " changed to make the keys of a JSON line unique; " +
           "the first, \"" + firstName + "\", is key \"" + firstKey + "\".";
}

std::string IndexFileUnread(const std::string& indexFile, const std::string& reason) {
    return "the index file \"" + indexFile + "\" was not read, and the script declares no key of it: " + reason;
}

std::string UnlistedTables(const std::string& dictionary, const std::vector<std::string>& tables) {
    std::string text = "the data dictionary \"" + dictionary + "\" does not list " +
                       (tables.size() == 1 ? "the table " : "the tables ");
    // Each name is quoted and names after the first are preceded by ", ", the same joining as
    // QuotedList but built inline.
    for (size_t i = 0; i < tables.size(); ++i) text += (i == 0 ? "\"" : ", \"") + tables[i] + "\"";
    return text + " of its folder, which " + (tables.size() == 1 ? "was" : "were") + " not converted.";
}

std::string DictionaryInFolder(const std::string& dictionary) {
    return "the folder holds the data dictionary \"" + dictionary +
           "\": named as the source instead of the folder, it would carry its tables' keys and relations into "
           "the scripts.";
}

std::string RenamedParquetColumns(int32_t names, const std::string& firstName, const std::string& firstColumn) {
    return Count(names, "field name was", "field names were") +
           " changed to make the Parquet file's column names unique; the first, \"" + firstName + "\", is column \"" +
           firstColumn + "\".";
}

}  // namespace msg

void TWarnings::Note(TWarningKind kind, std::string text) {
    // In strict mode the text is thrown before anything is stored, so the first warning noted ends
    // the run and none is reported later.
    if (strict_) throw Exception(std::move(text));
    // Assigning a one-element list replaces every earlier text of this kind, so Report shows only
    // the latest one.
    texts_[static_cast<size_t>(kind)] = {std::move(text)};
}

void TWarnings::NoteLines(TWarningKind kind, std::vector<std::string> texts) {
    // An empty list returns before the strict check, so noting no lines never raises and leaves an
    // earlier text of the kind in place.
    if (texts.empty()) return;
    if (strict_) throw Exception(std::move(texts.front()));
    texts_[static_cast<size_t>(kind)] = std::move(texts);
}

void TWarnings::Report() const {
    for (const std::string& line : Lines()) WriteStandardError(line + "\n");
}

std::vector<std::string> TWarnings::Lines() const {
    std::vector<std::string> lines;
    // Slots are visited in enum order, and each stored text becomes its own line.
    for (const std::vector<std::string>& texts : texts_) {
        for (const std::string& text : texts) {
            // Empty texts are dropped here, so a kind noted with "" produces no line.
            if (!text.empty()) lines.push_back("Warning: " + text);
        }
    }
    return lines;
}

}  // namespace qz
