// The conversion settings and the option rules that fill them from the command line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "output/Formats.h"
#include "output/OutputDescription.h"
#include "output/OutputOptions.h"
#include "output/parquet/Compression.h"

namespace qz {

// The one-character text of code 0: as delimiter or qualifier it means "none".
inline const std::string kNulMarker(1, '\0');

namespace msg {
// Unknown format "V".
std::string UnknownFormat(std::string_view value);
// The option "/h" does not apply to /format=jsonl.
std::string OptionNotForFormat(std::string_view option, std::string_view format);
// The value of /jobs= must be a whole number from 1 to N: "V". (option: "/jobs=", "/threads=")
std::string InvalidCount(std::string_view option, std::string_view value);
// The value of /names= must be lower or asis: "V".
std::string InvalidNames(std::string_view value);
// The value of /cistring= must be nocase or text: "V".
std::string InvalidCiString(std::string_view value);
// The option "/tables=a" applies only with /alltables.
std::string OptionNeedsAllTables(std::string_view option);
// The value of /compression= must be none, snappy or zstd: "V".
std::string InvalidCompression(std::string_view value);
// The value of /rowgroup= must be a whole number of MiB from 1 to N: "V".
std::string InvalidRowGroup(std::string_view value);
}  // namespace msg

// Whether a script declares the keys, indexes, relations, defaults, comments, identity and
// case-insensitive columns that the table's index file or the data dictionary describe: by
// default only with a data dictionary as the source; /keys for tables; /nokeys never.
enum class TKeysChoice { Default, Declared, RowsOnly };
// A Parquet file's row groups: /rowgroup=N MiB of values each, by default and at most. A row
// group is held whole until it is written: the conversion's memory grows by about twice its
// size (at most some 130 MiB).
inline constexpr int32_t kDefaultRowGroupMiB = 16;
inline constexpr int32_t kMostRowGroupMiB = 64;

struct TConversionSettings {
    bool HeaderLine = false;
    bool TypeLine = false;
    std::string Delimiter = "\t";
    std::string Qualifier = kNulMarker;
    std::string RecordSeparator = "\r\n";
    std::string FieldList;  // empty (all fields) or lower-cased names each followed by ';'
    std::string FieldListAsTyped;  // the value of /fields= as given, for messages
    std::string FilterText;
    bool Strict = false;   // /strict: every warning is an error
    bool Summary = false;  // /summary: the final counts on standard error, terminal or not
    TOutputOptions Output;  // the output options (output/OutputOptions.h)
    bool Info = false;      // /info: describe the table instead of converting it (app/TableInfo.h)
    TOutputFormat Format = TOutputFormat::Text;  // /format=NAME
    std::string FormatName;                      // its value as given
    std::string TextShapingOption;  // the first option given that shapes text output (/h, /delimiter=, ...)
    std::string ScriptOption;       // the first option given that shapes a script (/table=, /replace)
    std::string TableName;          // /table=NAME: the script's table (empty: the source's name)
    bool Replace = false;           // /replace: the script drops a table of that name first
    std::string Password;         // /password=TEXT: the password offered to the reader
    bool IgnorePassword = false;  // /ignorepassword: the table read as if it had none
    std::string Schema;           // /schema=NAME: PostgreSQL's schema of the scripts' tables
    bool LowerNames = false;      // /names=lower: the scripts' table and column names lower-cased
    bool InStream = false;        // the table's script is a part of a whole database's stream
    bool AllTables = false;       // /alltables: the source is a folder of tables (app/FolderRun.h)
    std::string TablesList;       // /tables=A;B: the tables of the folder converted (empty: all)
    std::string ExcludeList;      // /exclude=A;B: tables of the folder left out
    std::string FolderOption;     // the first option given that chooses tables of a folder
    int32_t Jobs = 0;             // /jobs=N: tables converted side by side (0: one per core)
    int32_t Threads = 0;          // /threads=N: workers of a table's records (0: one per core)
    TKeysChoice Keys = TKeysChoice::Default;  // /keys, /nokeys
    std::string KeysOption;       // the latest of them as given
    bool CiStringAsText = false;  // /cistring=text: CIString columns as plain text, even with keys
    // The table's keys as the run planned them (app/SchemaPlan.h), for its script; none: none.
    TScriptKeys TableKeys;
    // /format=parquet: the pages' compression (/compression=) and the row groups' size in MiB
    // (/rowgroup=), and the first of these options given.
    parquet::TCompression Compression = parquet::TCompression::Zstd;
    int32_t RowGroupMiB = kDefaultRowGroupMiB;
    std::string ParquetOption;
};

// Applies the first option rule that matches the argument and returns true; an argument that
// matches none is ignored (false). Option names are compared with a-z upper-cased; values keep
// their case. A character-code value that does not read as an integer throws EConvertError.
bool ApplyOption(const std::string& argument, TConversionSettings& settings);
// Applies the output option (output/OutputOptions.h) that the argument is, if any; `upper` is the
// argument with a-z upper-cased. Returns whether a rule matched. A /filterfile= records the
// path only. Throws the errors of the Parse functions.
bool ApplyOutputOption(const std::string& argument, const std::string& upper, TOutputOptions& options);

// Completes the settings once every option is read: an option that shapes text output given
// with another format, or one that shapes a script (a Parquet file) with a format that is none
// (not parquet), ends the run
// ("The option "/h" does not apply to /format=jsonl."); the
// filter of a /filterfile= that is the latest filter option is read from its file (the
// platform's open error when it cannot be);
// with /utf8 the filter and the field list, typed as UTF-8, are converted to the table's code
// page.
void CompleteSettings(TConversionSettings& settings);

// What the line writer is told of the output: the settings' format, line shape, output options
// and script shape.
TOutputDescription OutputDescriptionOf(const TConversionSettings& settings);

// The usage text, each line ended by CR LF.
void PrintUsage();

}  // namespace qz
