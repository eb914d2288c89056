#include "output/FieldText.h"

#include <algorithm>
#include <cstring>

#include "output/BoundedText.h"
#include "output/Formats.h"
#include "platform/Convert.h"
#include "platform/DateText.h"
#include "platform/DateTime.h"
#include "platform/DigitText.h"
#include "platform/Locale.h"
#include "platform/Text.h"
#include "platform/ValueText.h"

namespace qz {

void AppendQuoted(std::string& out, std::string_view value, std::string_view qualifier) {
    const size_t q = qualifier.size();
    if (q == 0) {
        out.append(value);
        return;
    }
    out.append(qualifier);
    if (q == 1) {
        const char c = qualifier[0];
        for (char ch : value) {
            if (ch == c) out.push_back(c);
            out.push_back(ch);
        }
    } else {
        // Walk the value from its last character to its first, building the qualified text
        // backwards: at each position the qualifier is inserted when the text from there on
        // (inserted qualifiers included) begins with it.
        std::string reversed;
        reversed.reserve(value.size() + q);
        const std::string qualifierReversed(qualifier.rbegin(), qualifier.rend());
        for (size_t p = value.size(); p-- > 0;) {
            reversed.push_back(value[p]);
            if (reversed.size() >= q &&
                std::equal(qualifierReversed.begin(), qualifierReversed.end(), reversed.end() - q)) {
                reversed.append(qualifierReversed);
            }
        }
        out.append(reversed.rbegin(), reversed.rend());
    }
    out.append(qualifier);
}

std::string QuoteValue(std::string_view value, std::string_view qualifier) {
    std::string out;
    AppendQuoted(out, value, qualifier);
    return out;
}

bool FieldSelected(std::string_view fieldList, std::string_view fieldName) {
    if (fieldList.empty()) return true;
    // ";" + list and ";" + name + ";", built by appends (GCC 12 warns falsely about the
    // operator + form in optimised builds).
    std::string list(1, ';');
    list.append(fieldList);
    std::string name(1, ';');
    name.append(AsciiLowerCase(fieldName));
    name.push_back(';');
    return list.find(name) != std::string::npos;
}

bool AppendFieldText(std::string& out, const Variant& value, const FieldTypeRow& type) {
    char buf[kValueTextRoom];
    char* end = nullptr;
    const bool withTime = type.timeAlwaysShown;
    if (WriteBoundedFieldText(buf, value, withTime, end)) {
        if (end == nullptr) return false;
        if (end != buf) digits::AppendRange(out, buf, end);
        return true;
    }
    switch (value.Type()) {
        case varString:
            out.append(value.StringValue());
            return true;
        case varOleStr:
            AppendWideToAnsi(out, value.WideValue());
            return true;
        case varDate:
            // Designators too long for the bounded texts.
            return withTime ? AppendDateTimeTextWithTime(out, value.DoubleValue())
                            : AppendDateTimeText(out, value.DoubleValue());
        default:
            break;
    }
    const size_t start = out.size();
    if (!AppendVarText(out, value)) return false;
    if (withTime &&
        std::find(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(),
                  Locale().timeSeparator) == out.end()) {
        DayAndTime split;
        double x = 0;
        if (value.Type() == varDate || value.Type() == varDouble || value.Type() == varSingle) {
            x = value.DoubleValue();
        }
        if (SplitDateTime(x, split)) {
            out.push_back(' ');
            AppendLongTime(out, split.ms);
        }
    }
    return true;
}

namespace {

// The plain texts from the record's bytes, one per decoder; each reads the field as its decoder
// reads a field of the usual width (adt/AdtDecode.h, fieldvalue) and writes what
// WriteBoundedFieldText writes for the value the decoder makes: nothing for Null.
namespace recordtext {

char* Text(char* p, const ByteReader& record, TFieldPlace f, std::string& scratch) {
    const std::string_view text = TrimControl(record.Slice(static_cast<int64_t>(f.at), f.length).Text(scratch));
    if (text.size() <= 32) {
        CopyShortText(p, text.data(), text.size());
    } else {
        std::memcpy(p, text.data(), text.size());
    }
    return p + text.size();
}

// The text of a Numeric field with decimals in the shape such fields nearly always have:
// [blanks][-]digits[.digits], then nothing but blanks and control characters, with at most 15
// significant digits, at most 15 before the point and, below one, at most four zeros after it.
// The decoder reads it as the double nearest to the decimal, whose 15-digit text is the decimal
// again: written here without its leading zeros, the fraction's trailing zeros or a bare point,
// and as "0" when it is zero. nullptr for any other shape: the decoder's way then writes it.
char* PlainDecimalText(char* p, std::string_view s) {
    size_t i = 0, end = s.size();
    while (end > 0 && static_cast<unsigned char>(s[end - 1]) <= ' ') --end;
    while (i < end && s[i] == ' ') ++i;
    const bool negative = i < end && s[i] == '-';
    if (negative) ++i;
    size_t whole = i;
    while (i < end && IsAsciiDigit(s[i])) ++i;
    size_t wholeEnd = i, fraction = i, fractionEnd = i;
    if (i < end && s[i] == '.') {
        fraction = ++i;
        while (i < end && IsAsciiDigit(s[i])) ++i;
        fractionEnd = i;
    }
    if (i != end || (wholeEnd == whole && fractionEnd == fraction)) return nullptr;
    while (whole < wholeEnd && s[whole] == '0') ++whole;
    while (fractionEnd > fraction && s[fractionEnd - 1] == '0') --fractionEnd;
    const size_t wholeDigits = wholeEnd - whole, fractionDigits = fractionEnd - fraction;
    if (wholeDigits == 0 && fractionDigits == 0) {
        *p = '0';
        return p + 1;
    }
    size_t significant = wholeDigits + fractionDigits;
    if (wholeDigits == 0) {
        size_t zeros = 0;
        while (s[fraction + zeros] == '0') ++zeros;
        if (zeros > 4) return nullptr;  // below 1E-5: the text has an exponent
        significant -= zeros;
    }
    if (significant > 15 || wholeDigits > 15) return nullptr;
    const char decimal = CachedLocale().decimalSeparator;
    if (negative) *p++ = '-';
    if (wholeDigits == 0) {
        *p++ = '0';
    } else {
        std::memcpy(p, s.data() + whole, wholeDigits);
        p += wholeDigits;
    }
    if (fractionDigits != 0) {
        *p++ = decimal;
        std::memcpy(p, s.data() + fraction, fractionDigits);
        p += fractionDigits;
    }
    return p;
}

// Numeric text: read as the decoder reads it; a text that is no number is written trimmed.
template <bool kDecimals>
char* Numeric(char* p, const ByteReader& record, TFieldPlace f, std::string& scratch) {
    const std::string_view text = record.Slice(static_cast<int64_t>(f.at), f.length).Text(scratch);
    if constexpr (kDecimals) {
        if (char* const end = PlainDecimalText(p, text)) return end;
    }
    NumericTextValue value;
    ReadNumericText(text, kDecimals, value);
    switch (value.kind) {
        case NumericTextValue::Kind::Null:
            return p;
        case NumericTextValue::Kind::Integer:
            return WriteIntegerText(p, value.integer);
        case NumericTextValue::Kind::Double:
            return WriteDoubleText(p, value.real);
        case NumericTextValue::Kind::Text:
            break;
    }
    if (!value.text.empty()) std::memcpy(p, value.text.data(), value.text.size());
    return p + value.text.size();
}

char* Logical(char* p, const ByteReader& record, TFieldPlace f, std::string&) {
    bool value = false;
    if (!fieldvalue::Logical(record, f.at, value)) return p;
    *p = value ? '1' : '0';
    return p + 1;
}

char* Date(char* p, const ByteReader& record, TFieldPlace f, std::string&) {
    int32_t julianDay = 0;
    if (!fieldvalue::Date(record, f.at, julianDay)) return p;
    return WriteDayAndTimeText(p, julianDay - kJulianDayOfDateZero, 0, false);
}

char* Double(char* p, const ByteReader& record, TFieldPlace f, std::string&) {
    double value = 0;
    if (!fieldvalue::Double(record, f.at, value)) return p;
    return WriteDoubleText(p, value);
}

char* Integer(char* p, const ByteReader& record, TFieldPlace f, std::string&) {
    int32_t value = 0;
    if (!fieldvalue::Integer(record, f.at, value)) return p;
    return WriteIntegerText(p, value);
}

char* ShortInt(char* p, const ByteReader& record, TFieldPlace f, std::string&) {
    int16_t value = 0;
    if (!fieldvalue::ShortInt(record, f.at, value)) return p;
    return WriteIntegerText(p, value);
}

char* Time(char* p, const ByteReader& record, TFieldPlace f, std::string&) {
    int32_t ms = 0;
    if (!fieldvalue::Time(record, f.at, ms)) return p;
    if (ms >= 0 && ms < kMsPerDay) return WriteDayAndTimeText(p, 0, ms, false);
    return WriteDateTimeText(p, static_cast<double>(ms) / static_cast<double>(kMsPerDay), false);
}

template <bool kAlwaysTime>
char* TimeStamp(char* p, const ByteReader& record, TFieldPlace f, std::string&) {
    int32_t julianDay = 0, ms = 0;
    if (!fieldvalue::TimeStamp(record, f.at, julianDay, ms)) return p;
    if (ms >= 0 && ms < kMsPerDay) return WriteDayAndTimeText(p, julianDay - kJulianDayOfDateZero, ms, kAlwaysTime);
    return WriteDateTimeText(p, TimeStampValue(julianDay, ms), kAlwaysTime);
}

char* Money(char* p, const ByteReader& record, TFieldPlace f, std::string&) {
    int64_t units = 0;
    if (!fieldvalue::Money(record, f.at, units)) return p;
    return WriteCurrencyText(p, units);
}

char* LongLong(char* p, const ByteReader& record, TFieldPlace f, std::string&) {
    int64_t value = 0;
    if (!fieldvalue::LongLong(record, f.at, value)) return p;
    return WriteIntegerText(p, value);
}

}  // namespace recordtext

// The decoders whose fields have a text from the bytes, with that text's routine.
struct TRecordTextRow {
    FieldDecodeFn decode;
    bool dateTime;  // the text is a date-time text (DateTimeTextFitsRoom)
    TRecordTextFn text;
    TRecordTextFn textAlwaysTime;  // for a type whose text always shows the time
};
constexpr TRecordTextRow kRecordTexts[] = {
    {&fielddecode::Logical, false, &recordtext::Logical, nullptr},
    {&fielddecode::Date, true, &recordtext::Date, nullptr},
    {&fielddecode::Double, false, &recordtext::Double, nullptr},
    {&fielddecode::Integer, false, &recordtext::Integer, nullptr},
    {&fielddecode::ShortInt, false, &recordtext::ShortInt, nullptr},
    {&fielddecode::Time, true, &recordtext::Time, nullptr},
    {&fielddecode::TimeStamp, true, &recordtext::TimeStamp<false>, &recordtext::TimeStamp<true>},
    {&fielddecode::Money, false, &recordtext::Money, nullptr},
    {&fielddecode::LongLong, false, &recordtext::LongLong, nullptr},
};

}  // namespace

TRecordTextFn RecordTextFor(const FieldTypeRow& type, int64_t start, uint32_t length, bool hasDecimals,
                            uint64_t dataLength, size_t maxText) {
    if (start < 0 || static_cast<uint64_t>(start) > dataLength || length > dataLength - static_cast<uint64_t>(start)) {
        return nullptr;
    }
    if (type.decode == &fielddecode::Text || type.decode == &fielddecode::Numeric) {
        if (length < 1 || length > maxText) return nullptr;
        if (type.decode == &fielddecode::Text) return &recordtext::Text;
        return hasDecimals ? &recordtext::Numeric<true> : &recordtext::Numeric<false>;
    }
    if (type.width == 0 || length != type.width) return nullptr;
    for (const TRecordTextRow& row : kRecordTexts) {
        if (row.decode != type.decode) continue;
        if (row.dateTime && !DateTimeTextFitsRoom()) return nullptr;
        if (type.timeAlwaysShown) return row.textAlwaysTime;
        return row.text;
    }
    return nullptr;
}

}  // namespace qz

namespace qz {

// The delimited text: its delimiter, qualifier and record separator are the options', its value
// texts the line writer's plain ones or the output options'.
const TFormatRow kTextFormat = {
    .format = TOutputFormat::Text,
    .name = "text",
    .extension = ".txt",
    .fixedShape = false,
    .delimiter = "",
    .separator = "",
    .linePrefix = "",
    .keyed = false,
    .framesRows = false,
    .valueWriter = nullptr,
    .dialect = nullptr,
};

}  // namespace qz
