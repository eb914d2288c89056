// The database scripts: /format=postgresql, a script that psql runs as it stands (BEGIN,
// CREATE TABLE, COPY ... FROM stdin with the rows in COPY's text form, COMMIT), and
// /format=sqlite, a script for the sqlite3 shell (BEGIN, CREATE TABLE, INSERT statements of
// many rows each, COMMIT). Here: the names, the column types, the text before the rows and
// after them, and each value's text; the rows themselves are lines of the line writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "adt/FieldTypes.h"
#include "output/Formats.h"
#include "output/LineOut.h"
#include "output/OutputDescription.h"
#include "output/PortableValue.h"
#include "output/ValueEncoders.h"
#include "platform/CodePages.h"

namespace qz {

// A column of a script's table.
struct TTableNames;

struct TScriptColumn {
    std::string name;  // UTF-8, unique among the table's columns as the database compares names
    const FieldTypeRow* type;
    // A Numeric field's length and decimals, the precision and scale of its column (0: none).
    int32_t precision = 0;
    int32_t scale = 0;
    int32_t field = -1;  // the field's index in the table (-1: not known)
};

// What sets a database's script apart: its rules for names, its limits, its column types, and
// the text around its rows. Each database's is defined beside its format's row
// (output/PostgresScript.cpp, output/SqliteScript.cpp).
struct TScriptDialect {
    std::string_view database;  // as the messages name it
    size_t mostColumns;         // the most columns a table can have
    size_t nameBytes;           // the bytes of a name that the database keeps (0: all)
    bool namesIgnoreCase;       // names equal in any letter case of A to Z name one table or column
    bool schemas;               // its tables are in a schema (public when none is given)
    bool keepsCarriageReturns;  // a name may hold a CR
    std::string_view settings;        // the client's settings that a table's script begins with
    std::string_view streamSettings;  // those of a whole database's stream, before its BEGIN
    std::string_view rowsEnd;         // after the last row, before the statement is closed
    // The type of a case-insensitive column (CIString) where it is a type of its own (empty:
    // the column's usual type, its collation saying so).
    std::string_view caseInsensitiveType;
    // The column type of a field type.
    std::string (*columnType)(const TScriptColumn& column);
    // The statement that the rows follow, written once after CREATE TABLE (none: the rows are
    // framed into statements of their own); table: the table's name as the script writes it.
    void (*appendRowsStatement)(std::string& script, std::string_view table, const std::vector<TScriptColumn>& columns);
};

// A field's name as a column name before it is made to fit: in UTF-8 from the table's code page
// (none: empty), lower-cased with lower (/names=lower).
std::string ScriptColumnName(std::string_view fieldName, const CodePage* page, bool lower);

// The names that MakeColumnNamesFit changed: how many, and the first one before and after.
struct TRenamedColumns {
    int32_t count = 0;
    std::string firstName;
    std::string firstColumn;
};

// Column names as the database can hold them: an empty name becomes "fieldN" (N its position,
// from 1); PostgreSQL keeps 63 bytes of a name; a name equal to an earlier one (SQLite: in
// any letter case of A to Z) gets "_2", "_3", ... The keys of JSON lines are made unique the
// same way, names compared exactly, of any length.
TRenamedColumns MakeColumnNamesFit(std::vector<TScriptColumn>& columns, TOutputFormat format);

// The same one column after the other: the names given so far, as the database compares them,
// and for each name given a suffix the number its next suffix is tried from (the names before
// it stay taken), so that each name takes about the same time however many there are.
class TColumnNames {
public:
    explicit TColumnNames(TOutputFormat format);
    // Makes the name of the column at `index` (from 0) fit, as MakeColumnNamesFit does; a change
    // is counted in renamed.
    void Fit(std::string& name, size_t index, TRenamedColumns& renamed);

private:
    std::string Compared(std::string_view name) const;

    size_t bytes_;     // of a name the database keeps (0: all)
    bool ignoreCase_;  // names compared in any letter case of A to Z
    std::unordered_set<std::string> taken_;
    std::unordered_map<std::string, int> nextSuffix_;
};

// The name of a script's table as the database holds it: in UTF-8 (a name that is not
// well-formed UTF-8 already, a file name copied from Windows say, is read in the table's code
// page; none given: the default one), of which PostgreSQL keeps 63 bytes.
std::string FitTableName(std::string_view name, const CodePage* page, TOutputFormat format);
// Whether two fitted names name the same table or column (SQLite: in any letter case of A to Z).
bool SameName(std::string_view a, std::string_view b, TOutputFormat format);

namespace msg {
// An SQLite table needs a column.
extern const char* const kNoColumnForSqlite;
// The table has N columns, more than DATABASE takes (LIMIT).
std::string TooManyColumns(size_t columns, TOutputFormat format);
// The name "NAME" holds a carriage return, which the sqlite3 shell does not keep.
std::string NameHoldsCarriageReturn(std::string_view name);
}  // namespace msg

// Ends the table's run before its script starts when the database cannot take the table as it
// is: more columns than it allows, or (SQLite) a table or column name holding a CR.
void CheckScriptLimits(std::string_view table, const std::vector<TScriptColumn>& columns, TOutputFormat format);

// The column type of a field type in the format's database.
std::string ColumnTypeName(const TScriptColumn& column, TOutputFormat format);

// An identifier in double quotes (quotes inside doubled): every name is quoted, so that
// reserved words, blanks and letter case stand as written.
void AppendQuotedName(std::string& out, std::string_view utf8);
// How a table's script is shaped around its rows.
struct TScriptShape {
    // PostgreSQL's schema of the table, fitted as a table name is (empty: public).
    std::string schema;
    // /replace: the table of that name is dropped first.
    bool replace = false;
    // The table's part of a whole database's stream: a savepoint inside the stream's one
    // transaction (StreamBeginning, StreamEnding) instead of a transaction of its own.
    bool inStream = false;
};

// The script's table: in PostgreSQL in the shape's schema, public by default, so that no name
// ("pg_class", say) can mean a table of the system's catalog, which PostgreSQL looks in first.
void AppendTableName(std::string& out, std::string_view table, TOutputFormat format, const TScriptShape& shape);

// The table's names as its script writes them: the table's name fitted and qualified, and the
// column of each field of the table (empty for a field not exported).
TTableNames ScriptTableNames(std::string_view table, const std::vector<TScriptColumn>& columns, size_t fields,
                             TOutputFormat format, const TScriptShape& shape);

// The script before the first row: the client's settings, BEGIN (in a stream: a savepoint),
// with a schema CREATE SCHEMA IF NOT EXISTS, with replace DROP TABLE IF EXISTS, CREATE TABLE
// and, for PostgreSQL, the COPY statement.
// With keys, the columns' clauses, the table's constraints and (SQLite) comments in CREATE TABLE,
// and before it (PostgreSQL) the citext extension that case-insensitive columns need.
std::string ScriptBeginning(TOutputFormat format, std::string_view table, const std::vector<TScriptColumn>& columns,
                            const TScriptShape& shape, const TScriptKeys& keys = {});

// A whole database's stream of scripts, one transaction: its beginning, before the first
// table's part, and its ending, COMMIT, after the last one, written only when the stream has
// carried every part that went into it whole. A table that fails inside the run rolls back to
// its savepoint; an error the database raises stops the load with nothing committed.
std::string StreamBeginning(TOutputFormat format);
std::string StreamEnding();

// SQLite's INSERT statement that the rows of a statement follow, ending in "VALUES\n".
std::string InsertStatement(std::string_view table, const std::vector<TScriptColumn>& columns);

// The script after the last row: COMMIT when complete, otherwise ROLLBACK, so that a table
// whose conversion ended with an error leaves nothing of itself in the database (in a stream:
// the savepoint released, or rolled back to first).
// statementOpen: an INSERT statement has rows and no ';' yet.
// afterRows: what the keys declare after the rows (keys, indexes, comments), written when complete.
std::string ScriptEnding(TOutputFormat format, bool complete, bool statementOpen, bool inStream = false,
                         std::string_view afterRows = {});

// A value in COPY's text form: Null as \N, Booleans t and f, texts with '\\', TAB, LF and CR
// escaped, bytes as \\x and hexadecimal; a Currency amount (a double) with more decimals than
// its column's scale rounded to that scale, half away from zero, as the column rounds it. False,
// with nothing written, when the column cannot hold the value (a text with a NUL byte, a number
// beyond the column's precision, a time with a date).
// Out: std::string or TLineOut (output/LineOut.h).
template <class Out>
bool AppendCopyValue(Out& out, const TPortableValue& value, const TScriptColumn& column);

// The shortest text that reads back as the same double, in either script.
template <class Out>
void AppendShortestDouble(Out& out, double x) {
    char text[kExactDoubleRoom];
    out.append(text, static_cast<size_t>(WriteExactDouble(text, x) - text));
}

// A value as an SQLite literal: NULL, 1 and 0, numbers as they are, texts in single quotes
// (a CR joined in as char(13)), bytes as X'...'. A text with a NUL byte is written as
// CAST(X'...' AS TEXT), which keeps it.
// False, with nothing written, for a value that SQLite cannot hold (a NaN).
template <class Out>
bool AppendSqliteValue(Out& out, const TPortableValue& value);

}  // namespace qz
