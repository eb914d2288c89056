// The output formats, one row each: the delimited text, JSON lines, the load scripts of
// PostgreSQL and SQLite, and Parquet files. The option parser finds a format here by its name, a folder run takes
// its targets' extension from it, and the line writer its line shape and value writer.
//
// A format is one file that defines its row (and, for a script, its dialect: output/SqlScript.h),
// its enumerator below, and its place in the table (output/Formats.cpp).
#pragma once

#include <cstdint>
#include <string_view>

namespace qz {

class ByteReader;
class TLineWriter;
class Variant;
struct TColumnPlan;
struct TScriptColumn;
struct TScriptDialect;

enum class TOutputFormat { Text, JsonLines, PostgreSql, Sqlite, Parquet };

// What became of a value.
enum class TWritten {
    Text,      // its text was appended: qualify it like any text
    NullText,  // it has no value: the Null text was appended, which is never qualified
    NoText,    // it has no text (a date outside the calendar, a number that is none); nothing appended
    Qualified, // its text was appended with the qualifiers it needs (a value written in pieces)
};

// Writes the text of a column's value onto the writer's line; says what it wrote.
using TValueWriter = TWritten (*)(TLineWriter& writer, const TColumnPlan& column, const Variant& value);
// Writes a column's value straight from the record's bytes (the field lies at the column's place,
// wholly inside the record): true when written, false (nothing written) for a value it leaves to
// the value writer.
using TValueFromRecord = bool (*)(TLineWriter& writer, const TColumnPlan& column, const ByteReader& record);
// Such a routine for a column of the script's description whose field, of the given length, lies
// wholly inside the record; none when the format has none for it.
using TValueFromRecordFor = TValueFromRecord (*)(const TScriptColumn& column, uint32_t length);

struct TFormatRow {
    TOutputFormat format;
    std::string_view name;       // the value of /format=, compared with a-z upper-cased
    std::string_view extension;  // of each table's target in a folder run
    // The line's shape when the format fixes it (the delimited text takes it from the options):
    // the text between two values, after the last one, and before the first one.
    bool fixedShape;
    std::string_view delimiter;
    std::string_view separator;
    std::string_view linePrefix;
    bool keyed;        // each value follows its column's name as a key (JSON lines)
    bool framesRows;   // the rows are framed into statements of many rows (SQLite's INSERT)
    TValueWriter valueWriter;        // none: the delimited text's writers, chosen by the options
    const TScriptDialect* dialect;   // the database's, for a load script; none otherwise
    // The format's own routines that write values straight from the record's bytes, where it has
    // some; the value writer writes every other value.
    TValueFromRecordFor valueFromRecordFor = nullptr;
};

// The formats' rows, defined in their own files.
extern const TFormatRow kTextFormat;       // output/FieldText.cpp
extern const TFormatRow kJsonLinesFormat;  // output/JsonLines.cpp
extern const TFormatRow kPostgresFormat;   // output/PostgresScript.cpp
extern const TFormatRow kSqliteFormat;     // output/SqliteScript.cpp
extern const TFormatRow kParquetFormat;    // output/ParquetFormat.cpp

const TFormatRow& FormatRow(TOutputFormat format);
// The format of that name, with a-z case ignored; none when there is no such format.
const TFormatRow* FindFormat(std::string_view name);

// Whether the format is one of the database scripts.
inline bool IsScriptFormat(TOutputFormat format) { return FormatRow(format).dialect != nullptr; }

}  // namespace qz
