// Parquet files: each record a row in the encoding of output/ParquetRows.h, which the row sink
// hands to the Parquet writer.
#include "output/ParquetFormat.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "adt/AdtDecode.h"
#include "output/LineWriter.h"
#include "output/ParquetRows.h"
#include "platform/DateTime.h"
#include "platform/Text.h"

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
        if (!IsAsciiDigit(c)) return false;
        if (u == 0 && c == '0') continue;
        if (++wholeDigits > precision - scale) return false;
        u = u * 10 + (c - '0');
    }
    const auto kept = static_cast<size_t>(scale);
    for (size_t i = 0; i < kept; ++i) {
        const char c = i < fraction.size() ? fraction[i] : '0';
        if (!IsAsciiDigit(c)) return false;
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
        if (!IsAsciiDigit(text[i])) return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// The day of an ISO date "YYYY-MM-DD" at the text's start, in days from 1970-01-01.
bool ReadIsoDay(std::string_view text, int64_t& days) {
    const int32_t year = DigitsAt(text, 0, 4), month = DigitsAt(text, 5, 2), day = DigitsAt(text, 8, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || text[4] != '-' || text[7] != '-') return false;
    days = DayNumber(year, month, day) - kDayOfUnixEpoch;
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

// The usual values straight from the record's bytes, each as AppendParquetValue writes the value
// the scripts read (a Null field is Null); what lies outside the usual (a date outside the
// calendar, a time past its day, a Currency amount beyond its digits, a long text) is left to
// WriteParquetValue, which counts what its column cannot hold.
namespace fromrecord {

bool Null(TLineWriter& w) {
    PutRowNull(w.Out());
    return true;
}

// A fixed-size field as its reader reads it (false: Null), its value put as the row holds it.
template <typename T, bool (*kRead)(const ByteReader&, size_t, T&), auto kPut>
bool Fixed(TLineWriter& w, const TColumnPlan& c, const ByteReader& r) {
    T value{};
    if (!kRead(r, c.place.at, value)) return Null(w);
    kPut(w.Out(), value);
    return true;
}

// A Currency amount (a double) in 1/10000 units as WriteParquetValue makes it: the double's
// shortest decimal text (AppendExactDouble), rounded to 4 decimals half away from zero. That text
// lies within half a unit of the double's last place from its exact value, so the exact value
// rounds the same unless a half lies that near it; false then, and for NaN, the infinities and
// 15 whole digits or more.
bool CurrencyUnits(double x, __int128& unscaled) {
    if (!std::isfinite(x) || std::fabs(x) >= 1e15) return false;
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    const auto biased = static_cast<int32_t>((bits >> 52) & 0x7FF);
    uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
    if (biased != 0) mantissa |= uint64_t{1} << 52;
    const int32_t exponent = (biased != 0 ? biased : 1) - 1075;  // |x| = mantissa * 2^exponent
    if (exponent >= 0) return false;  // not below 2^52, past the bound checked above
    // |x| * 10000 = n / 2^shift, n < 2^67: a shift of 68 or more leaves less than a half, far
    // from it.
    const unsigned __int128 n = static_cast<unsigned __int128>(mantissa) * 10000;
    const int32_t shift = -exponent;
    unsigned __int128 units = 0;
    if (shift < 68) {
        units = n >> shift;
        const unsigned __int128 rest = n - (units << shift);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
        // Half a unit of the last place, in the same 2^-shift steps: 10000 / 2.
        constexpr unsigned __int128 kHalfLastPlace = 5000;
        if (rest + kHalfLastPlace >= half && rest <= half + kHalfLastPlace) return false;
        if (rest > half) ++units;
    }
    if (units >= static_cast<unsigned __int128>(10'000'000'000'000'000'000ull)) return false;
    unscaled = (bits >> 63) != 0 ? -static_cast<__int128>(units) : static_cast<__int128>(units);
    return true;
}

bool Currency(TLineWriter& w, const TColumnPlan& c, const ByteReader& r) {
    double value = 0;
    if (!fieldvalue::Double(r, c.place.at, value)) return Null(w);
    __int128 unscaled = 0;
    if (!CurrencyUnits(value, unscaled)) return false;
    PutRowDecimal(w.Out(), unscaled);
    return true;
}

bool InCalendar(int64_t day) { return day >= kMinDay && day <= kMaxDay; }
bool InDay(int32_t ms) { return ms >= 0 && ms < kMsPerDay; }

bool Date(TLineWriter& w, const TColumnPlan& c, const ByteReader& r) {
    int32_t julianDay = 0;
    if (!fieldvalue::Date(r, c.place.at, julianDay)) return Null(w);
    const int64_t day = int64_t{julianDay} - kJulianDayOfDateZero;
    if (!InCalendar(day)) return false;
    PutRowInt32(w.Out(), static_cast<int32_t>(day - kDayOfUnixEpoch));
    return true;
}

bool Time(TLineWriter& w, const TColumnPlan& c, const ByteReader& r) {
    int32_t ms = 0;
    if (!fieldvalue::Time(r, c.place.at, ms)) return Null(w);
    if (!InDay(ms)) return false;
    PutRowInt32(w.Out(), ms);
    return true;
}

bool TimeStamp(TLineWriter& w, const TColumnPlan& c, const ByteReader& r) {
    int32_t julianDay = 0, ms = 0;
    if (!fieldvalue::TimeStamp(r, c.place.at, julianDay, ms)) return Null(w);
    const int64_t day = int64_t{julianDay} - kJulianDayOfDateZero;
    if (!InCalendar(day) || !InDay(ms)) return false;
    PutRowInt64(w.Out(), (day - kDayOfUnixEpoch) * kMsPerDay + ms);
    return true;
}

// An 8-bit text, trimmed, in UTF-8, written into the line's chunk where it surely fits.
bool Text(TLineWriter& w, const TColumnPlan& c, const ByteReader& r) {
    const CodePage* page = w.TextCodePage();
    if (page == nullptr) return false;
    const std::string_view bytes = TrimControl(r.Slice(static_cast<int64_t>(c.place.at), c.place.length).Text(w.Scratch()));
    constexpr size_t kHead = 1 + sizeof(uint32_t);  // the tag and the length
    const size_t most = kHead + bytes.size() * kMostUtf8PerByte;
    if (most > TLineOut::kChunkSize) return false;
    char* const p = w.Out().Room(most);
    char* const end = WriteCodePageAsUtf8(p + kHead, bytes, *page);
    const auto length = static_cast<uint32_t>(end - (p + kHead));
    p[0] = static_cast<char>(TRowTag::Bytes);
    std::memcpy(p + 1, &length, sizeof length);
    w.Out().MoveTo(end);
    return true;
}

// Numeric of at most 18 digits, written in its plainest form: blanks, "-", digits, and "." with
// digits after it. What has more digits than the column or another form goes the general way.
bool Numeric(TLineWriter& w, const TColumnPlan& c, const ByteReader& r) {
    const std::string_view field = r.Slice(static_cast<int64_t>(c.place.at), c.place.length).Text(w.Scratch());
    const TScriptColumn& column = w.ScriptColumn(c);
    size_t i = 0, end = field.size();
    while (i < end && field[i] == ' ') ++i;
    while (end > i && field[end - 1] == ' ') --end;
    const bool negative = i < end && field[i] == '-';
    if (negative) ++i;
    uint64_t units = 0;
    int32_t whole = 0;  // digits before the point, leading zeros not counted
    const size_t wholeStart = i;
    for (; i < end && IsAsciiDigit(field[i]); ++i) {
        const int digit = field[i] - '0';
        if (units == 0 && digit == 0) continue;
        if (++whole > column.precision - column.scale) return false;
        units = units * 10 + static_cast<uint64_t>(digit);
    }
    if (i == wholeStart) return false;
    int32_t decimals = 0;
    if (i < end && field[i] == '.') {
        const size_t fractionStart = ++i;
        for (; i < end && IsAsciiDigit(field[i]); ++i) {
            const int digit = field[i] - '0';
            if (decimals < column.scale) {
                units = units * 10 + static_cast<uint64_t>(digit);
                ++decimals;
            } else if (digit != 0) {
                return false;  // more decimals than the column
            }
        }
        if (i == fractionStart) return false;
    }
    if (i != end) return false;
    for (; decimals < column.scale; ++decimals) units *= 10;
    const auto unscaled = static_cast<__int128>(units);
    PutRowDecimal(w.Out(), negative ? -unscaled : unscaled);
    return true;
}

// RAW: the bytes untrimmed.
bool Raw(TLineWriter& w, const TColumnPlan& c, const ByteReader& r) {
    return PutRowBytes(w.Out(), r.Slice(static_cast<int64_t>(c.place.at), c.place.length).Text(w.Scratch()));
}

// The value writer of a column read from the record: the routine, or where it leaves the value,
// WriteParquetValue.
template <bool (*kRoutine)(TLineWriter&, const TColumnPlan&, const ByteReader&)>
TWritten FromRecord(TLineWriter& w, const TColumnPlan& c, const Variant& value) {
    const ByteReader* record = w.ColumnRecord();
    if (record != nullptr && kRoutine(w, c, *record)) return TWritten::Text;
    return WriteParquetValue(w, c, value);
}

}  // namespace fromrecord

TValueWriter ParquetValueFromRecordFor(const TScriptColumn& column, const CodePage*) {
    using fromrecord::Fixed;
    using fromrecord::FromRecord;
    struct Row {
        FieldDecodeFn decode;
        TParquetKind kind;
        TValueWriter write;
    };
    static constexpr Row kRows[] = {
        {&fielddecode::Logical, TParquetKind::Boolean, &FromRecord<&Fixed<bool, &fieldvalue::Logical, &PutRowBoolean>>},
        {&fielddecode::ShortInt, TParquetKind::Int16, &FromRecord<&Fixed<int16_t, &fieldvalue::ShortInt, &PutRowInt32>>},
        {&fielddecode::Integer, TParquetKind::Int32, &FromRecord<&Fixed<int32_t, &fieldvalue::Integer, &PutRowInt32>>},
        {&fielddecode::LongLong, TParquetKind::Int64, &FromRecord<&Fixed<int64_t, &fieldvalue::LongLong, &PutRowInt64>>},
        {&fielddecode::Double, TParquetKind::Double, &FromRecord<&Fixed<double, &fieldvalue::Double, &PutRowDouble>>},
        {&fielddecode::Double, TParquetKind::Decimal, &FromRecord<&fromrecord::Currency>},
        // Every 64-bit amount of 1/10000 units fits the column's 19 digits.
        {&fielddecode::Money, TParquetKind::Decimal, &FromRecord<&Fixed<int64_t, &fieldvalue::Money, &PutRowDecimal>>},
        {&fielddecode::Date, TParquetKind::Date, &FromRecord<&fromrecord::Date>},
        {&fielddecode::Time, TParquetKind::Time, &FromRecord<&fromrecord::Time>},
        {&fielddecode::TimeStamp, TParquetKind::TimeStamp, &FromRecord<&fromrecord::TimeStamp>},
        {&fielddecode::Text, TParquetKind::Text, &FromRecord<&fromrecord::Text>},
        {&fielddecode::Text, TParquetKind::Bytes, &FromRecord<&fromrecord::Raw>},
    };
    const TParquetKind kind = KindOf(column);
    if (column.type->decode == &fielddecode::Numeric) {
        // Digits enough for 64 bits.
        return kind == TParquetKind::Decimal && column.precision <= 18 ? &FromRecord<&fromrecord::Numeric> : nullptr;
    }
    // The amounts are decimals of 4 places in 19 digits.
    if (kind == TParquetKind::Decimal && (column.precision != 19 || column.scale != 4)) return nullptr;
    for (const Row& row : kRows) {
        if (row.decode == column.type->decode && row.kind == kind) return row.write;
    }
    return nullptr;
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
    .recordValueWriterFor = &ParquetValueFromRecordFor,
};

}  // namespace qz
