// A table's keys and the rules around its data, as the database scripts declare them: indexes,
// the primary key, foreign keys, column defaults, identity (AutoInc) and case-insensitive
// (CIString) columns, and the comments of tables and columns.
//
// Three steps. A builder reads what the source says (a data dictionary, or the tags of a free
// table's index file) into a neutral model, TTableKeys, and lists what it left out and why.
// NameKeys gives each index and constraint its database name, unique in the whole database.
// The renderers write the model as text fragments of one dialect; the script writer places
// them:
//
//   where in a table's script                 PostgreSQL                    SQLite
//   before BEGIN (after the client settings)  KeysPreamble: CREATE          KeysPreamble: PRAGMA
//                                             EXTENSION citext when used    foreign_keys=OFF
//   column type                               citext when TKeyField::ciString, else as usual
//   after a column's type                     ColumnClauses: identity or    ColumnClauses: PRIMARY
//                                             DEFAULT                       KEY, DEFAULT, COLLATE
//   before a column's name / the first column (COMMENT ON, after the rows)  ColumnComment, TableComment
//   after the last column, inside ( )         (ALTER TABLE, after the rows) TableConstraints
//   after the rows                            AfterRows                     AfterRows
//   after every table, before COMMIT          AfterAllTables                AfterAllTables
//
// Foreign keys are checked once the rows of every table are in, before COMMIT: PostgreSQL adds
// them then (ALTER TABLE, which checks the rows); SQLite declares them in CREATE TABLE but
// loads with its checks off, because with them on a row cannot go into a table whose parent
// table does not exist yet, and then counts the violations with foreign_key_check, failing the
// load when there is one. So the tables may come in any order.
//
// Every name goes through AppendQuotedName and every text into a single-quoted literal: no name,
// comment or default from a file can end its quotes or its comment line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "adt/AdtDictionary.h"
#include "adt/AdtIndex.h"
#include "adt/FieldTypes.h"
#include "output/Formats.h"
#include "platform/CodePages.h"

namespace qz {

// A field as its table file has it: the name as stored, and its type's row (FieldTypeOf).
struct TSourceField {
    std::string name;
    const FieldTypeRow* type = nullptr;
};

// One column of an index: a field of the table (0-based, the table file's order), or UPPER of it.
struct TKeySegment {
    size_t field = 0;
    bool upper = false;
    bool operator==(const TKeySegment&) const = default;
};

struct TKeyIndex {
    std::string name;     // the tag's name as the source gives it
    std::string sqlName;  // its name in the database (NameKeys)
    bool unique = false;
    bool descending = false;  // every segment in descending order
    bool primary = false;     // the table's primary key (then unique, and every segment plain)
    std::vector<TKeySegment> segments;

    // Every segment a plain column (no UPPER).
    bool Plain() const;
};

// What a default means, told apart by the column it stands in.
enum class TDefaultKind : uint8_t {
    Logical,         // value "1" (true) or "0" (false)
    Number,          // value the number as SQL writes it: [-]digits[.digits]
    Text,            // value the text itself (UTF-8, no NUL)
    CurrentDate,     // today (a Date column)
    CurrentTime,     // the time of day now (a Time column)
    CurrentStamp,    // the date and time now (a TimeStamp column)
    StartOfToday,    // today at midnight (a TimeStamp column whose default is today's date)
};

struct TFieldDefault {
    TDefaultKind kind = TDefaultKind::Text;
    std::string value;
    bool operator==(const TFieldDefault&) const = default;
};

struct TKeyField {
    std::string name;  // as the table file has it
    const FieldTypeRow* type = nullptr;
    std::optional<TFieldDefault> defaultValue;
    std::string comment;  // UTF-8; empty: none
    bool autoInc = false;   // an AutoInc field: an identity column
    bool ciString = false;  // a CIString field: compared without regard to letter case
};

// What a database does to the child rows when their parent row's key changes or goes.
enum class TForeignRule : uint8_t { Cascade, Restrict, SetNull, SetDefault };

struct TForeignKey {
    std::string name;     // the relation's name as the dictionary gives it
    std::string sqlName;  // the constraint's name in the database (NameKeys)
    std::vector<size_t> fields;        // the child table's (this table's) fields
    size_t parentTable = 0;            // index in TDatabaseKeys::tables
    std::vector<size_t> parentFields;  // the parent's fields, in the same order
    TForeignRule onUpdate = TForeignRule::Restrict;
    TForeignRule onDelete = TForeignRule::Restrict;
};

struct TTableKeys {
    std::string name;      // the table's name as the source gives it
    bool present = true;   // the table is in the script (a dictionary table whose file is missing is not)
    std::vector<TKeyField> fields;   // one per field of the table file, in its order
    std::vector<TKeyIndex> indexes;  // the primary key among them
    std::optional<size_t> primaryKey;  // index in indexes
    std::string comment;   // UTF-8; empty: none
    std::vector<TForeignKey> foreignKeys;  // this table the child

    // SQLite: the primary key is one AutoInc field, declared INTEGER PRIMARY KEY (the rowid).
    std::optional<size_t> SqliteRowidField() const;
    bool UsesCiString() const;
};

// Kinds of things a script cannot declare, one warning each.
enum class TLeftOutKind : uint8_t {
    KeyFunction,  // a key expression other than fields and UPPER(field)
    KeyField,     // a key naming a field the table lacks, or a memo or binary field
    Condition,    // a key with a FOR condition: it covers only some of the records
    SpecialKey,   // a full-text, custom or user-defined key, or one of unknown options
    PrimaryKey,   // a primary key that is not on plain columns: a unique index stands for it
    Default,      // a default that is an expression, or does not suit its column's type
    Relation,     // a relation whose tables, keys or fields cannot be resolved
    Identity,     // SQLite: an AutoInc field that is not the whole primary key (no numbering)
    Object,       // another object of the dictionary (a view, say) that the reader left out
};
inline constexpr size_t kLeftOutKinds = 9;

struct TLeftOut {
    TLeftOutKind kind = TLeftOutKind::KeyFunction;
    std::string table;   // empty when the object belongs to no table
    std::string object;  // the key's, field's, relation's or object's name
    std::string detail;  // what it is (the expression, the condition, the reason)
    bool operator==(const TLeftOut&) const = default;
};

// One message per kind present, in the kinds' order, naming every object of the kind.
std::vector<std::string> LeftOutMessages(const std::vector<TLeftOut>& leftOut);

struct TDatabaseKeys {
    std::vector<TTableKeys> tables;  // one per table of the dictionary, in its order
    std::vector<TLeftOut> leftOut;
};

// The default text of a field as it would stand in a column of that type; nullopt when it is
// an expression this translation does not know or does not suit the type. Translated: TRUE,
// FALSE, .T., .F. (logical); numbers (integer columns: whole numbers in the column's range);
// texts in '...' or "..." (character columns); NOW(), TODAY(), DATE(), CURDATE(), CURTIME(),
// CURRENT_DATE, CURRENT_TIME, CURRENT_TIMESTAMP (date, time and timestamp columns, each the
// part its column holds). Names of constants and functions in any letter case.
std::optional<TFieldDefault> TranslateDefault(std::string_view text, const FieldTypeRow& type);

// The keys of a free table from the tags of its index file (F<n> naming field n). A tag with a
// FOR condition, an expression other than fields and UPPER(field), or a field it cannot use is
// left out (into leftOut). A free table has no primary key and no relations.
TTableKeys KeysFromIndexFile(std::string_view table, const std::vector<TSourceField>& fields,
                             const AdtIndexFile& index, std::vector<TLeftOut>& leftOut);

// The keys of the dictionary's tables. tableFields[i] holds the fields of dictionary table i as
// its table file has them (nullopt: the table is not in the script); the dictionary's field
// names are matched to them with ASCII letter case ignored. Texts of the dictionary (comments,
// defaults) are read in the code page given (nullptr: the default one) unless they are UTF-8
// already. Keys, the primary key, relations (the child key's fields referring to the parent
// key's), defaults and comments; the reader's warnings about keys and objects it left out are
// carried into leftOut.
TDatabaseKeys KeysFromDictionary(const AdtDictionary& dictionary,
                                 const std::vector<std::optional<std::vector<TSourceField>>>& tableFields,
                                 const CodePage* page);

// SQLite: AutoInc fields that the database does not number (not the whole primary key).
void AddDialectLeftOut(const TTableKeys& keys, TOutputFormat format, std::vector<TLeftOut>& leftOut);

// The names of a database's tables, indexes and constraints, which share one namespace (a
// PostgreSQL schema's relations; an SQLite database's objects). Names compare as the database
// compares them; PostgreSQL keeps 63 bytes of a name.
class TSchemaNames {
public:
    explicit TSchemaNames(TOutputFormat format) : format_(format) {}
    // A table's name (fitted already): no index or constraint may take it.
    void Reserve(std::string_view name);
    // A name for an index or constraint of the table: the name preferred, or else
    // "table_preferred", or else that with "_2", "_3", ... (cut to fit before the suffix).
    // Control characters become '_'.
    std::string Claim(std::string_view preferred, std::string_view table);

private:
    std::string Key(std::string_view name) const;
    std::string Fit(std::string_view name, size_t room) const;
    bool Taken(std::string_view name) const;

    TOutputFormat format_;
    std::unordered_set<std::string> taken_;
};

// Names the table's indexes and foreign keys (sqlName). table: the table's name as the script
// has it (fitted). Reserve every table's name first. Index names are ASCII as read; a relation's
// name is read in the code page given unless it is UTF-8 already.
void NameKeys(TTableKeys& keys, std::string_view table, TSchemaNames& names, const CodePage* page);

// A table's names as the script writes them.
struct TTableNames {
    std::string qualified;             // PostgreSQL: "schema"."table" as the script writes it; SQLite: "table"
    std::string name;                  // the table's name (fitted), unquoted
    std::vector<std::string> columns;  // each field's column name (fitted), unquoted
};

// Before BEGIN: PostgreSQL the citext extension when a table uses it; SQLite foreign-key checks
// off for the load (they are made by AfterAllTables).
std::string KeysPreamble(TOutputFormat format, bool citext);

// After column `field`'s type: PostgreSQL " GENERATED BY DEFAULT AS IDENTITY" (AutoInc) or
// " DEFAULT ..."; SQLite " PRIMARY KEY" (SqliteRowidField), " DEFAULT ...", " COLLATE NOCASE".
std::string ColumnClauses(const TTableKeys& keys, size_t field, TOutputFormat format);

// SQLite: the field's comment as "-- " lines, each followed by "\n" and the indent, to stand
// between the column's separator with its indent and the column's name; empty for PostgreSQL,
// which takes comments with COMMENT ON (AfterRows).
std::string ColumnComment(const TTableKeys& keys, size_t field, TOutputFormat format, std::string_view indent);
// SQLite: the table's comment the same way, before the first column's name.
std::string TableComment(const TTableKeys& keys, TOutputFormat format, std::string_view indent);

// SQLite: ",\n<indent>PRIMARY KEY (...)" (unless SqliteRowidField) and one
// ",\n<indent>CONSTRAINT ... FOREIGN KEY (...) REFERENCES ..." per foreign key, after the last
// column; table names this table, tables[i] TDatabaseKeys::tables[i] (the parents). Empty for
// PostgreSQL.
std::string TableConstraints(const TTableKeys& keys, const TTableNames& table, const std::vector<TTableNames>& tables,
                             TOutputFormat format, std::string_view indent);

// After the table's rows. PostgreSQL: the primary key, unique constraints, unique and other
// indexes, COMMENT ON the table and its columns, each identity's next number set past the
// column's largest value. SQLite: the indexes.
std::string AfterRows(const TTableKeys& keys, const TTableNames& table, TOutputFormat format);

// After every table, before COMMIT. PostgreSQL: ALTER TABLE ... ADD CONSTRAINT ... FOREIGN KEY
// for each foreign key of every table in the script; SQLite: a statement that fails when a row
// breaks a foreign key. tables[i] names database.tables[i].
std::string AfterAllTables(const TDatabaseKeys& database, const std::vector<TTableNames>& tables,
                           TOutputFormat format);

// A text as a single-quoted SQL literal of the dialect: quotes doubled; PostgreSQL writes a
// text holding a backslash, CR or LF as E'...' with those escaped; SQLite joins a CR in as
// char(13), in parentheses.
void AppendSqlText(std::string& out, std::string_view utf8, TOutputFormat format);

}  // namespace qz
