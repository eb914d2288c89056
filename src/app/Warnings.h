// What a run noticed but did not stop for: data written empty or cut, arguments and field names
// that meant nothing, a file that is no sound table. Each kind is said once, on standard error,
// at the end of the run ("Warning: " and its text); with /strict the first one found ends the
// run as an error with the same text instead.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qz {

enum class TWarningKind {
    IgnoredArguments,  // arguments after the target that no option takes
    UnknownFields,     // names in /fields= that are no field of the table
    DamagedHeader,     // a header that cannot describe a table
    MissingMemo,       // memo values read empty: no memo file, or one of block size 0
    CutMemos,          // memo values that reach past the end of the memo file
    CutTable,          // the table ends before the records its header announces
    UnfitValues,       // values their column cannot hold in the format, written as null
    RenamedColumns,    // field names that a database script or JSON lines had to change
    UnknownTables,     // names in /tables= or /exclude= that match no table of the folder
    IndexFile,         // an index file beside a table that could not be read: no keys from it
    KeysLeftOut,       // keys, defaults, relations and objects a script cannot declare, a line per kind
    UnlistedTables,    // tables of the dictionary's folder that the dictionary does not list
    DictionaryInFolder,  // /alltables on a folder that holds a data dictionary
    Count              // (the number of kinds)
};

namespace msg {
// Their texts, without "Warning: ".
std::string IgnoredArguments(const std::vector<std::string>& arguments);
std::string UnknownFields(const std::vector<std::string>& names);
std::string UnknownTables(const std::string& option, const std::vector<std::string>& names);
std::string DamagedHeader(const std::string& fault);
std::string MissingMemo(const std::string& memoName, bool blockSizeZero, int64_t values);
std::string CutMemos(const std::string& memoName, int64_t values);
std::string CutTable(int64_t inFile, int64_t announced);
std::string UnfitValues(int64_t values, int64_t record, const std::string& field);
std::string RenamedColumns(int32_t names, const std::string& firstName, const std::string& firstColumn);
std::string IndexFileUnread(const std::string& indexFile, const std::string& reason);
std::string UnlistedTables(const std::string& dictionary, const std::vector<std::string>& tables);
std::string DictionaryInFolder(const std::string& dictionary);
// The same kind for the keys of JSON lines.
std::string RenamedKeys(int32_t names, const std::string& firstName, const std::string& firstKey);
// The same kind for the columns of a Parquet file.
std::string RenamedParquetColumns(int32_t names, const std::string& firstName, const std::string& firstColumn);
}  // namespace msg

class TWarnings {
public:
    explicit TWarnings(bool strict = false) : strict_(strict) {}

    // Notes a warning of the kind; a later text of the same kind replaces an earlier one (the
    // counts have grown). With /strict it raises the text as an Exception.
    void Note(TWarningKind kind, std::string text);
    // Notes a warning that /strict does not raise: it tells of a better way to name the source,
    // nothing of the data.
    void Suggest(TWarningKind kind, std::string text) { texts_[static_cast<size_t>(kind)] = {std::move(text)}; }
    // Notes the kind's texts, one line each (none: nothing); with /strict it raises the first.
    void NoteLines(TWarningKind kind, std::vector<std::string> texts);
    bool Strict() const { return strict_; }

    // Writes one line per kind noted, in the order of the kinds, to standard error.
    void Report() const;
    // Those lines ("Warning: TEXT"), without their line ends.
    std::vector<std::string> Lines() const;

private:
    bool strict_;
    std::array<std::vector<std::string>, static_cast<size_t>(TWarningKind::Count)> texts_{};
};

}  // namespace qz
