/*
 * Builds the text of the PostgreSQL and SQLite load scripts around their rows, and fits names to
 * what each format's database keeps. The differences between databases come from the
 * TScriptDialect that FormatRow gives for a format; JSON lines has none and shares only the name
 * rules. The caller fits the names first (FitTableName, MakeColumnNamesFit), then checks the
 * limits and writes ScriptBeginning, the rows and ScriptEnding. In a stream, StreamBeginning and
 * StreamEnding enclose the parts, and each table's part opens and releases the same savepoint
 * name.
 */
#include "output/SqlScript.h"

#include <algorithm>
#include <cmath>

#include "output/LineOut.h"
#include "output/SchemaKeys.h"
#include "output/ValueEncoders.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include "platform/ValueText.h"

namespace qz {

namespace {

// What a database keeps of a name of UTF-8: its first `bytes` bytes (0: all of it), not cutting
// a character.
std::string_view KeptOfName(std::string_view text, size_t bytes) { return bytes == 0 ? text : Utf8Prefix(text, bytes); }

// This dereferences the dialect without a check, so it is for script formats only. NameRulesOf is
// the one that allows a format without a dialect.
const TScriptDialect& DialectOf(TOutputFormat format) { return *FormatRow(format).dialect; }

// The bytes of a name the format keeps (0: all), and whether it compares names in any letter case.
struct TNameRules {
    size_t bytes = 0;
    bool ignoreCase = false;
};
TNameRules NameRulesOf(TOutputFormat format) {
    const TScriptDialect* dialect = FormatRow(format).dialect;
    if (dialect == nullptr) return {};  // JSON lines' keys: any length, compared exactly
    return {dialect->nameBytes, dialect->namesIgnoreCase};
}

}  // namespace

// With no code page the result is empty. Lower-casing touches ASCII letters only.
std::string ScriptColumnName(std::string_view fieldName, const CodePage* page, bool lower) {
    std::string utf8;
    if (page != nullptr) AppendCodePageAsUtf8(utf8, fieldName, *page);
    return lower ? AsciiLowerCase(utf8) : utf8;
}

bool SameName(std::string_view a, std::string_view b, TOutputFormat format) {
    return NameRulesOf(format).ignoreCase ? AsciiLowerCase(a) == AsciiLowerCase(b) : a == b;
}

// The name is cut by resizing, which works because KeptOfName returns a prefix of utf8 and never
// splits a character.
std::string FitTableName(std::string_view name, const CodePage* page, TOutputFormat format) {
    std::string utf8;
    if (IsWellFormedUtf8(name)) {
        utf8.assign(name);
    } else {
        AppendCodePageAsUtf8(utf8, name, page != nullptr ? *page : *FindCodePage(kDefaultCodePage));
    }
    utf8.resize(KeptOfName(utf8, NameRulesOf(format).bytes).size());
    return utf8;
}

namespace msg {
const char* const kNoColumnForSqlite = "No field is exported, and an SQLite table needs a column.";

std::string TooManyColumns(size_t columns, TOutputFormat format) {
    const TScriptDialect& dialect = DialectOf(format);
    return "The table has " + std::to_string(columns) + " columns, more than " + std::string(dialect.database) +
           " takes (" + std::to_string(dialect.mostColumns) + ").";
}

std::string NameHoldsCarriageReturn(std::string_view name) {
    return "The name \"" + std::string(name) + "\" holds a carriage return, which the sqlite3 shell does not keep.";
}
}  // namespace msg

// The column count is checked first. When the dialect keeps CRs, the name checks are skipped.
// Otherwise the table's name, then each column's, throws on the first CR found.
void CheckScriptLimits(std::string_view table, const std::vector<TScriptColumn>& columns, TOutputFormat format) {
    const TScriptDialect& dialect = DialectOf(format);
    if (columns.size() > dialect.mostColumns) throw Exception(msg::TooManyColumns(columns.size(), format));
    if (dialect.keepsCarriageReturns) return;
    if (table.find('\r') != std::string_view::npos) throw Exception(msg::NameHoldsCarriageReturn(table));
    for (const TScriptColumn& c : columns) {
        if (c.name.find('\r') != std::string::npos) throw Exception(msg::NameHoldsCarriageReturn(c.name));
    }
}

TColumnNames::TColumnNames(TOutputFormat format)
    : bytes_(NameRulesOf(format).bytes), ignoreCase_(NameRulesOf(format).ignoreCase) {}

std::string TColumnNames::Compared(std::string_view name) const {
    return ignoreCase_ ? AsciiLowerCase(name) : std::string(name);
}

// An empty name at index 2 becomes "field3". A name that is already taken gets "_2", then "_3",
// and so on. The base is shortened so that the suffix still fits: a 63-byte name taken twice
// becomes its first 61 bytes plus "_2". taken_ holds names in their compared (lowered) form.
// nextSuffix_ is keyed by the base as written.
void TColumnNames::Fit(std::string& name, size_t index, TRenamedColumns& renamed) {
    const std::string original = name;
    std::string base = original.empty() ? "field" + std::to_string(index + 1) : original;
    base = std::string(KeptOfName(base, bytes_));
    std::string fitted = base;
    if (taken_.count(Compared(fitted)) != 0) {
        // "_2", "_3", ... from the first number not found taken before.
        int& next = nextSuffix_.try_emplace(base, 2).first->second;
        for (;; ++next) {
            std::string suffix(1, '_');
            suffix.append(std::to_string(next));
            fitted.assign(KeptOfName(base, bytes_ != 0 ? bytes_ - suffix.size() : 0));
            fitted.append(suffix);
            if (taken_.count(Compared(fitted)) == 0) break;
        }
        // The next name that collides on this base starts after the suffix just used, not again at
        // 2.
        ++next;
    }
    taken_.insert(Compared(fitted));
    // A name that was only shortened also counts as renamed, since the comparison is with the name
    // as given. Only the first change is recorded.
    if (fitted != original && renamed.count++ == 0) {
        renamed.firstName = original;
        renamed.firstColumn = fitted;
    }
    name = std::move(fitted);
}

// Columns are fitted in order, so an earlier column keeps its name and later equal names take the
// suffixes.
TRenamedColumns MakeColumnNamesFit(std::vector<TScriptColumn>& columns, TOutputFormat format) {
    TRenamedColumns renamed;
    TColumnNames names(format);
    for (size_t i = 0; i < columns.size(); ++i) names.Fit(columns[i].name, i, renamed);
    return renamed;
}

std::string ColumnTypeName(const TScriptColumn& column, TOutputFormat format) {
    return DialectOf(format).columnType(column);
}

// For example, my"col becomes "my""col".
void AppendQuotedName(std::string& out, std::string_view utf8) {
    out.push_back('"');
    for (char c : utf8) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

void AppendTableName(std::string& out, std::string_view table, TOutputFormat format, const TScriptShape& shape) {
    if (DialectOf(format).schemas) {
        // An empty schema gives "public", so that a name is never looked up in the system catalog
        // first.
        AppendQuotedName(out, shape.schema.empty() ? std::string_view("public") : std::string_view(shape.schema));
        out.push_back('.');
    }
    AppendQuotedName(out, table);
}

namespace {
// The savepoint of a table's part of a stream; each part releases it before the next begins.
constexpr const char* kTableSavepoint = "quillex_table";
}  // namespace

std::string StreamBeginning(TOutputFormat format) {
    std::string s(DialectOf(format).streamSettings);
    return s.append("BEGIN;\n");
}

std::string StreamEnding() { return "COMMIT;\n"; }

// The columns are indexed by field. A field not exported, and a column with field -1 or beyond
// fields, leaves its slot empty.
TTableNames ScriptTableNames(std::string_view table, const std::vector<TScriptColumn>& columns, size_t fields,
                             TOutputFormat format, const TScriptShape& shape) {
    TTableNames names;
    AppendTableName(names.qualified, table, format, shape);
    names.name.assign(table);
    names.columns.resize(fields);
    for (const TScriptColumn& c : columns) {
        if (c.field >= 0 && static_cast<size_t>(c.field) < fields) names.columns[static_cast<size_t>(c.field)] = c.name;
    }
    return names;
}

std::string ScriptBeginning(TOutputFormat format, std::string_view table, const std::vector<TScriptColumn>& columns,
                            const TScriptShape& shape, const TScriptKeys& keys) {
    const TScriptDialect& dialect = DialectOf(format);
    std::string s(dialect.settings);
    if (shape.inStream) {
        s.append("SAVEPOINT ").append(kTableSavepoint).append(";\n");
    } else {
        s.append("BEGIN;\n");
    }
    const TTableKeys* tableKeys = keys.table;
    // This is true only where the dialect has a type of its own for case-insensitive columns and
    // the table has such a column.
    const bool ciType = tableKeys != nullptr && !dialect.caseInsensitiveType.empty() && tableKeys->UsesCiString();
    if (ciType) s.append(KeysPreamble(format, true));  // the type of the case-insensitive columns
    if (dialect.schemas && !shape.schema.empty()) {
        s.append("CREATE SCHEMA IF NOT EXISTS ");
        AppendQuotedName(s, shape.schema);
        s.append(";\n");
    }
    if (shape.replace) {
        s.append("DROP TABLE IF EXISTS ");
        AppendTableName(s, table, format, shape);
        s.append(";\n");
    }
    s.append("CREATE TABLE ");
    AppendTableName(s, table, format, shape);
    s.append(" (");
    constexpr std::string_view kIndent = "    ";
    for (size_t i = 0; i < columns.size(); ++i) {
        s.append(i == 0 ? "\n" : ",\n").append(kIndent);
        const TScriptColumn& c = columns[i];
        // A column gets key clauses only when its field lies within the keys' fields. The table
        // comment goes before the first column, and only if that column is keyed.
        const bool keyed = tableKeys != nullptr && c.field >= 0 && static_cast<size_t>(c.field) < tableKeys->fields.size();
        const auto field = static_cast<size_t>(c.field);
        if (keyed && i == 0) s.append(TableComment(*tableKeys, format, kIndent));
        if (keyed) s.append(ColumnComment(*tableKeys, field, format, kIndent));
        AppendQuotedName(s, c.name);
        s.push_back(' ');
        if (keyed && ciType && tableKeys->fields[field].ciString) {
            s.append(dialect.caseInsensitiveType);
        } else {
            s.append(ColumnTypeName(c, format));
        }
        if (keyed) s.append(ColumnClauses(*tableKeys, field, format));
    }
    if (tableKeys != nullptr) {
        const TTableNames names = ScriptTableNames(table, columns, tableKeys->fields.size(), format, shape);
        // With no table list, every foreign key's parent index is out of range, so
        // TableConstraints skips them all.
        static const std::vector<TTableNames> kNoTables;
        s.append(TableConstraints(*tableKeys, names, keys.tables != nullptr ? *keys.tables : kNoTables, format, kIndent));
    }
    // The opening "(" was followed by "\n" before the first column, so only a table with no
    // columns closes without a line break.
    s.append(columns.empty() ? ");\n" : "\n);\n");
    // A null appendRowsStatement means the rows frame their own statements, as SQLite's INSERTs do
    // (InsertStatement).
    if (dialect.appendRowsStatement != nullptr) {
        std::string qualified;
        AppendTableName(qualified, table, format, shape);
        dialect.appendRowsStatement(s, qualified, columns);
    }
    return s;
}

// The name is not qualified, since SQLite's tables have no schema here.
std::string InsertStatement(std::string_view table, const std::vector<TScriptColumn>& columns) {
    std::string s = "INSERT INTO ";
    AppendQuotedName(s, table);
    s.append(" (");
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i != 0) s.push_back(',');
        AppendQuotedName(s, columns[i].name);
    }
    s.append(") VALUES\n");
    return s;
}

// The order is the dialect's end of rows, then the open statement closed, then the keys' text only
// when complete, then the end of the transaction. In a stream the savepoint is released either
// way, so the next table's SAVEPOINT starts fresh. When a part is incomplete, it is first rolled
// back to the savepoint, which discards that part.
std::string ScriptEnding(TOutputFormat format, bool complete, bool statementOpen, bool inStream,
                         std::string_view afterRows) {
    std::string s;
    s.append(DialectOf(format).rowsEnd);
    if (statementOpen) s.append(";\n");
    if (complete) s.append(afterRows);
    if (!inStream) {
        s.append(complete ? "COMMIT;\n" : "ROLLBACK;\n");
    } else {
        if (!complete) s.append("ROLLBACK TO SAVEPOINT ").append(kTableSavepoint).append(";\n");
        s.append("RELEASE SAVEPOINT ").append(kTableSavepoint).append(";\n");
    }
    return s;
}

}  // namespace qz
