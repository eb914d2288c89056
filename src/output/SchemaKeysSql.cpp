// The keys' fragments of the database scripts, PostgreSQL's and SQLite's (app/SchemaKeys.h).
#include "output/SchemaKeys.h"
#include "output/SqlScript.h"

namespace qz {

// For PostgreSQL, every quote is doubled, and only a text holding a backslash, CR or LF takes the
// E'...' form with those escaped. For example, a'b becomes 'a''b' and x LF y becomes E'x\ny'. For
// SQLite, each CR ends the literal, is joined in as char(13), and the literal then reopens. For
// example, a CR b becomes ('a'||char(13)||'b').
void AppendSqlText(std::string& out, std::string_view utf8, TOutputFormat format) {
    if (format == TOutputFormat::PostgreSql) {
        // E'...' reads the same whatever standard_conforming_strings says.
        const bool escaped = utf8.find_first_of("\\\r\n") != std::string_view::npos;
        out.append(escaped ? "E'" : "'");
        for (char c : utf8) {
            if (c == '\'') {
                out.append("''");
            } else if (escaped && c == '\\') {
                out.append("\\\\");
            } else if (escaped && c == '\r') {
                out.append("\\r");
            } else if (escaped && c == '\n') {
                out.append("\\n");
            } else {
                out.push_back(c);
            }
        }
        out.push_back('\'');
        return;
    }
    // The sqlite3 shell drops a CR at the end of a line it reads: a CR is joined in as char(13).
    const bool joined = utf8.find('\r') != std::string_view::npos;
    // The parentheses keep the || chain one operand wherever the literal stands, as after DEFAULT.
    out.append(joined ? "('" : "'");
    for (char c : utf8) {
        if (c == '\'') {
            out.append("''");
        } else if (c == '\r') {
            out.append("'||char(13)||'");
        } else {
            out.push_back(c);
        }
    }
    out.append(joined ? "')" : "'");
}

namespace {

// Returns the quoted identifier as a string of its own, so that it can be joined into a clause
// with +.
std::string Name(std::string_view name) {
    std::string out;
    AppendQuotedName(out, name);
    return out;
}

// Logical in PostgreSQL is true only for the value "1"; any other value gives false. SQLite writes
// the stored value as it is. SQLite's function defaults are wrapped in parentheses because SQLite
// takes an expression after DEFAULT only in parentheses.
void AppendDefault(std::string& out, const TFieldDefault& d, TOutputFormat format) {
    const bool postgres = format == TOutputFormat::PostgreSql;
    switch (d.kind) {
        case TDefaultKind::Logical:
            out.append(postgres ? (d.value == "1" ? "true" : "false") : d.value);
            return;
        case TDefaultKind::Number:
            out.append(d.value);
            return;
        case TDefaultKind::Text:
            AppendSqlText(out, d.value, format);
            return;
        // The engine's clock is the local one: PostgreSQL's LOCAL... values and SQLite's
        // 'localtime', written as the scripts write dates and times.
        case TDefaultKind::CurrentDate:
            out.append(postgres ? "CURRENT_DATE" : "(date('now','localtime'))");
            return;
        case TDefaultKind::CurrentTime:
            out.append(postgres ? "LOCALTIME" : "(time('now','localtime'))");
            return;
        case TDefaultKind::CurrentStamp:
            out.append(postgres ? "LOCALTIMESTAMP" : "(datetime('now','localtime'))");
            return;
        case TDefaultKind::StartOfToday:
            out.append(postgres ? "CAST(CURRENT_DATE AS timestamp)" : "(datetime('now','localtime','start of day'))");
            return;
    }
}

// "-- " lines of a comment, each followed by a line break and the indent. Every line break of
// the text (CR, LF, CR LF) starts a new comment line, so that none of it is read as SQL.
std::string CommentLines(std::string_view text, std::string_view indent) {
    // An empty text gives no lines at all. A line break at the end of the text gives a last empty
    // "-- " line.
    std::string out;
    if (text.empty()) return out;
    size_t from = 0;
    while (true) {
        const size_t end = text.find_first_of("\r\n", from);
        // When end is npos, substr takes the rest of the text, so the last line needs no case of
        // its own.
        out.append("-- ").append(text.substr(from, end - from)).append("\n").append(indent);
        if (end == std::string_view::npos) break;
        // CR LF is stepped over as one break. Otherwise it would start an empty comment line
        // between the two.
        from = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return out;
}

// "col", UPPER("col") DESC, ...: the index's columns.
std::string IndexColumns(const TKeyIndex& index, const TTableNames& table, bool withOrder) {
    std::string out;
    for (size_t i = 0; i < index.segments.size(); ++i) {
        const TKeySegment& s = index.segments[i];
        if (i != 0) out.append(", ");
        if (s.upper) out.append("UPPER(");
        AppendQuotedName(out, table.columns[s.field]);
        if (s.upper) out.append(")");
        if (withOrder && index.descending) out.append(" DESC");
    }
    return out;
}

std::string ColumnList(const std::vector<size_t>& fields, const TTableNames& table) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i != 0) out.append(", ");
        AppendQuotedName(out, table.columns[fields[i]]);
    }
    return out;
}

// Restrict, and any value not listed, falls through to RESTRICT.
std::string_view RuleSql(TForeignRule rule) {
    switch (rule) {
        case TForeignRule::Cascade:
            return "CASCADE";
        case TForeignRule::SetNull:
            return "SET NULL";
        case TForeignRule::SetDefault:
            return "SET DEFAULT";
        case TForeignRule::Restrict:
            break;
    }
    return "RESTRICT";
}

// FOREIGN KEY (...) REFERENCES parent (...) ON UPDATE ... ON DELETE ...
std::string ForeignKeyClause(const TForeignKey& fk, const TTableNames& child, const TTableNames& parent) {
    // The child's columns are looked up in the child's names, and the referenced ones in the
    // parent's. The parent is written qualified.
    std::string out = "CONSTRAINT " + Name(fk.sqlName) + " FOREIGN KEY (" + ColumnList(fk.fields, child) +
                      ") REFERENCES " + parent.qualified + " (" + ColumnList(fk.parentFields, parent) + ")";
    out.append(" ON UPDATE ").append(RuleSql(fk.onUpdate));
    out.append(" ON DELETE ").append(RuleSql(fk.onDelete));
    return out;
}

std::string CreateIndex(const TKeyIndex& index, const TTableNames& table) {
    return std::string(index.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + Name(index.sqlName) + " ON " +
           table.qualified + " (" + IndexColumns(index, table, true) + ");\n";
}

}  // namespace

// SQLite loads with foreign-key checks off, and AfterAllTables checks the rows afterwards.
// PostgreSQL needs a preamble only for citext; otherwise it is empty.
std::string KeysPreamble(TOutputFormat format, bool citext) {
    if (format == TOutputFormat::Sqlite) return "PRAGMA foreign_keys=OFF;\n";
    return citext ? "CREATE EXTENSION IF NOT EXISTS citext;\n" : "";
}

// In PostgreSQL an identity column returns before its default, so it never gets both. In SQLite
// the rowid column takes PRIMARY KEY inline and no default.
std::string ColumnClauses(const TTableKeys& keys, size_t field, TOutputFormat format) {
    const TKeyField& f = keys.fields[field];
    std::string out;
    if (format == TOutputFormat::PostgreSql) {
        if (f.autoInc) return " GENERATED BY DEFAULT AS IDENTITY";
        if (f.defaultValue) AppendDefault(out.append(" DEFAULT "), *f.defaultValue, format);
        return out;
    }
    const bool rowid = keys.SqliteRowidField() == field;
    if (rowid) out.append(" PRIMARY KEY");
    if (f.defaultValue && !rowid) AppendDefault(out.append(" DEFAULT "), *f.defaultValue, format);
    if (f.ciString) out.append(" COLLATE NOCASE");
    return out;
}

// Only SQLite puts comments inside CREATE TABLE. PostgreSQL gets COMMENT ON statements from
// AfterRows.
std::string ColumnComment(const TTableKeys& keys, size_t field, TOutputFormat format, std::string_view indent) {
    return format == TOutputFormat::Sqlite ? CommentLines(keys.fields[field].comment, indent) : std::string();
}

std::string TableComment(const TTableKeys& keys, TOutputFormat format, std::string_view indent) {
    return format == TOutputFormat::Sqlite ? CommentLines(keys.comment, indent) : std::string();
}

// Only SQLite declares keys inside CREATE TABLE; PostgreSQL adds them after the rows. Each clause
// starts with ",\n" and the indent, so that it continues the column list. A primary key on the
// rowid column was already written inline by ColumnClauses. A foreign key whose parent index is
// outside tables is skipped.
std::string TableConstraints(const TTableKeys& keys, const TTableNames& table, const std::vector<TTableNames>& tables,
                             TOutputFormat format, std::string_view indent) {
    std::string out;
    if (format != TOutputFormat::Sqlite) return out;
    if (keys.primaryKey && !keys.SqliteRowidField()) {
        const TKeyIndex& pk = keys.indexes[*keys.primaryKey];
        out.append(",\n").append(indent).append("CONSTRAINT ").append(Name(pk.sqlName));
        out.append(" PRIMARY KEY (").append(IndexColumns(pk, table, false)).append(")");
    }
    for (const TForeignKey& fk : keys.foreignKeys) {
        if (fk.parentTable >= tables.size()) continue;
        out.append(",\n").append(indent).append(ForeignKeyClause(fk, table, tables[fk.parentTable]));
        // Checked at COMMIT, as AfterAllTables checks them on loading.
        out.append(" DEFERRABLE INITIALLY DEFERRED");
    }
    return out;
}

// SQLite gets only its secondary indexes here, because its keys are in CREATE TABLE. In
// PostgreSQL, keys, indexes and comments all come after the rows are loaded.
std::string AfterRows(const TTableKeys& keys, const TTableNames& table, TOutputFormat format) {
    std::string out;
    if (format == TOutputFormat::Sqlite) {
        for (const TKeyIndex& index : keys.indexes) {
            if (!index.primary) out.append(CreateIndex(index, table));
        }
        return out;
    }
    if (keys.primaryKey) {
        const TKeyIndex& pk = keys.indexes[*keys.primaryKey];
        out.append("ALTER TABLE ").append(table.qualified).append(" ADD CONSTRAINT ").append(Name(pk.sqlName));
        out.append(" PRIMARY KEY (").append(IndexColumns(pk, table, false)).append(");\n");
    }
    // A unique key on plain columns in ascending order is a constraint (which a foreign key may
    // refer to); any other unique key a unique index.
    for (const TKeyIndex& index : keys.indexes) {
        // This test and the one in the next loop are exact complements, so each non-primary index
        // is written exactly once: as a constraint or as an index.
        if (index.primary || !index.unique || !index.Plain() || index.descending) continue;
        out.append("ALTER TABLE ").append(table.qualified).append(" ADD CONSTRAINT ").append(Name(index.sqlName));
        out.append(" UNIQUE (").append(IndexColumns(index, table, false)).append(");\n");
    }
    for (const TKeyIndex& index : keys.indexes) {
        if (index.primary || (index.unique && index.Plain() && !index.descending)) continue;
        out.append(CreateIndex(index, table));
    }
    if (!keys.comment.empty()) {
        out.append("COMMENT ON TABLE ").append(table.qualified).append(" IS ");
        AppendSqlText(out, keys.comment, format);
        out.append(";\n");
    }
    for (size_t i = 0; i < keys.fields.size(); ++i) {
        if (keys.fields[i].comment.empty()) continue;
        out.append("COMMENT ON COLUMN ").append(table.qualified).append(".").append(Name(table.columns[i]));
        out.append(" IS ");
        AppendSqlText(out, keys.fields[i].comment, format);
        out.append(";\n");
    }
    // The identity's next number: one past the largest loaded (1 for an empty table). \gset
    // keeps the value setval answers out of psql's output.
    for (size_t i = 0; i < keys.fields.size(); ++i) {
        if (!keys.fields[i].autoInc) continue;
        // pg_get_serial_sequence takes the table and column as text, hence AppendSqlText on the
        // quoted names. With false, the next nextval returns the given value itself. For example,
        // MAX 41 gives 42. An empty table, or one whose largest value is below 0, gives 1.
        out.append("SELECT setval(pg_get_serial_sequence(");
        AppendSqlText(out, table.qualified, format);
        out.append(", ");
        AppendSqlText(out, table.columns[i], format);
        out.append("), GREATEST(COALESCE(MAX(").append(Name(table.columns[i])).append("), 0), 0) + 1, false)");
        out.append(" AS quillex_next_number FROM ").append(table.qualified).append(" \\gset\n");
    }
    return out;
}

// Foreign keys come last, so each parent table exists whatever the order of the tables. Only
// tables present in both lists are read, and absent ones are skipped. any is set for SQLite too,
// though only PostgreSQL writes ALTER TABLE.
std::string AfterAllTables(const TDatabaseKeys& database, const std::vector<TTableNames>& tables,
                           TOutputFormat format) {
    std::string out;
    bool any = false;
    for (size_t t = 0; t < database.tables.size() && t < tables.size(); ++t) {
        const TTableKeys& keys = database.tables[t];
        if (!keys.present) continue;
        for (const TForeignKey& fk : keys.foreignKeys) {
            if (fk.parentTable >= tables.size()) continue;
            any = true;
            if (format != TOutputFormat::PostgreSql) continue;
            out.append("ALTER TABLE ").append(tables[t].qualified).append(" ADD ");
            out.append(ForeignKeyClause(fk, tables[t], tables[fk.parentTable])).append(";\n");
        }
    }
    if (format == TOutputFormat::Sqlite && any) {
        // The load ran with foreign-key checks off; a row that breaks a foreign key now fails the
        // CHECK, which stops the script before COMMIT.
        out.append("CREATE TEMP TABLE \"quillex_foreign_key_check\" (\"violations\" INTEGER CHECK (\"violations\" = 0));\n");
        // Any nonzero count of violations breaks the CHECK of the temporary table.
        out.append("INSERT INTO temp.\"quillex_foreign_key_check\" SELECT count(*) FROM pragma_foreign_key_check;\n");
        out.append("DROP TABLE temp.\"quillex_foreign_key_check\";\n");
    }
    return out;
}

}  // namespace qz
