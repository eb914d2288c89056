// The SQLite script, for the sqlite3 shell: BEGIN, CREATE TABLE, INSERT statements of many rows
// each, COMMIT.
#include <cmath>

#include "output/LineWriter.h"
#include "output/RecordValues.h"
#include "output/SqlScript.h"

namespace qz {

namespace {

// SQLite's column type of a field type: its storage classes.
std::string SqliteColumnType(const TScriptColumn& column) {
    const FieldTypeRow& type = *column.type;
    if (type.binary) return "BLOB";
    if (type.cellType == ictBoolean) return "INTEGER";
    if (type.dateTime != TDateTimeKind::None) return "TEXT";
    switch (type.number) {
        case TNumberKind::Integer:
            return "INTEGER";
        case TNumberKind::Float:
            return "REAL";
        case TNumberKind::Currency:
        case TNumberKind::Money:
        case TNumberKind::Numeric:
            return "NUMERIC";
        case TNumberKind::None:
            break;
    }
    return "TEXT";
}

}  // namespace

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
                AppendShortestDouble(out, value.real);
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

template bool AppendSqliteValue(std::string&, const TPortableValue&);
template bool AppendSqliteValue(TLineOut&, const TPortableValue&);

namespace {

// A row's value as an SQLite literal; a value SQLite cannot hold as NULL, counted.
TWritten WriteSqliteValue(TLineWriter& w, const TColumnPlan& c, const Variant& value) {
    const TPortableValue v = w.ReadPortable(c, value);
    if (!AppendSqliteValue(w.Out(), v)) {
        w.NoteUnfit(c);
        w.Out().append("NULL");
    }
    return TWritten::Text;
}
// SQLite's literals for the writers from the record's bytes (output/RecordValues.h).
struct TSqliteTexts {
    static constexpr std::string_view kNull = "NULL", kTrue = "1", kFalse = "0";
    static constexpr char kQuote = '\'';
    static constexpr bool kTimeStampT = false;
    static constexpr bool kTimeWithDate = true;
    static constexpr char kSpecial1 = '\'', kSpecial2 = '\'';
    static TWritten General(TLineWriter& w, const TColumnPlan& c, const Variant& value) {
        return WriteSqliteValue(w, c, value);
    }
    static bool DecimalFits(TLineWriter&, const TColumnPlan&, int32_t, int32_t) { return true; }
};

// The sqlite3 shell stops at the first error, so that rows never go into a table that was there
// before.
const TScriptDialect kSqliteDialect = {
    .database = "SQLite",
    .mostColumns = 2000,  // as SQLite is built by default
    .nameBytes = 0,
    .namesIgnoreCase = true,
    .schemas = false,
    .keepsCarriageReturns = false,  // the shell drops a CR at the end of a line it reads
    .settings = ".bail on\n",
    .streamSettings = ".bail on\n",
    .rowsEnd = "",
    .caseInsensitiveType = "",
    .columnType = &SqliteColumnType,
    .appendRowsStatement = nullptr,
};

}  // namespace

// Rows of INSERT statements: (value,...), the ",\n" between rows written before the next
// (the line writer frames them).
const TFormatRow kSqliteFormat = {
    .format = TOutputFormat::Sqlite,
    .name = "sqlite",
    .extension = ".sql",
    .fixedShape = true,
    .delimiter = ",",
    .separator = ")",
    .linePrefix = "",
    .keyed = false,
    .framesRows = true,
    .valueWriter = &WriteSqliteValue,
    .dialect = &kSqliteDialect,
    .recordValueWriterFor = &TRecordValues<TSqliteTexts>::For,
};

}  // namespace qz
