#include "app/SqlScript.h"

#include <algorithm>
#include <cmath>

#include "app/LineOut.h"
#include "app/OutputFormats.h"
#include "platform/Errors.h"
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

// The most columns a table can have: PostgreSQL's limit, and SQLite's as built by default.
constexpr size_t kPostgresMaxColumns = 1600;
constexpr size_t kSqliteMaxColumns = 2000;

}  // namespace

bool SameName(std::string_view a, std::string_view b, TOutputFormat format) {
    return format == TOutputFormat::Sqlite ? AsciiLowerCase(a) == AsciiLowerCase(b) : a == b;
}

std::string FitTableName(std::string_view name, const CodePage* page, TOutputFormat format) {
    std::string utf8;
    if (IsWellFormedUtf8(name)) {
        utf8.assign(name);
    } else {
        AppendCodePageAsUtf8(utf8, name, page != nullptr ? *page : *FindCodePage(kDefaultCodePage));
    }
    if (format == TOutputFormat::PostgreSql) utf8.resize(Utf8Prefix(utf8, kPostgresNameBytes).size());
    return utf8;
}

namespace msg {
const char* const kNoColumnForSqlite = "No field is exported, and an SQLite table needs a column.";

std::string TooManyColumns(size_t columns, TOutputFormat format) {
    const bool postgres = format == TOutputFormat::PostgreSql;
    return "The table has " + std::to_string(columns) + " columns, more than " +
           (postgres ? "PostgreSQL" : "SQLite") + " takes (" +
           std::to_string(postgres ? kPostgresMaxColumns : kSqliteMaxColumns) + ").";
}

std::string NameHoldsCarriageReturn(std::string_view name) {
    return "The name \"" + std::string(name) + "\" holds a carriage return, which the sqlite3 shell does not keep.";
}
}  // namespace msg

void CheckScriptLimits(std::string_view table, const std::vector<TScriptColumn>& columns, TOutputFormat format) {
    const size_t limit = format == TOutputFormat::PostgreSql ? kPostgresMaxColumns : kSqliteMaxColumns;
    if (columns.size() > limit) throw Exception(msg::TooManyColumns(columns.size(), format));
    if (format != TOutputFormat::Sqlite) return;
    if (table.find('\r') != std::string_view::npos) throw Exception(msg::NameHoldsCarriageReturn(table));
    for (const TScriptColumn& c : columns) {
        if (c.name.find('\r') != std::string::npos) throw Exception(msg::NameHoldsCarriageReturn(c.name));
    }
}

void FitColumnName(std::vector<TScriptColumn>& columns, size_t i, TOutputFormat format, TRenamedColumns& renamed) {
    const bool postgres = format == TOutputFormat::PostgreSql;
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
        std::string suffix(1, '_');
        suffix.append(std::to_string(n));
        name.assign(postgres ? Utf8Prefix(base, kPostgresNameBytes - suffix.size()) : std::string_view(base));
        name.append(suffix);
    }
    if (name != original && renamed.count++ == 0) {
        renamed.firstName = original;
        renamed.firstColumn = name;
    }
    columns[i].name = std::move(name);
}

TRenamedColumns MakeColumnNamesFit(std::vector<TScriptColumn>& columns, TOutputFormat format) {
    TRenamedColumns renamed;
    for (size_t i = 0; i < columns.size(); ++i) FitColumnName(columns, i, format, renamed);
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

void AppendTableName(std::string& out, std::string_view table, TOutputFormat format, const TScriptShape& shape) {
    if (format == TOutputFormat::PostgreSql) {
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
    return format == TOutputFormat::PostgreSql ? "\\set ON_ERROR_STOP on\nBEGIN;\n" : ".bail on\nBEGIN;\n";
}

std::string StreamEnding() { return "COMMIT;\n"; }

std::string ScriptBeginning(TOutputFormat format, std::string_view table, const std::vector<TScriptColumn>& columns,
                            const TScriptShape& shape) {
    const bool postgres = format == TOutputFormat::PostgreSql;
    std::string s;
    // psql stops at the first error whatever its settings, so that a failed statement is never
    // followed by the rows read as statements; the sqlite3 shell likewise, so that rows never
    // go into a table that was there before.
    s.append(postgres ? "\\set ON_ERROR_STOP on\nSET client_encoding = 'UTF8';\n" : ".bail on\n");
    if (shape.inStream) {
        s.append("SAVEPOINT ").append(kTableSavepoint).append(";\n");
    } else {
        s.append("BEGIN;\n");
    }
    if (postgres && !shape.schema.empty()) {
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
    for (size_t i = 0; i < columns.size(); ++i) {
        s.append(i == 0 ? "\n    " : ",\n    ");
        AppendQuotedName(s, columns[i].name);
        s.push_back(' ');
        s.append(ColumnTypeName(columns[i], format));
    }
    s.append(columns.empty() ? ");\n" : "\n);\n");
    if (postgres) {
        s.append("COPY ");
        AppendTableName(s, table, format, shape);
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

std::string ScriptEnding(TOutputFormat format, bool complete, bool statementOpen, bool inStream) {
    std::string s;
    if (format == TOutputFormat::PostgreSql) s.append("\\.\n");
    if (statementOpen) s.append(";\n");
    if (!inStream) {
        s.append(complete ? "COMMIT;\n" : "ROLLBACK;\n");
    } else {
        if (!complete) s.append("ROLLBACK TO SAVEPOINT ").append(kTableSavepoint).append(";\n");
        s.append("RELEASE SAVEPOINT ").append(kTableSavepoint).append(";\n");
    }
    return s;
}

namespace {

// COPY's text form of a text: '\\', TAB, LF and CR escaped (as /escape escapes them, with no
// delimiter of its own); every other byte as it is.
const TValueEscaper kCopyEscaper(kNoEscapedDelimiter);

// The shortest text that reads back as the same double.
template <class Out>
void AppendDouble(Out& out, double x) {
    char text[kExactDoubleRoom];
    out.append(text, static_cast<size_t>(WriteExactDouble(text, x) - text));
}

// A plain decimal (a Decimal value's text) rounded to `scale` decimals, half away from zero on
// its digits as written, with `scale` digits after the point, as a numeric column of that scale
// keeps it: into rounded. False, with nothing made, when the result has more than `whole` digits
// before the point.
bool RoundDecimal(std::string_view text, int32_t scale, int32_t whole, std::string& rounded) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    const size_t point = std::min(text.find('.'), text.size());
    const std::string_view fraction = text.substr(std::min(point + 1, text.size()));
    const auto kept = static_cast<size_t>(scale);
    // The digits of the whole part and of the kept decimals, with a place for a carry.
    std::string digits = "0";
    digits.append(text.substr(0, point)).append(fraction.substr(0, kept));
    digits.append(kept - std::min(kept, fraction.size()), '0');
    if (fraction.size() > kept && fraction[kept] >= '5') {
        size_t i = digits.size() - 1;
        for (; digits[i] == '9'; --i) digits[i] = '0';
        ++digits[i];
    }
    const size_t wholeEnd = digits.size() - kept;
    const size_t first = std::min(digits.find_first_not_of('0'), wholeEnd);
    if (wholeEnd - first > static_cast<size_t>(whole)) return false;
    rounded.clear();
    if (negative && digits.find_first_not_of('0') != std::string::npos) rounded.push_back('-');  // no "-0"
    rounded.append(first == wholeEnd ? std::string_view("0") : std::string_view(digits).substr(first, wholeEnd - first));
    if (kept > 0) rounded.append(1, '.').append(digits, wholeEnd, kept);
    return true;
}

}  // namespace

template <class Out>
bool AppendCopyValue(Out& out, const TPortableValue& value, const TScriptColumn& column) {
    switch (value.kind) {
        case TValueKind::Null:
            out.append("\\N");
            return true;
        case TValueKind::Boolean:
            out.push_back(value.boolean ? 't' : 'f');
            return true;
        case TValueKind::Integer: {
            char buf[kValueTextRoom];
            out.append(buf, static_cast<size_t>(WriteIntegerText(buf, value.integer) - buf));
            return true;
        }
        case TValueKind::Float:
            // NaN, Infinity and -Infinity as PostgreSQL reads them, where the column is a double
            // (a numeric column of a precision holds none of them).
            if (column.precision > 0 && !std::isfinite(value.real)) return false;
            AppendDouble(out, value.real);
            return true;
        case TValueKind::Decimal:
            if (column.precision > 0 && value.fractionDigits > column.scale &&
                column.type->number == TNumberKind::Currency) {
                // An amount held as a double has more decimals than its column: rounded to the
                // column's scale, as the column would round it.
                std::string rounded;
                if (!RoundDecimal(value.text, column.scale, column.precision - column.scale, rounded)) return false;
                out.append(rounded);
                return true;
            }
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
            if (kCopyEscaper.Changes(value.text)) {
                kCopyEscaper.Append(LineOf(out), value.text);
            } else {
                out.append(value.text);
            }
            return true;
        case TValueKind::Bytes:
            out.append("\\\\x");
            AppendHex(LineOf(out), value.text);
            return true;
        case TValueKind::Unfit:
            return false;
    }
    return false;
}

template <class Out>
bool AppendSqliteValue(Out& out, const TPortableValue& value) {
    switch (value.kind) {
        case TValueKind::Null:
            out.append("NULL");
            return true;
        case TValueKind::Boolean:
            out.push_back(value.boolean ? '1' : '0');
            return true;
        case TValueKind::Integer: {
            char buf[kValueTextRoom];
            out.append(buf, static_cast<size_t>(WriteIntegerText(buf, value.integer) - buf));
            return true;
        }
        case TValueKind::Float:
            if (std::isnan(value.real)) return false;
            if (std::isinf(value.real)) {
                out.append(value.real < 0 ? "-9e999" : "9e999");  // SQLite reads these as the infinities
            } else {
                AppendDouble(out, value.real);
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
                AppendHex(LineOf(out), value.text);
                out.append("' AS TEXT)");
                return true;
            }
            // Quotes doubled; a CR as '||char(13)||', since the sqlite3 shell drops a CR at
            // the end of a line it reads.
            out.push_back('\'');
            if (value.text.find('\'') == std::string_view::npos && value.text.find('\r') == std::string_view::npos) {
                out.append(value.text);  // the usual text: nothing to change
            } else {
                const std::string_view text = value.text;
                size_t from = 0;
                for (size_t i = 0; i < text.size(); ++i) {
                    if (text[i] != '\'' && text[i] != '\r') continue;
                    out.append(text.data() + from, i - from);
                    out.append(text[i] == '\'' ? "''" : "'||char(13)||'");
                    from = i + 1;
                }
                out.append(text.data() + from, text.size() - from);
            }
            out.push_back('\'');
            return true;
        case TValueKind::Bytes:
            out.append("X'");
            AppendHex(LineOf(out), value.text);
            out.push_back('\'');
            return true;
        case TValueKind::Unfit:
            return false;
    }
    return false;
}

template bool AppendCopyValue(std::string&, const TPortableValue&, const TScriptColumn&);
template bool AppendCopyValue(TLineOut&, const TPortableValue&, const TScriptColumn&);
template bool AppendSqliteValue(std::string&, const TPortableValue&);
template bool AppendSqliteValue(TLineOut&, const TPortableValue&);

}  // namespace qz
