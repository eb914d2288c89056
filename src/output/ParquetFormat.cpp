// Parquet files: each record a row in the encoding of output/ParquetRows.h, which the row sink
// hands to the Parquet writer.
#include "output/ParquetFormat.h"

#include <algorithm>
#include <limits>

#include "output/LineWriter.h"
#include "output/ParquetRows.h"

namespace qz {

namespace {

using parquet::TLogical;
using parquet::TPhysical;

// The most digits a Parquet decimal holds.
constexpr int32_t kMostDecimalDigits = 38;

// What a column is in the file.
enum class TParquetKind : uint8_t { Boolean, Int16, Int32, Int64, Double, Decimal, Date, Time, TimeStamp, Text, Bytes };

TParquetKind KindOf(const TScriptColumn& column) {
    const FieldTypeRow& type = *column.type;
    if (type.binary) return TParquetKind::Bytes;
    if (type.cellType == ictBoolean) return TParquetKind::Boolean;
    switch (type.dateTime) {
        case TDateTimeKind::Date:
            return TParquetKind::Date;
        case TDateTimeKind::Time:
            return TParquetKind::Time;
        case TDateTimeKind::TimeStamp:
            return TParquetKind::TimeStamp;
        case TDateTimeKind::None:
            break;
    }
    switch (type.number) {
        case TNumberKind::Integer:
            return type.width == 2 ? TParquetKind::Int16 : type.width == 4 ? TParquetKind::Int32 : TParquetKind::Int64;
        case TNumberKind::Float:
            return TParquetKind::Double;
        case TNumberKind::Currency:
        case TNumberKind::Money:
        case TNumberKind::Numeric:
            if (column.precision >= 1 && column.precision <= kMostDecimalDigits) return TParquetKind::Decimal;
            break;  // digits beyond any decimal's: kept as text
        case TNumberKind::None:
            break;
    }
    return TParquetKind::Text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The unscaled value of a plain decimal (a Decimal value's text) at the column's scale: the
// whole digits and `scale` decimals. The decimals beyond those must be zeros, or with `round`
// they round the last one kept half away from zero, on the digits as written. False when the
// text holds more digits than the column (after rounding).
bool UnscaledDecimal(std::string_view text, int32_t precision, int32_t scale, bool round, __int128& unscaled) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    const size_t point = std::min(text.find('.'), text.size());
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = text.substr(std::min(point + 1, text.size()));
    __int128 u = 0;
    int32_t wholeDigits = 0;
    for (const char c : whole) {
        if (!IsDigit(c)) return false;
        if (u == 0 && c == '0') continue;
        if (++wholeDigits > precision - scale) return false;
        u = u * 10 + (c - '0');
    }
    const auto kept = static_cast<size_t>(scale);
    for (size_t i = 0; i < kept; ++i) {
        const char c = i < fraction.size() ? fraction[i] : '0';
        if (!IsDigit(c)) return false;
        u = u * 10 + (c - '0');
    }
    const std::string_view dropped = fraction.substr(std::min(kept, fraction.size()));
    if (round) {
        if (!dropped.empty() && dropped.front() >= '5') ++u;
    } else if (dropped.find_first_not_of('0') != std::string_view::npos) {
        return false;
    }
    __int128 limit = 1;
    for (int32_t d = 0; d < precision; ++d) limit *= 10;
    if (u >= limit) return false;
    unscaled = negative ? -u : u;
    return true;
}

// The number of n digits at text[at], or -1 when they are not all there.
int32_t DigitsAt(std::string_view text, size_t at, size_t n) {
    if (at + n > text.size()) return -1;
    int32_t value = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (!IsDigit(text[i])) return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Days from 1970-01-01 to a day of the proleptic Gregorian calendar.
int64_t DaysSinceEpoch(int64_t year, int64_t month, int64_t day) {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The day of an ISO date "YYYY-MM-DD" at the text's start, in days from 1970-01-01.
bool ReadIsoDay(std::string_view text, int64_t& days) {
    const int32_t year = DigitsAt(text, 0, 4), month = DigitsAt(text, 5, 2), day = DigitsAt(text, 8, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || text[4] != '-' || text[7] != '-') return false;
    days = DaysSinceEpoch(year, month, day);
    return true;
}

// The milliseconds since midnight of an ISO time "HH:MM:SS[.mmm]", the whole text.
bool ReadIsoTime(std::string_view text, int64_t& ms) {
    const int32_t hour = DigitsAt(text, 0, 2), minute = DigitsAt(text, 3, 2), second = DigitsAt(text, 6, 2);
    if (hour < 0 || minute < 0 || second < 0 || text[2] != ':' || text[5] != ':') return false;
    int32_t milli = 0;
    if (text.size() != 8) {
        milli = DigitsAt(text, 9, 3);
        if (text.size() != 12 || text[8] != '.' || milli < 0) return false;
    }
    ms = ((int64_t{hour} * 60 + minute) * 60 + second) * 1000 + milli;
    return true;
}

// Appends the value as the column holds it; false, with nothing appended, when it cannot.
bool AppendParquetValue(TLineOut& out, const TPortableValue& v, const TScriptColumn& column) {
    switch (KindOf(column)) {
        case TParquetKind::Boolean:
            if (v.kind != TValueKind::Boolean) return false;
            PutRowBoolean(out, v.boolean);
            return true;
        case TParquetKind::Int16:
        case TParquetKind::Int32: {
            const bool narrow = KindOf(column) == TParquetKind::Int16;
            const int64_t least = narrow ? std::numeric_limits<int16_t>::min() : std::numeric_limits<int32_t>::min();
            const int64_t most = narrow ? std::numeric_limits<int16_t>::max() : std::numeric_limits<int32_t>::max();
            if (v.kind != TValueKind::Integer || v.integer < least || v.integer > most) return false;
            PutRowInt32(out, static_cast<int32_t>(v.integer));
            return true;
        }
        case TParquetKind::Int64:
            if (v.kind != TValueKind::Integer) return false;
            PutRowInt64(out, v.integer);
            return true;
        case TParquetKind::Double:
            if (v.kind != TValueKind::Float) return false;
            PutRowDouble(out, v.real);
            return true;
        case TParquetKind::Decimal: {
            // A Currency amount, a double, is rounded to the column's decimals; the exact
            // decimals of Money and Numeric must fit as they are.
            __int128 unscaled = 0;
            if (v.kind != TValueKind::Decimal ||
                !UnscaledDecimal(v.text, column.precision, column.scale,
                                 column.type->number == TNumberKind::Currency, unscaled)) {
                return false;
            }
            PutRowDecimal(out, unscaled);
            return true;
        }
        case TParquetKind::Date: {
            int64_t days = 0;
            if (v.kind != TValueKind::Date || v.text.size() != 10 || !ReadIsoDay(v.text, days)) return false;
            PutRowInt32(out, static_cast<int32_t>(days));
            return true;
        }
        case TParquetKind::Time: {
            // A time outside its day is written with its date: no time of day holds it.
            int64_t ms = 0;
            if (v.kind != TValueKind::Time || !ReadIsoTime(v.text, ms)) return false;
            PutRowInt32(out, static_cast<int32_t>(ms));
            return true;
        }
        case TParquetKind::TimeStamp: {
            // "YYYY-MM-DD", or with " HH:MM:SS[.mmm]" after it.
            int64_t days = 0, ms = 0;
            if (v.kind != TValueKind::TimeStamp || v.text.size() < 10 || !ReadIsoDay(v.text, days)) return false;
            if (v.text.size() > 10 && (v.text[10] != ' ' || !ReadIsoTime(v.text.substr(11), ms))) return false;
            PutRowInt64(out, days * 86'400'000 + ms);
            return true;
        }
        case TParquetKind::Text:
            // Numeric digits beyond any decimal's stay their plain decimal text.
            if (v.kind != TValueKind::Text && v.kind != TValueKind::Decimal) return false;
            return PutRowBytes(out, v.text);
        case TParquetKind::Bytes:
            if (v.kind != TValueKind::Bytes) return false;
            return PutRowBytes(out, v.text);
    }
    return false;
}

// A row's value; one its column cannot hold as Null, counted.
TWritten WriteParquetValue(TLineWriter& w, const TColumnPlan& c, const Variant& value) {
    const TPortableValue v = w.ReadPortable(c, value);
    if (v.kind == TValueKind::Null) {
        PutRowNull(w.Out());
    } else if (!AppendParquetValue(w.Out(), v, w.ScriptColumn(c))) {
        w.NoteUnfit(c);
        PutRowNull(w.Out());
    }
    return TWritten::Text;
}

}  // namespace

parquet::TColumnSpec ParquetColumnOf(const TScriptColumn& column) {
    parquet::TColumnSpec definition;
    definition.name = column.name;
    switch (KindOf(column)) {
        case TParquetKind::Boolean:
            definition.physical = TPhysical::Boolean;
            break;
        case TParquetKind::Int16:
            definition.physical = TPhysical::Int32;
            definition.logical = TLogical::Int16;
            break;
        case TParquetKind::Int32:
            definition.physical = TPhysical::Int32;
            break;
        case TParquetKind::Int64:
            definition.physical = TPhysical::Int64;
            break;
        case TParquetKind::Double:
            definition.physical = TPhysical::Double;
            break;
        case TParquetKind::Decimal:
            return parquet::DecimalColumn(column.name, column.precision, column.scale);
        case TParquetKind::Date:
            definition.physical = TPhysical::Int32;
            definition.logical = TLogical::Date;
            break;
        case TParquetKind::Time:
            definition.physical = TPhysical::Int32;
            definition.logical = TLogical::TimeMillis;
            break;
        case TParquetKind::TimeStamp:
            definition.physical = TPhysical::Int64;
            definition.logical = TLogical::TimestampMillis;
            break;
        case TParquetKind::Text:
            definition.physical = TPhysical::ByteArray;
            definition.logical = TLogical::String;
            break;
        case TParquetKind::Bytes:
            definition.physical = TPhysical::ByteArray;
            break;
    }
    return definition;
}

std::vector<std::pair<std::string, std::string>> ParquetMetadata(const std::string& table,
                                                                 const std::vector<TScriptColumn>& columns) {
    std::string types = "[";
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i != 0) types.push_back(',');
        AppendJsonString(types, columns[i].type->name);
    }
    types.push_back(']');
    return {{"quillex.table", table}, {"quillex.field_types", std::move(types)}};
}

// Rows in the encoding of output/ParquetRows.h: the values one after the other, the row ended
// by its end tag.
const TFormatRow kParquetFormat = {
    .format = TOutputFormat::Parquet,
    .name = "parquet",
    .extension = ".parquet",
    .fixedShape = true,
    .delimiter = "",
    .separator = kRowEndText,
    .linePrefix = "",
    .keyed = false,
    .framesRows = false,
    .valueWriter = &WriteParquetValue,
    .dialect = nullptr,
};

}  // namespace qz
