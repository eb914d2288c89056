// The values of JSON lines and the scripts written straight from a record's bytes, for the
// columns whose value the line writer reads from the record (output/LineWriter.h): a writer per
// field type, chosen once per column, that writes what the format's own value writer writes for
// the value TPortableReader::FromRecordFor reads from the same bytes, without the portable value
// between the two. A value outside its usual text (a date without one, a double that is no
// short decimal, a text that needs escaping or another code page) or that its column may not
// hold goes to the format's own writer, which reads it from the record again.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "adt/QzADT.h"
#include "output/LineWriter.h"
#include "output/ValueEncoders.h"
#include "platform/DateTime.h"
#include "platform/Locale.h"
#include "platform/Text.h"
#include "platform/ValueText.h"

namespace qz {

// Whether no byte of text is a control character (below 0x20), a or b, and with kAsciiOnly none
// is 0x80 or above either, eight bytes at a time (the text's last bytes in a word that overlaps
// the bytes before them). A subtraction in a word borrows into the next byte only from a byte
// that is itself one of those looked for, so that the answer is exact.
template <bool kAsciiOnly>
inline bool TextWithout(std::string_view text, char a, char b) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHigh = kOnes * 0x80;
    // The high bit of a byte below 0x80 is set here where the byte of w is zero.
    auto zeroBytes = [](uint64_t w) { return (w - kOnes) & ~w & kHigh; };
    auto clean = [&](uint64_t w) {
        if (kAsciiOnly && (w & kHigh) != 0) return false;
        const uint64_t below32 = (w - kOnes * 0x20) & ~w & kHigh;
        return (below32 | zeroBytes(w ^ (kOnes * static_cast<unsigned char>(a))) |
                zeroBytes(w ^ (kOnes * static_cast<unsigned char>(b)))) == 0;
    };
    const char* const data = text.data();
    const size_t size = text.size();
    if (size >= 8) {
        uint64_t w = 0;
        for (size_t i = 0; i + 8 <= size; i += 8) {
            std::memcpy(&w, data + i, 8);
            if (!clean(w)) return false;
        }
        // The last bytes in a word that ends with the text (overlapping bytes tested already).
        std::memcpy(&w, data + size - 8, 8);
        return clean(w);
    }
    if (size >= 4) {
        // Two words of four bytes, overlapping where the text is shorter than eight.
        uint32_t first = 0, last = 0;
        std::memcpy(&first, data, 4);
        std::memcpy(&last, data + size - 4, 4);
        return clean(first | (uint64_t{last} << 32));
    }
    for (size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c < 0x20 || (kAsciiOnly && c >= 0x80) || data[i] == a || data[i] == b) return false;
    }
    return true;
}

// The writers of a format F, which gives its texts:
//   General                   its value writer
//   kNull, kTrue, kFalse      the texts of Null and the Booleans
//   kQuote                    the quote around a date's or a text's characters ('\0': none)
//   kTimeStampT               a timestamp's date and time joined by 'T' instead of ' '
//   kTimeWithDate             a Time value outside its day (written with its date) is held
//   kSpecial1, kSpecial2      the printable ASCII characters that a text may not hold as they are
//   DecimalFits(w, c, whole, fraction)   whether the column holds a decimal of so many digits
//                             before and after the point unchanged
template <class F>
struct TRecordValues {
    static TValueWriter For(const TScriptColumn& column, const CodePage* page) {
        const FieldTypeRow& type = *column.type;
        const FieldDecodeFn decode = type.decode;
        if (decode == &fielddecode::Logical) return &Logical;
        if (decode == &fielddecode::Integer) return &Integer<int32_t>;
        if (decode == &fielddecode::ShortInt) return &Integer<int16_t>;
        if (decode == &fielddecode::LongLong) return &Integer<int64_t>;
        if (decode == &fielddecode::Double) {
            if (type.number == TNumberKind::Float) return &Float;
            if (type.number == TNumberKind::Currency) return &CurrencyAmount;
            return nullptr;
        }
        // Money's text has the point that a decimal has only with the locale's '.'.
        if (decode == &fielddecode::Money) return CachedLocale().decimalSeparator == '.' ? &Money : nullptr;
        if (decode == &fielddecode::Date) return &DateTime<kDate>;
        if (decode == &fielddecode::Time) return &DateTime<kTime>;
        if (decode == &fielddecode::TimeStamp) return &DateTime<kTimeStamp>;
        if (decode == &fielddecode::Numeric) return &Numeric;
        // An 8-bit text in ASCII is its own UTF-8 in every code page.
        if (decode == &fielddecode::Text && !type.binary && page != nullptr) return &Text;
        if (decode == &fielddecode::MemoText && !type.binary && page != nullptr) return &Memo;
        return nullptr;
    }

private:
    static TWritten Null(TLineWriter& w) {
        w.Out().append(F::kNull);
        return TWritten::Text;
    }

    static TWritten Logical(TLineWriter& w, const TColumnPlan& c, const Variant& value) {
        const ByteReader* r = w.ColumnRecord();
        if (r == nullptr) return F::General(w, c, value);
        bool b = false;
        if (!fieldvalue::Logical(*r, c.place.at, b)) return Null(w);
        w.Out().append(b ? F::kTrue : F::kFalse);
        return TWritten::Text;
    }

    template <class T>
    static TWritten Integer(TLineWriter& w, const TColumnPlan& c, const Variant& value) {
        const ByteReader* r = w.ColumnRecord();
        if (r == nullptr) return F::General(w, c, value);
        T x = 0;
        bool present = false;
        if constexpr (sizeof(T) == 2) {
            present = fieldvalue::ShortInt(*r, c.place.at, x);
        } else if constexpr (sizeof(T) == 4) {
            present = fieldvalue::Integer(*r, c.place.at, x);
        } else {
            present = fieldvalue::LongLong(*r, c.place.at, x);
        }
        if (!present) return Null(w);
        TLineOut& out = w.Out();
        out.MoveTo(WriteIntegerText(out.Room(kValueTextRoom), x));
        return TWritten::Text;
    }

    // A double: its shortest text; NaN and the infinities as the format writes them.
    static TWritten Float(TLineWriter& w, const TColumnPlan& c, const Variant& value) {
        const ByteReader* r = w.ColumnRecord();
        if (r == nullptr) return F::General(w, c, value);
        double x = 0;
        if (!fieldvalue::Double(*r, c.place.at, x)) return Null(w);
        if (!std::isfinite(x)) return F::General(w, c, value);
        TLineOut& out = w.Out();
        out.MoveTo(WriteExactDouble(out.Room(kExactDoubleRoom), x));
        return TWritten::Text;
    }

    // An amount held as a double: the exact decimal of its shortest text, where that is a short
    // decimal the column holds unchanged.
    static TWritten CurrencyAmount(TLineWriter& w, const TColumnPlan& c, const Variant& value) {
        const ByteReader* r = w.ColumnRecord();
        if (r == nullptr) return F::General(w, c, value);
        double x = 0;
        if (!fieldvalue::Double(*r, c.place.at, x)) return Null(w);
        TLineOut& out = w.Out();
        int32_t whole = 0, fraction = 0;
        char* const end = WriteShortPlainDecimal(out.Room(kExactDoubleRoom), x, whole, fraction);
        if (end == nullptr || !F::DecimalFits(w, c, whole, fraction)) return F::General(w, c, value);
        out.MoveTo(end);
        return TWritten::Text;
    }

    // An amount of 1/10000 units: its text is its own plain decimal (no leading zero but that of
    // "0.", no trailing zero after the point, no "-0").
    static TWritten Money(TLineWriter& w, const TColumnPlan& c, const Variant& value) {
        const ByteReader* r = w.ColumnRecord();
        if (r == nullptr) return F::General(w, c, value);
        int64_t units = 0;
        if (!fieldvalue::Money(*r, c.place.at, units)) return Null(w);
        // At most 15 digits before the point (2^63 / 10^4) and 4 after it.
        if (!F::DecimalFits(w, c, 15, 4)) return F::General(w, c, value);
        TLineOut& out = w.Out();
        out.MoveTo(WriteCurrencyText(out.Room(kValueTextRoom), units));
        return TWritten::Text;
    }

    // Numeric: the digits as written, where the field's text is a plain decimal as it stands
    // (blanks before it, then "-" and digits with at most one '.' followed by digits; no leading
    // zero but that of "0", no "-0"), which ReadPlainDecimal (output/PortableValue.h) gives as
    // it is; Null when blank.
    static TWritten Numeric(TLineWriter& w, const TColumnPlan& c, const Variant& value) {
        const ByteReader* r = w.ColumnRecord();
        if (r == nullptr) return F::General(w, c, value);
        const std::string_view text =
            TrimControlRight(r->Slice(static_cast<int64_t>(c.place.at), c.place.length).Text(w.Scratch()));
        if (text.empty()) return Null(w);
        const char* q = text.data();
        const char* const end = q + text.size();
        while (q != end && *q == ' ') ++q;
        const char* const first = q;
        const bool negative = q != end && *q == '-';
        if (negative) ++q;
        const char* const wholeStart = q;
        bool nonZero = false;
        for (; q != end && *q >= '0' && *q <= '9'; ++q) {
            if (*q != '0') nonZero = true;
        }
        const auto whole = static_cast<int32_t>(q - wholeStart);
        int32_t fraction = 0;
        if (q != end && *q == '.') {
            const char* const fractionStart = ++q;
            const char* lastNonZero = q;
            for (; q != end && *q >= '0' && *q <= '9'; ++q) {
                if (*q != '0') lastNonZero = q + 1;
            }
            if (q == fractionStart) return F::General(w, c, value);  // no digit after the point
            fraction = static_cast<int32_t>(lastNonZero - fractionStart);
            nonZero = nonZero || fraction != 0;
        }
        if (q != end || whole == 0 || (whole > 1 && *wholeStart == '0') || (negative && !nonZero) ||
            static_cast<size_t>(end - first) > kValueTextRoom) {
            return F::General(w, c, value);
        }
        const int32_t wholeDigits = *wholeStart == '0' ? 0 : whole;
        if (!F::DecimalFits(w, c, wholeDigits, fraction)) return F::General(w, c, value);
        TLineOut& out = w.Out();
        char* const p = out.Room(kValueTextRoom);
        std::memcpy(p, first, static_cast<size_t>(end - first));
        out.MoveTo(p + (end - first));
        return TWritten::Text;
    }

    enum TDateField { kDate, kTime, kTimeStamp };

    // The ISO text of a date, a time or a timestamp, as the portable value holds it.
    template <TDateField kField>
    static TWritten DateTime(TLineWriter& w, const TColumnPlan& c, const Variant& value) {
        const ByteReader* r = w.ColumnRecord();
        if (r == nullptr) return F::General(w, c, value);
        // The value as SplitDateTime splits the date-time number that the decoder makes of the
        // bytes: a day (from 1899-12-30) and the milliseconds of the day. For a time of day, and
        // a timestamp's time, the number (day + ms / kMsPerDay, or day - ms / kMsPerDay before
        // 1899-12-30, of magnitude below 2^22) holds the milliseconds within 0.05 of a
        // millisecond, so that they round back to themselves. Other times of a Time or a
        // TimeStamp field take the number's way.
        int64_t day = 0;
        int32_t ms = 0;
        double x = 0;
        bool split = true;
        if constexpr (kField == kDate) {
            int32_t julianDay = 0;
            if (!fieldvalue::Date(*r, c.place.at, julianDay)) return Null(w);
            day = julianDay - kJulianDayOfDateZero;
        } else if constexpr (kField == kTime) {
            if (!fieldvalue::Time(*r, c.place.at, ms)) return Null(w);
            if (ms < 0 || ms >= kMsPerDay) {
                split = false;
                x = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
            }
        } else {
            int32_t julianDay = 0;
            if (!fieldvalue::TimeStamp(*r, c.place.at, julianDay, ms)) return Null(w);
            day = julianDay - kJulianDayOfDateZero;
            if (ms < 0 || ms >= kMsPerDay) {
                split = false;
                x = TimeStampValue(julianDay, ms);
            }
        }
        TLineOut& out = w.Out();
        char* p = out.Room(kIsoDateTimeRoom + 2);
        if (F::kQuote != '\0') *p++ = F::kQuote;
        char* end = split ? WriteIsoDayAndTime(p, day, ms, *c.type) : WriteIsoDateTime(p, x, *c.type);
        // No text (outside the calendar): the format's writer says what it writes instead.
        if (end == nullptr) return F::General(w, c, value);
        // The portable value's kind follows the field's type.
        const TDateTimeKind kind = c.type->dateTime;
        if (kind == TDateTimeKind::Time && !F::kTimeWithDate &&
            std::memchr(p, ' ', static_cast<size_t>(end - p)) != nullptr) {
            return F::General(w, c, value);
        }
        if (F::kTimeStampT && kind != TDateTimeKind::Date && kind != TDateTimeKind::Time && end - p > 10 &&
            p[10] == ' ') {
            p[10] = 'T';
        }
        if (F::kQuote != '\0') *end++ = F::kQuote;
        out.MoveTo(end);
        return TWritten::Text;
    }

    // An 8-bit text, trimmed: as it is where it is printable ASCII without the format's special
    // characters.
    static TWritten Text(TLineWriter& w, const TColumnPlan& c, const Variant& value) {
        const ByteReader* r = w.ColumnRecord();
        if (r == nullptr) return F::General(w, c, value);
        const std::string_view text =
            TrimControl(r->Slice(static_cast<int64_t>(c.place.at), c.place.length).Text(w.Scratch()));
        return PrintableText(w, c, value, text);
    }

    // An 8-bit memo, from its decoded value (the memo file holds it, not the record): as it is,
    // where it is printable ASCII without the format's special characters and the memo file is
    // there (without it, a memo that has a length is Null, which the format's writer writes).
    static TWritten Memo(TLineWriter& w, const TColumnPlan& c, const Variant& value) {
        if (value.Type() != varString || !w.MemoFilePresent()) return F::General(w, c, value);
        return PrintableText(w, c, value, value.StringValue());
    }

    // The text of value, written as it is between the format's quotes where it is printable
    // ASCII without the format's special characters; by the format's writer otherwise.
    static TWritten PrintableText(TLineWriter& w, const TColumnPlan& c, const Variant& value, std::string_view text) {
        if (text.size() > TLineOut::kCopiedText || !TextWithout<true>(text, F::kSpecial1, F::kSpecial2)) {
            return F::General(w, c, value);
        }
        TLineOut& out = w.Out();
        char* p = out.Room(text.size() + 2);
        if (F::kQuote != '\0') *p++ = F::kQuote;
        if (text.size() <= 32) {
            CopyShortText(p, text.data(), text.size());
        } else {
            std::memcpy(p, text.data(), text.size());
        }
        p += text.size();
        if (F::kQuote != '\0') *p++ = F::kQuote;
        out.MoveTo(p);
        return TWritten::Text;
    }
};

}  // namespace qz
