/*
 * Turns a field's value into a TPortableValue, which is a kind plus a text, an integer, a real or
 * a boolean: the form the scripts and JSON lines write from. Read works from a decoded Variant,
 * and it goes back to the file's bytes for fields whose decoded value loses some of them.
 * FromRecordFor picks a function that reads the value straight from a record's bytes, by the
 * field's decoder and width. Each decimal text passes through ReadPlainDecimal, which gives a
 * plain form and its digit counts. A value's text may be a view of the reader's buffers (text_,
 * bytes_, date_), so it holds only until the next call that reuses that buffer.
 */
#include "output/PortableValue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "adt/QzADT.h"
#include "output/ValueEncoders.h"
#include "platform/Convert.h"
#include "platform/DateTime.h"
#include "platform/Text.h"
#include "platform/ValueText.h"

namespace qz {

namespace {

// An exponent beyond this, either way, makes a number of more than a thousand digits: no
// table holds one as a value.
constexpr int32_t kLargestExponent = 1000;

}  // namespace

// Parses an optional sign, whole digits, an optional fraction and an optional exponent between
// spaces, with nothing else allowed. The result is a view of text when text is already plain, and
// of buffer otherwise. wholeDigits excludes leading zeros and fractionDigits excludes trailing
// zeros. For example, "  007.50" gives "7.50" with counts 1 and 1, and ".5" gives "0.5".
bool ReadPlainDecimal(std::string_view text, std::string& buffer, std::string_view& result, int32_t& wholeDigits,
                      int32_t& fractionDigits) {
    size_t i = 0;
    size_t end = text.size();
    while (i < end && text[i] == ' ') ++i;
    while (end > i && text[end - 1] == ' ') --end;
    bool negative = false;
    // Records a '-' sign; a '+' sign is skipped.
    if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const size_t wholeStart = i;
    while (i < end && IsAsciiDigit(text[i])) ++i;
    const std::string_view whole = text.substr(wholeStart, i - wholeStart);
    std::string_view fraction;
    if (i < end && text[i] == '.') {
        const size_t fractionStart = ++i;
        while (i < end && IsAsciiDigit(text[i])) ++i;
        fraction = text.substr(fractionStart, i - fractionStart);
    }
    // At least one digit before or after the point is needed, so "", "." and "-" are not numbers.
    // This also means a non-space character exists for find_first_not_of below.
    if (whole.empty() && fraction.empty()) return false;
    int32_t exponent = 0;
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < end && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        const size_t expStart = i;
        for (; i < end && IsAsciiDigit(text[i]); ++i) {
            exponent = exponent * 10 + (text[i] - '0');
            // The check runs on each digit, so the exponent cannot overflow int32_t however many
            // digits are written.
            if (exponent > kLargestExponent) return false;
        }
        if (i == expStart) return false;
        if (negativeExponent) exponent = -exponent;
    }
    if (i != end) return false;

    if (exponent == 0) {
        // The usual number: written straight from its parts.
        std::string_view w = whole;
        while (!w.empty() && w.front() == '0') w.remove_prefix(1);
        size_t significant = fraction.size();
        while (significant > 0 && fraction[significant - 1] == '0') --significant;
        wholeDigits = static_cast<int32_t>(w.size());
        fractionDigits = static_cast<int32_t>(significant);
        const bool zero = w.empty() && significant == 0;
        // No '+', no leading zero but that of "0.", no point without digits after it, no minus
        // before a zero: the text is its own plain form.
        const size_t first = text.find_first_not_of(' ');
        // A point with no digits after it, as in "5.", must be dropped, so that text is rebuilt.
        const bool pointWithoutFraction = fraction.empty() && text[end - 1] == '.';
        // "0.5" keeps its single leading zero, while "00.5", "-0.0" and "+1" are rebuilt into
        // "0.5", "0.0" and "1".
        if (text[first] != '+' && !(negative && zero) && !pointWithoutFraction &&
            !whole.empty() && (whole.size() == w.size() || (whole.size() == 1 && w.empty()))) {
            result = text.substr(first, end - first);
            return true;
        }
        // The trailing zeros of the fraction are kept in the text even though fractionDigits
        // leaves them out. A negative zero loses its sign.
        const size_t size = (negative && !zero ? 1 : 0) + std::max<size_t>(w.size(), 1) +
                            (fraction.empty() ? 0 : fraction.size() + 1);
        buffer.resize(size);
        char* p = buffer.data();
        if (negative && !zero) *p++ = '-';
        if (w.empty()) {
            *p++ = '0';
        } else {
            std::memcpy(p, w.data(), w.size());
            p += w.size();
        }
        if (!fraction.empty()) {
            *p++ = '.';
            std::memcpy(p, fraction.data(), fraction.size());
        }
        result = buffer;
        return true;
    }
    // The digits without the point, and where the point stands among them after the exponent.
    std::string digits;
    digits.reserve(whole.size() + fraction.size());
    digits.append(whole).append(fraction);
    // Example: "1.5e2" gives the digits "15" and a point at 1 + 2 = 3. One zero is appended, so
    // the shifted text is "150.", which becomes "150". "12e-3" puts the point at -1, so one zero
    // goes in front and ".012" becomes "0.012".
    int64_t point = static_cast<int64_t>(whole.size()) + exponent;
    // Only the zeros that the exponent moves the point across are added; the digits as written
    // (trailing zeros of the fraction included) are kept.
    if (point < 0) {
        digits.insert(0, static_cast<size_t>(-point), '0');
        point = 0;
    } else if (point > static_cast<int64_t>(digits.size())) {
        digits.append(static_cast<size_t>(point) - digits.size(), '0');
    }
    std::string shifted;
    if (negative) shifted.push_back('-');
    shifted.append(digits, 0, static_cast<size_t>(point)).push_back('.');
    shifted.append(digits, static_cast<size_t>(point), std::string::npos);
    // The shifted text has no exponent, so this call takes the plain branch and never recurses
    // again. It also sets the digit counts.
    if (!ReadPlainDecimal(shifted, buffer, result, wholeDigits, fractionDigits)) return false;
    // The view may be of shifted itself.
    if (result.data() != buffer.data()) buffer.assign(result);
    result = buffer;
    return true;
}

TPortableValue TPortableReader::Decimal(std::string_view text) {
    TPortableValue v;
    // The plain form goes to text_ when it has to be rebuilt, or stays a view of the given text.
    // The value is Unfit when the text is not a number.
    if (!ReadPlainDecimal(text, text_, v.text, v.wholeDigits, v.fractionDigits)) {
        v.kind = TValueKind::Unfit;
        return v;
    }
    v.kind = TValueKind::Decimal;
    return v;
}

TPortableValue TPortableReader::Text(std::string_view bytes) {
    text_.clear();
    // The bytes are converted from the table's code page to UTF-8 in text_.
    if (page_ != nullptr) AppendCodePageAsUtf8(text_, bytes, *page_);
    TPortableValue v;
    v.kind = TValueKind::Text;
    v.text = text_;
    return v;
}

namespace {

// Whether a memo value was read empty because there is no memo file (or one that counts as
// none): the decoder gives Null for a memo of length 0, so any other value the missing file
// could not give.
bool MemoValueMissing(const TADT& reader, const Variant& value) {
    const AdtMemoFile& memo = reader.MemoFile();
    const VarType type = value.Type();
    // Only when the memo file was looked up and found absent.
    return memo.LookedUp() && !memo.Present() && type != varNull && type != varEmpty;
}

}  // namespace

TPortableValue TPortableReader::CurrencyAmount(double x) {
    // An amount held as a double: its exact decimal (NaN and the infinities stay doubles, which a
    // numeric column of the scripts cannot hold).
    if (std::isfinite(x)) {
        bytes_.clear();
        // The exact decimal of the double, so no digit is lost before the amount is rounded to its
        // column.
        AppendExactDouble(bytes_, x);
        return Decimal(bytes_);
    }
    TPortableValue v;
    v.kind = TValueKind::Float;
    v.real = x;
    return v;
}

TPortableValue TPortableReader::MoneyAmount(int64_t units) {
    // Made in bytes_, which the value's text may be a view of.
    char buf[kValueTextRoom];
    // The integer units are written as a decimal text, which then goes through Decimal like any
    // other.
    const char* end = WriteCurrencyText(buf, units);
    bytes_.assign(buf, static_cast<size_t>(end - buf));
    return Decimal(bytes_);
}

TPortableValue TPortableReader::DateTime(double x, const FieldTypeRow& type) {
    TPortableValue v;
    const char* end = WriteIsoDateTime(date_, x, type);
    // A date or time that WriteIsoDateTime cannot write is Unfit, not Null.
    if (end == nullptr) {
        v.kind = TValueKind::Unfit;
        return v;
    }
    // The kind follows the field's type, not the value, so a Time field gives Time even when the
    // value carries a date.
    v.kind = type.dateTime == TDateTimeKind::Date   ? TValueKind::Date
             : type.dateTime == TDateTimeKind::Time ? TValueKind::Time
                                                    : TValueKind::TimeStamp;
    v.text = std::string_view(date_, static_cast<size_t>(end - date_));
    return v;
}

// Each reads the field as its decoder reads a field of the usual width (adt/AdtDecode.h,
// fieldvalue) and gives what Read gives the value the decoder makes.
struct TPortableReader::FromRecord {
    // A null pointer means the field is blank, and the default value is Null.
    static TPortableValue Integer(const int64_t* value) {
        TPortableValue v;
        if (value != nullptr) {
            v.kind = TValueKind::Integer;
            v.integer = *value;
        }
        return v;
    }
    static TPortableValue Logical(TPortableReader&, const ByteReader& r, size_t at, uint32_t, const FieldTypeRow&) {
        TPortableValue v;
        bool value = false;
        if (fieldvalue::Logical(r, at, value)) {
            v.kind = TValueKind::Boolean;
            v.boolean = value;
        }
        return v;
    }
    static TPortableValue Int32(TPortableReader&, const ByteReader& r, size_t at, uint32_t, const FieldTypeRow&) {
        int32_t value = 0;
        const bool present = fieldvalue::Integer(r, at, value);
        // Widened to the one 64-bit integer every integer kind shares.
        const int64_t wide = value;
        return Integer(present ? &wide : nullptr);
    }
    static TPortableValue Int16(TPortableReader&, const ByteReader& r, size_t at, uint32_t, const FieldTypeRow&) {
        int16_t value = 0;
        const bool present = fieldvalue::ShortInt(r, at, value);
        const int64_t wide = value;
        return Integer(present ? &wide : nullptr);
    }
    static TPortableValue Int64(TPortableReader&, const ByteReader& r, size_t at, uint32_t, const FieldTypeRow&) {
        int64_t value = 0;
        return Integer(fieldvalue::LongLong(r, at, value) ? &value : nullptr);
    }
    static TPortableValue Double(TPortableReader& reader, const ByteReader& r, size_t at, uint32_t,
                                 const FieldTypeRow& type) {
        TPortableValue v;
        double value = 0;
        if (!fieldvalue::Double(r, at, value)) return v;
        // A Currency kept as a double goes through its exact decimal, as in Read.
        if (type.number == TNumberKind::Currency) return reader.CurrencyAmount(value);
        v.kind = TValueKind::Float;
        v.real = value;
        return v;
    }
    static TPortableValue Money(TPortableReader& reader, const ByteReader& r, size_t at, uint32_t, const FieldTypeRow&) {
        int64_t units = 0;
        if (!fieldvalue::Money(r, at, units)) return TPortableValue{};
        return reader.MoneyAmount(units);
    }
    static TPortableValue Date(TPortableReader& reader, const ByteReader& r, size_t at, uint32_t,
                               const FieldTypeRow& type) {
        int32_t julianDay = 0;
        if (!fieldvalue::Date(r, at, julianDay)) return TPortableValue{};
        // The value counts days from the date zero, as DateTime reads a date.
        return reader.DateTime(static_cast<double>(julianDay - kJulianDayOfDateZero), type);
    }
    static TPortableValue Time(TPortableReader& reader, const ByteReader& r, size_t at, uint32_t,
                               const FieldTypeRow& type) {
        int32_t ms = 0;
        if (!fieldvalue::Time(r, at, ms)) return TPortableValue{};
        // The milliseconds become a fraction of a day, so 12:00 gives 0.5.
        return reader.DateTime(static_cast<double>(ms) / static_cast<double>(kMsPerDay), type);
    }
    static TPortableValue TimeStamp(TPortableReader& reader, const ByteReader& r, size_t at, uint32_t,
                                    const FieldTypeRow& type) {
        int32_t julianDay = 0, ms = 0;
        if (!fieldvalue::TimeStamp(r, at, julianDay, ms)) return TPortableValue{};
        return reader.DateTime(TimeStampValue(julianDay, ms), type);
    }
    // An 8-bit text, trimmed, in UTF-8.
    static TPortableValue Text(TPortableReader& reader, const ByteReader& r, size_t at, uint32_t length,
                               const FieldTypeRow&) {
        // The slice's bytes are copied into bytes_, and Text then converts them into text_, so the
        // two buffers do not overlap.
        return reader.Text(TrimControl(r.Slice(static_cast<int64_t>(at), length).Text(reader.bytes_)));
    }
    // RAW: the bytes untrimmed.
    static TPortableValue Raw(TPortableReader& reader, const ByteReader& r, size_t at, uint32_t length,
                              const FieldTypeRow&) {
        TPortableValue v;
        v.kind = TValueKind::Bytes;
        v.text = r.Slice(static_cast<int64_t>(at), length).Text(reader.bytes_);
        return v;
    }
    // Numeric: every digit as written; Null when blank.
    static TPortableValue Numeric(TPortableReader& reader, const ByteReader& r, size_t at, uint32_t length,
                                  const FieldTypeRow&) {
        // Only the right side is trimmed here; ReadPlainDecimal itself skips leading spaces.
        const std::string_view digits = TrimControlRight(r.Slice(static_cast<int64_t>(at), length).Text(reader.bytes_));
        if (digits.empty()) return TPortableValue{};
        return reader.Decimal(digits);
    }
};

TPortableFromRecordFn TPortableReader::FromRecordFor(const FieldTypeRow& type, int64_t start, uint32_t length,
                                                     uint64_t dataLength) {
    // start is checked against dataLength first, so dataLength - start cannot underflow in the
    // length test.
    if (start < 0 || static_cast<uint64_t>(start) > dataLength || length > dataLength - static_cast<uint64_t>(start)) {
        return nullptr;
    }
    if (type.decode == &fielddecode::Text || type.decode == &fielddecode::Numeric) {
        // Text and Numeric fields take any length of at least one byte; every other field must
        // match its type's width exactly.
        if (length < 1) return nullptr;
        if (type.decode == &fielddecode::Numeric) return &FromRecord::Numeric;
        return type.binary ? &FromRecord::Raw : &FromRecord::Text;
    }
    if (type.width == 0 || length != type.width) return nullptr;
    struct Row {
        FieldDecodeFn decode;
        TPortableFromRecordFn read;
    };
    // The lookup is by the decoder function itself. A field whose decoder is not in this table
    // gets no record reader.
    static constexpr Row kRows[] = {
        {&fielddecode::Logical, &FromRecord::Logical},     {&fielddecode::Date, &FromRecord::Date},
        {&fielddecode::Double, &FromRecord::Double},       {&fielddecode::Integer, &FromRecord::Int32},
        {&fielddecode::ShortInt, &FromRecord::Int16},      {&fielddecode::Time, &FromRecord::Time},
        {&fielddecode::TimeStamp, &FromRecord::TimeStamp}, {&fielddecode::Money, &FromRecord::Money},
        {&fielddecode::LongLong, &FromRecord::Int64},
    };
    for (const Row& row : kRows) {
        if (row.decode == type.decode) return row.read;
    }
    return nullptr;
}

TPortableValue TPortableReader::Read(const TADT* reader, int32_t field, const FieldTypeRow& type,
                                     const Variant& value) {
    TPortableValue v;
    // A memo value that a missing memo file could not give is Null, not the empty text.
    if (type.memo && reader != nullptr && MemoValueMissing(*reader, value)) return v;
    // Fields whose decoded value loses bytes the file holds: RAW (untrimmed), NChar and
    // NVarChar (their UTF-16 straight to UTF-8) and Numeric (every digit as written; Null when
    // blank, as the decoder reads it).
    if (reader != nullptr && ReadsFieldBytes(type)) {
        if (type.binary) {
            v.kind = TValueKind::Bytes;
            v.text = reader->FieldRawBytes(field, bytes_);
            return v;
        }
        if (type.wide) {
            text_.clear();
            AppendWideAsUtf8(text_, reader->FieldWideText(field, wide_));
            v.kind = TValueKind::Text;
            v.text = text_;
            return v;
        }
        // Here only Numeric is left; its raw digits are read as written, so none is lost.
        const std::string_view digits = TrimControlRight(reader->FieldRawBytes(field, bytes_));
        if (digits.empty()) return v;
        return Decimal(digits);
    }
    const VarType valueType = value.Type();
    // Empty and Null both become the default Null value.
    if (valueType == varEmpty || valueType == varNull) return v;
    switch (valueType) {
        case varBoolean:
            v.kind = TValueKind::Boolean;
            v.boolean = value.BooleanValue();
            return v;
        case varSmallint:
        case varInteger:
        case varByte:
        case varInt64:
            v.kind = TValueKind::Integer;
            v.integer = value.Int64Value();
            return v;
        case varSingle:
        case varDouble:
            // Currency gives a decimal, or a Float for NaN and the infinities.
            if (type.number == TNumberKind::Currency) return CurrencyAmount(value.DoubleValue());
            v.kind = TValueKind::Float;
            v.real = value.DoubleValue();
            return v;
        case varCurrency:
            return MoneyAmount(value.CurrencyUnits());
        case varDate:
            return DateTime(value.DoubleValue(), type);
        case varString:
            if (type.binary) {
                v.kind = TValueKind::Bytes;  // Binary, Image
                v.text = value.StringValue();
                return v;
            }
            // A Numeric decoded as a string is parsed as a decimal, and it is Unfit when it is no
            // number.
            if (type.number == TNumberKind::Numeric) return Decimal(value.StringValue());
            return Text(value.StringValue());
        case varOleStr:
            text_.clear();
            AppendWideAsUtf8(text_, value.WideValue());
            v.kind = TValueKind::Text;
            v.text = text_;
            return v;
        default:
            text_.clear();
            // Any other Variant type is written as text when AppendVarText can write it, and is
            // Unfit otherwise.
            if (!AppendVarText(text_, value)) {
                v.kind = TValueKind::Unfit;
                return v;
            }
            v.kind = TValueKind::Text;
            v.text = text_;
            return v;
    }
}

}  // namespace qz
