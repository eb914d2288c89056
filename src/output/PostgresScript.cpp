// The PostgreSQL script: psql runs it as it stands (BEGIN, CREATE TABLE, COPY ... FROM stdin
// with the rows in COPY's text form, COMMIT).
#include <algorithm>
#include <cmath>

#include "output/LineWriter.h"
#include "output/RecordValues.h"
#include "output/SqlScript.h"

namespace qz {

namespace {

// COPY's text form of a text: '\\', TAB, LF and CR escaped (as /escape escapes them, with no
// delimiter of its own); every other byte as it is.
const TValueEscaper kCopyEscaper(kNoEscapedDelimiter);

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

// PostgreSQL's column type of a field type.
std::string PostgresColumnType(const TScriptColumn& column) {
    const FieldTypeRow& type = *column.type;
    if (type.binary) return "bytea";
    if (type.cellType == ictBoolean) return "boolean";
    switch (type.dateTime) {
        case TDateTimeKind::Date:
            return "date";
        case TDateTimeKind::Time:
            return "time";
        case TDateTimeKind::TimeStamp:
            return "timestamp";
        case TDateTimeKind::None:
            break;
    }
    switch (type.number) {
        case TNumberKind::Integer:
            return type.width == 2 ? "smallint" : type.width == 4 ? "integer" : "bigint";
        case TNumberKind::Float:
            return "double precision";
        case TNumberKind::Currency:
        case TNumberKind::Money:
        case TNumberKind::Numeric:
            if (column.precision <= 0) return "numeric";
            if (column.scale == 0) return "numeric(" + std::to_string(column.precision) + ")";
            return "numeric(" + std::to_string(column.precision) + "," + std::to_string(column.scale) + ")";
        case TNumberKind::None:
            break;
    }
    return "text";
}

// COPY table (columns) FROM stdin: the rows follow, ended by \. on a line of its own.
void AppendCopyStatement(std::string& s, std::string_view table, const std::vector<TScriptColumn>& columns) {
    s.append("COPY ").append(table);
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
            AppendShortestDouble(out, value.real);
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

template bool AppendCopyValue(std::string&, const TPortableValue&, const TScriptColumn&);
template bool AppendCopyValue(TLineOut&, const TPortableValue&, const TScriptColumn&);

namespace {

// A row's value in COPY's text form; a value its column cannot hold as \N, counted.
TWritten WriteCopyValue(TLineWriter& w, const TColumnPlan& c, const Variant& value) {
    const TPortableValue v = w.ReadPortable(c, value);
    if (!AppendCopyValue(w.Out(), v, w.ScriptColumn(c))) {
        w.NoteUnfit(c);
        w.Out().append("\\N");
    }
    return TWritten::Text;
}

// COPY's texts for the writers from the record's bytes (output/RecordValues.h).
struct TCopyTexts {
    static constexpr std::string_view kNull = "\\N", kTrue = "t", kFalse = "f";
    static constexpr char kQuote = '\0';
    static constexpr bool kTimeStampT = false;
    static constexpr bool kTimeWithDate = false;  // a time column holds none
    static constexpr char kSpecial1 = '\\', kSpecial2 = '\\';
    static TWritten General(TLineWriter& w, const TColumnPlan& c, const Variant& value) {
        return WriteCopyValue(w, c, value);
    }
    static bool DecimalFits(TLineWriter& w, const TColumnPlan& c, int32_t whole, int32_t fraction) {
        const TScriptColumn& column = w.ScriptColumn(c);
        return column.precision <= 0 || (whole <= column.precision - column.scale && fraction <= column.scale);
    }
};

// psql stops at the first error whatever its settings, so that a failed statement is never
// followed by the rows read as statements.
const TScriptDialect kPostgresDialect = {
    .database = "PostgreSQL",
    .mostColumns = 1600,
    .nameBytes = 63,  // NAMEDATALEN - 1
    .namesIgnoreCase = false,
    .schemas = true,
    .keepsCarriageReturns = true,
    .settings = "\\set ON_ERROR_STOP on\nSET client_encoding = 'UTF8';\n",
    .streamSettings = "\\set ON_ERROR_STOP on\n",
    .rowsEnd = "\\.\n",
    .caseInsensitiveType = "citext",
    .columnType = &PostgresColumnType,
    .appendRowsStatement = &AppendCopyStatement,
};

}  // namespace

// COPY's text form: values separated by TAB, rows ended by LF.
const TFormatRow kPostgresFormat = {
    .format = TOutputFormat::PostgreSql,
    .name = "postgresql",
    .extension = ".sql",
    .fixedShape = true,
    .delimiter = "\t",
    .separator = "\n",
    .linePrefix = "",
    .keyed = false,
    .framesRows = false,
    .valueWriter = &WriteCopyValue,
    .dialect = &kPostgresDialect,
    .recordValueWriterFor = &TRecordValues<TCopyTexts>::For,
};

}  // namespace qz
