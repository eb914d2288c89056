#include "app/SqlScript.h"

#include <cmath>

#include "app/OutputFormats.h"
#include "platform/Text.h"
#include "platform/ValueText.h"

namespace qz {

namespace {

// PostgreSQL keeps this many bytes of a name (NAMEDATALEN - 1).
constexpr size_t kPostgresNameBytes = 63;

// The first n bytes of a UTF-8 text, not cutting a character.
std::string_view Utf8Prefix(std::string_view text, size_t n) {
    if (text.size() <= n) return text;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

bool SameName(std::string_view a, std::string_view b, TOutputFormat format) {
    return format == TOutputFormat::Sqlite ? AsciiLowerCase(a) == AsciiLowerCase(b) : a == b;
}

}  // namespace

namespace msg {
const char* const kNoColumnForSqlite = "No field is exported, and an SQLite table needs a column.";
}  // namespace msg

TRenamedColumns MakeColumnNamesFit(std::vector<TScriptColumn>& columns, TOutputFormat format) {
    const bool postgres = format == TOutputFormat::PostgreSql;
    TRenamedColumns renamed;
    for (size_t i = 0; i < columns.size(); ++i) {
        const std::string original = columns[i].name;
        std::string base = original.empty() ? "field" + std::to_string(i + 1) : original;
        if (postgres) base = std::string(Utf8Prefix(base, kPostgresNameBytes));
        std::string name = base;
        auto taken = [&](const std::string& candidate) {
            for (size_t k = 0; k < i; ++k) {
                if (SameName(columns[k].name, candidate, format)) return true;
            }
            return false;
        };
        for (int n = 2; taken(name); ++n) {
            const std::string suffix = "_" + std::to_string(n);
            name = std::string(postgres ? Utf8Prefix(base, kPostgresNameBytes - suffix.size()) : base) + suffix;
        }
        if (name != original && renamed.count++ == 0) {
            renamed.firstName = original;
            renamed.firstColumn = name;
        }
        columns[i].name = std::move(name);
    }
    return renamed;
}

std::string ColumnTypeName(const TScriptColumn& column, TOutputFormat format) {
    const FieldTypeRow& type = *column.type;
    const bool postgres = format == TOutputFormat::PostgreSql;
    if (type.binary) return postgres ? "bytea" : "BLOB";
    if (type.cellType == ictBoolean) return postgres ? "boolean" : "INTEGER";
    switch (type.dateTime) {
        case TDateTimeKind::Date:
            return postgres ? "date" : "TEXT";
        case TDateTimeKind::Time:
            return postgres ? "time" : "TEXT";
        case TDateTimeKind::TimeStamp:
            return postgres ? "timestamp" : "TEXT";
        case TDateTimeKind::None:
            break;
    }
    switch (type.number) {
        case TNumberKind::Integer:
            if (!postgres) return "INTEGER";
            return type.width == 2 ? "smallint" : type.width == 4 ? "integer" : "bigint";
        case TNumberKind::Float:
            return postgres ? "double precision" : "REAL";
        case TNumberKind::Currency:
        case TNumberKind::Money:
        case TNumberKind::Numeric:
            if (!postgres) return "NUMERIC";
            if (column.precision <= 0) return "numeric";
            if (column.scale == 0) return "numeric(" + std::to_string(column.precision) + ")";
            return "numeric(" + std::to_string(column.precision) + "," + std::to_string(column.scale) + ")";
        case TNumberKind::None:
            break;
    }
    return postgres ? "text" : "TEXT";
}

void AppendQuotedName(std::string& out, std::string_view utf8) {
    out.push_back('"');
    for (char c : utf8) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

std::string ScriptBeginning(TOutputFormat format, std::string_view table, const std::vector<TScriptColumn>& columns,
                            bool replace) {
    const bool postgres = format == TOutputFormat::PostgreSql;
    std::string s;
    // psql stops at the first error whatever its settings, so that a failed statement is never
    // followed by the rows read as statements; the sqlite3 shell likewise, so that rows never
    // go into a table that was there before.
    s.append(postgres ? "\\set ON_ERROR_STOP on\nSET client_encoding = 'UTF8';\n" : ".bail on\n");
    s.append("BEGIN;\n");
    if (replace) {
        s.append("DROP TABLE IF EXISTS ");
        AppendQuotedName(s, table);
        s.append(";\n");
    }
    s.append("CREATE TABLE ");
    AppendQuotedName(s, table);
    s.append(" (");
    for (size_t i = 0; i < columns.size(); ++i) {
        s.append(i == 0 ? "\n    " : ",\n    ");
        AppendQuotedName(s, columns[i].name);
        s.push_back(' ');
        s.append(ColumnTypeName(columns[i], format));
    }
    s.append(columns.empty() ? ");\n" : "\n);\n");
    if (postgres) {
        s.append("COPY ");
        AppendQuotedName(s, table);
        if (!columns.empty()) {
            s.append(" (");
            for (size_t i = 0; i < columns.size(); ++i) {
                if (i != 0) s.append(", ");
                AppendQuotedName(s, columns[i].name);
            }
            s.push_back(')');
        }
        s.append(" FROM stdin;\n");
    }
    return s;
}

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

std::string ScriptEnding(TOutputFormat format, bool complete, bool statementOpen) {
    std::string s;
    if (format == TOutputFormat::PostgreSql) s.append("\\.\n");
    if (statementOpen) s.append(";\n");
    s.append(complete ? "COMMIT;\n" : "ROLLBACK;\n");
    return s;
}

namespace {

// COPY's text form of a text: '\\', TAB, LF and CR escaped; every other byte as it is.
void AppendCopyText(std::string& out, std::string_view text) {
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        char escaped = 0;
        switch (c) {
            case '\\': escaped = '\\'; break;
            case '\t': escaped = 't'; break;
            case '\n': escaped = 'n'; break;
            case '\r': escaped = 'r'; break;
            default: continue;
        }
        out.append(text.data() + from, i - from);
        out.push_back('\\');
        out.push_back(escaped);
        from = i + 1;
    }
    out.append(text.data() + from, text.size() - from);
}

}  // namespace

bool AppendCopyValue(std::string& out, const TPortableValue& value, const TScriptColumn& column) {
    switch (value.kind) {
        case TValueKind::Null:
            out.append("\\N");
            return true;
        case TValueKind::Boolean:
            out.push_back(value.boolean ? 't' : 'f');
            return true;
        case TValueKind::Integer: {
            char buf[kValueTextRoom];
            out.append(buf, WriteIntegerText(buf, value.integer));
            return true;
        }
        case TValueKind::Float:
            // NaN, Infinity and -Infinity as PostgreSQL reads them, where the column is a double
            // (a numeric column of a precision holds none of them).
            if (column.precision > 0 && !std::isfinite(value.real)) return false;
            AppendExactDouble(out, value.real);
            return true;
        case TValueKind::Decimal:
            if (column.precision > 0 &&
                (value.wholeDigits > column.precision - column.scale || value.fractionDigits > column.scale)) {
                return false;
            }
            out.append(value.text);
            return true;
        case TValueKind::Time:
            if (value.text.find(' ') != std::string_view::npos) return false;  // a time with a date
            out.append(value.text);
            return true;
        case TValueKind::Date:
        case TValueKind::TimeStamp:
            out.append(value.text);
            return true;
        case TValueKind::Text:
            if (value.text.find('\0') != std::string_view::npos) return false;  // no text holds a NUL
            AppendCopyText(out, value.text);
            return true;
        case TValueKind::Bytes:
            out.append("\\\\x");
            AppendHex(out, value.text);
            return true;
        case TValueKind::Unfit:
            return false;
    }
    return false;
}

bool AppendSqliteValue(std::string& out, const TPortableValue& value) {
    switch (value.kind) {
        case TValueKind::Null:
            out.append("NULL");
            return true;
        case TValueKind::Boolean:
            out.push_back(value.boolean ? '1' : '0');
            return true;
        case TValueKind::Integer: {
            char buf[kValueTextRoom];
            out.append(buf, WriteIntegerText(buf, value.integer));
            return true;
        }
        case TValueKind::Float:
            if (std::isnan(value.real)) return false;
            if (std::isinf(value.real)) {
                out.append(value.real < 0 ? "-9e999" : "9e999");  // SQLite reads these as the infinities
            } else {
                AppendExactDouble(out, value.real);
            }
            return true;
        case TValueKind::Decimal:
            out.append(value.text);
            return true;
        case TValueKind::Date:
        case TValueKind::Time:
        case TValueKind::TimeStamp:
        case TValueKind::Text:
            if (value.text.find('\0') != std::string_view::npos) {
                out.append("CAST(X'");
                AppendHex(out, value.text);
                out.append("' AS TEXT)");
                return true;
            }
            // Quotes doubled; a CR as '||char(13)||', since the sqlite3 shell drops a CR at
            // the end of a line it reads.
            out.push_back('\'');
            for (size_t from = 0; from < value.text.size();) {
                const size_t at = value.text.find_first_of("'\r", from);
                const size_t end = at == std::string_view::npos ? value.text.size() : at;
                out.append(value.text.substr(from, end - from));
                if (at == std::string_view::npos) break;
                out.append(value.text[at] == '\'' ? "''" : "'||char(13)||'");
                from = at + 1;
            }
            out.push_back('\'');
            return true;
        case TValueKind::Bytes:
            out.append("X'");
            AppendHex(out, value.text);
            out.push_back('\'');
            return true;
        case TValueKind::Unfit:
            return false;
    }
    return false;
}

}  // namespace qz
