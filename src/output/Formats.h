// The output formats, one row each: the delimited text, JSON lines, the load scripts of
// PostgreSQL and SQLite, and Parquet files. The option parser finds a format here by its name, a folder run takes
// its targets' extension from it, and the line writer its line shape and value writer.
//
// A format is one file that defines its row (and, for a script, its dialect: output/SqlScript.h),
// its enumerator below, and its place in the table (output/Formats.cpp).
#pragma once

#include <string_view>

namespace qz {

class TLineWriter;
class Variant;
struct CodePage;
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

// The writer that writes the same text as a format's valueWriter for a column whose value the
// line writer reads from the record's bytes (TLineWriter::ColumnRecord), straight from those
// bytes, for a column (its field at its type's usual width) in a table of the given code page;
// for a memo column, the same from its decoded value by a shorter way; nullptr where the format
// has none and its valueWriter writes the value. Chosen once per column.
using TRecordValueWriterFor = TValueWriter (*)(const TScriptColumn& column, const CodePage* page);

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
    TRecordValueWriterFor recordValueWriterFor = nullptr;  // none: valueWriter writes every value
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
