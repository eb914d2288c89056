#include "adt/AdtDecode.h"

#include <bit>
#include <charconv>
#include <limits>

#include "adt/AdtFixedDecode.h"
#include "adt/AdtFormat.h"
#include "adt/AdtMemo.h"
#include "cells/QzCells.h"
#include "platform/Convert.h"
#include "platform/DateTime.h"
#include "platform/Text.h"

namespace qz {

namespace {

// Whether the whole field is exactly the marker's bytes, by one load instead of a loop over
// the bytes: the loads read missing bytes as zero, as every read of a field does.
bool IsMarker2(const ByteReader& b, uint16_t marker) { return b.size() == 2 && b.u16le(0) == marker; }
bool IsMarker4(const ByteReader& b, uint32_t marker) { return b.size() == 4 && b.u32le(0) == marker; }
bool IsMarker8(const ByteReader& b, uint64_t marker) { return b.size() == 8 && b.u64le(0) == marker; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// [sign]digits within 64 bits, or $hexdigits within 32 bits (wrapped to signed).
bool ReadIntegerForm(std::string_view s, Variant& out) {
    if (s.empty()) return false;
    if (s[0] == '$') {
        if (s.size() == 1) return false;
        uint64_t value = 0;
        for (size_t i = 1; i < s.size(); ++i) {
            const int d = HexDigit(s[i]);
            if (d < 0) return false;
            value = value * 16 + static_cast<uint64_t>(d);
            if (value > 0xFFFFFFFFu) return false;
        }
        out.SetInteger(static_cast<int32_t>(static_cast<uint32_t>(value)));
        return true;
    }
    size_t i = 0;
    const bool negative = s[0] == '-';
    if (s[0] == '+' || s[0] == '-') ++i;
    if (i == s.size()) return false;
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    uint64_t magnitude = 0;
    for (; i < s.size(); ++i) {
        if (!IsDigit(s[i])) return false;
        const uint64_t d = static_cast<uint64_t>(s[i] - '0');
        if (magnitude > (limit - d) / 10) return false;  // beyond 64 bits: kept as text
        magnitude = magnitude * 10 + d;
    }
    const int64_t value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()) {
        out.SetInteger(static_cast<int32_t>(value));
    } else {
        out.SetInt64(value);
    }
    return true;
}

// [sign]digits[.digits][E[sign]digits] with at least one mantissa digit and at most 15
// significant digits, read as the nearest double.
// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool ReadDecimalForm(std::string_view s, Variant& out) {
    size_t i = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) ++i;
    const size_t numberStart = i;
    int digits = 0;
    int significant = 0;   // digits from the first non-zero one to the last non-zero one
    int pendingZeros = 0;  // zeros after the last non-zero digit seen so far
    // The digits as an integer while it has at most 19 of them, and how many follow the point.
    uint64_t mantissa = 0;
    int fractionDigits = 0;
    auto mantissaDigit = [&](char c) {
        if (++digits <= 19) mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
        if (c == '0') {
            if (significant > 0) ++pendingZeros;
        } else {
            significant += pendingZeros + 1;
            pendingZeros = 0;
        }
    };
    while (i < s.size() && IsDigit(s[i])) mantissaDigit(s[i++]);
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) {
            mantissaDigit(s[i++]);
            ++fractionDigits;
        }
    }
    if (digits == 0) return false;
    int exponent = 0;  // held within +-100000: a larger one never takes the short way below
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        ++i;
        const bool negativeExponent = i < s.size() && s[i] == '-';
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        const size_t expStart = i;
        for (; i < s.size() && IsDigit(s[i]); ++i) {
            if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
        }
        if (i == expStart) return false;
        if (negativeExponent) exponent = -exponent;
    }
    if (i != s.size() || significant > 15) return false;
    double value = 0;
    const int power = exponent - fractionDigits;
    if (digits <= 19 && mantissa <= (uint64_t{1} << 53) && power >= -22 && power <= 22) {
        // The integer and the power of ten are exact doubles, so one multiplication or division
        // rounds correctly: the nearest double, as the general reading below gives it.
        const double m = static_cast<double>(mantissa);
        value = power >= 0 ? m * kExactPowersOfTen[power] : m / kExactPowersOfTen[-power];
    } else {
        const char* first = s.data() + numberStart;
        const char* last = s.data() + s.size();
        const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
        if (ec != std::errc() || ptr != last) return false;  // overflow or underflow: kept as text
    }
    out.SetDouble(negative ? -value : value);
    return true;
}

TQziCellType DecodeText(const FieldInput& in, Variant& out) {
    // Appended to the emptied text buffer: the same as SetString, by the shorter way of append.
    const std::string_view text = TrimControl(in.bytes.Text(in.scratch->text));
    out.StringBuffer().append(text.data(), text.size());
    return ictString;
}

TQziCellType DecodeLogical(const FieldInput& in, Variant& out) {
    const ByteReader& b = in.bytes;
    bool blank = true;
    for (size_t i = 0; i < b.size() && blank; ++i) blank = b.u8(i) == 0 || b.u8(i) == ' ';
    if (blank) {
        out.SetNull();
        return ictEmpty;
    }
    out.SetBoolean(b.size() == 1 && b.u8(0) == 'T');
    return ictBoolean;
}

TQziCellType DecodeNumeric(const FieldInput& in, Variant& out) {
    if (in.bytes.size() == 0) {
        out.SetNull();
    } else {
        DecodeNumericText(in.bytes.Text(in.scratch->text), in.hasDecimals, out);
    }
    return ictDecimal;
}

TQziCellType DecodeDate(const FieldInput& in, Variant& out) {
    const int32_t julianDay = in.bytes.i32le(0);
    if (julianDay == 0) {
        out.SetNull();
    } else {
        out.SetDate(static_cast<double>(julianDay - kJulianDayOfDateZero));
    }
    return ictDateTime;
}

TQziCellType DecodeCompactDate(const FieldInput& in, Variant& out) {
    const std::string_view text = in.bytes.Text(in.scratch->text);
    auto part = [&](size_t from, size_t count) {
        return from < text.size() ? text.substr(from, count) : std::string_view{};
    };
    int32_t year = 0, month = 0, day = 0;
    double value = 0;
    if (TrimControl(text).empty() || !StrToIntStrict(part(0, 4), year) ||
        !StrToIntStrict(part(4, 2), month) || !StrToIntStrict(part(6, 2), day) ||
        !TryEncodeDate(year, month, day, value)) {
        out.SetNull();
    } else {
        out.SetDate(value);
    }
    return ictDateTime;
}

TQziCellType DecodeDouble(const FieldInput& in, Variant& out) {
    if (IsMarker8(in.bytes, kMarker8Value)) {
        out.SetNull();
    } else {
        out.SetDouble(in.bytes.f64le(0));
    }
    return ictDecimal;
}

TQziCellType DecodeInteger(const FieldInput& in, Variant& out) {
    if (IsMarker4(in.bytes, kMarker4Value) || IsMarker8(in.bytes, kMarker8Value)) {
        out.SetNull();
    } else {
        out.SetInteger(in.bytes.i32le(0));
    }
    return ictInteger;
}

TQziCellType DecodeShortInt(const FieldInput& in, Variant& out) {
    if (IsMarker2(in.bytes, kShortIntNullValue)) {
        out.SetNull();
    } else {
        out.SetInteger(static_cast<int16_t>(in.bytes.u16le(0)));
    }
    return ictInteger;
}

TQziCellType DecodeTime(const FieldInput& in, Variant& out) {
    if (IsMarker4(in.bytes, kTimeNullValue)) {
        out.SetNull();
    } else {
        out.SetDate(static_cast<double>(in.bytes.i32le(0)) / static_cast<double>(kMsPerDay));
    }
    return ictDateTime;
}

TQziCellType DecodeTimeStamp(const FieldInput& in, Variant& out) {
    const int32_t julianDay = in.bytes.i32le(0);
    if (julianDay == 0 || in.bytes.AllAtMost(0x20)) {
        out.SetNull();
    } else {
        out.SetDate(TimeStampValue(julianDay, in.bytes.i32le(4)));
    }
    return ictDateTime;
}

TQziCellType DecodeMoney(const FieldInput& in, Variant& out) {
    if (IsMarker8(in.bytes, kInt64MinTextValue) || IsMarker8(in.bytes, kMarker8Value)) {
        out.SetNull();
    } else {
        out.SetCurrency(in.bytes.i64le(0));
    }
    return ictDecimal;
}

TQziCellType DecodeLongLong(const FieldInput& in, Variant& out) {
    if (IsMarker8(in.bytes, kInt64MinTextValue)) {
        out.SetNull();
    } else {
        out.SetInt64(in.bytes.i64le(0));
    }
    return ictInteger;
}

template <bool kWide>
TQziCellType DecodeMemoReference(const FieldInput& in, Variant& out) {
    const uint32_t block = in.bytes.u32le(0);
    const int32_t length = in.bytes.i32le(4);
    if (length < 1) {
        out.SetNull();
        return ictEmpty;
    }
    if (!in.blobs) {
        out.SetInteger(static_cast<int32_t>(block));
        return ictInteger;
    }
    if constexpr (kWide) {
        std::u16string& wide = in.scratch->wide;
        if (in.memo != nullptr) {
            in.memo->ReadWide(block, length, wide);
        } else {
            wide.clear();
        }
        out.SetWide(wide);
    } else {
        std::string& text = out.StringBuffer();
        if (in.memo != nullptr) in.memo->Read(block, length, text);
    }
    return ictMemo;
}

TQziCellType DecodeWideText(const FieldInput& in, Variant& out) {
    std::u16string& wide = in.scratch->wide;
    const size_t units = in.bytes.size() / 2;
    wide.resize(units);
    for (size_t k = 0; k < units; ++k) wide[k] = static_cast<char16_t>(in.bytes.u16le(2 * k));
    std::string& text = in.scratch->text;
    text.clear();
    AppendWideToAnsi(text, wide);
    out.SetString(TrimControl(text));
    return ictString;
}

TQziCellType DecodeNothing(const FieldInput&, Variant& out) {
    out.SetNull();
    return ictUnknown;
}

constexpr TAlignment L = taLeftJustify;
constexpr TAlignment R = taRightJustify;

// One row per type code, in code order.
constexpr FieldCodec kCodecs[kFieldTypeCount] = {
    {L, ictString, DecodeText, false},                  //  0 Unknow
    {L, ictBoolean, DecodeLogical, false},              //  1 Logical
    {R, ictDecimal, DecodeNumeric, false},              //  2 Numeric
    {L, ictDateTime, DecodeDate, false},                //  3 Date
    {L, ictString, DecodeText, false},                  //  4 String
    {L, ictMemo, DecodeMemoReference<false>, true},     //  5 Memo
    {L, ictMemo, DecodeMemoReference<false>, true},     //  6 Binary
    {L, ictMemo, DecodeMemoReference<false>, true},     //  7 Image
    {L, ictMemo, DecodeMemoReference<false>, true},     //  8 VarChar
    {L, ictDateTime, DecodeCompactDate, false},         //  9 CompactDate
    {R, ictDecimal, DecodeDouble, false},               // 10 Double
    {R, ictInteger, DecodeInteger, false},              // 11 Integer
    {R, ictInteger, DecodeShortInt, false},             // 12 ShortInt
    {L, ictDateTime, DecodeTime, false},                // 13 Time
    {L, ictDateTime, DecodeTimeStamp, false},           // 14 TimeStamp
    {R, ictInteger, DecodeInteger, false},              // 15 AutoInc
    {L, ictString, DecodeText, false},                  // 16 RAW
    {R, ictDecimal, DecodeDouble, false},               // 17 Currency
    {R, ictDecimal, DecodeMoney, false},                // 18 Money
    {R, ictInteger, DecodeLongLong, false},             // 19 LongLong
    {L, ictString, DecodeText, false},                  // 20 CIString
    {R, ictInteger, DecodeLongLong, false},             // 21 RowVersion
    {L, ictDateTime, DecodeTimeStamp, false},           // 22 ModTime
    {L, ictString, DecodeText, false},                  // 23 Type23
    {L, ictString, DecodeText, false},                  // 24 Type24
    {L, ictString, DecodeText, false},                  // 25 Type25
    {L, ictString, DecodeWideText, false},              // 26 NChar
    {L, ictString, DecodeWideText, false},              // 27 NVarChar
    {L, ictMemo, DecodeMemoReference<true>, true},      // 28 NMemo
};
constexpr FieldCodec kUnknownCodec = {L, ictUnknown, DecodeNothing, false};

}  // namespace

const FieldCodec& CodecFor(uint32_t typeCode) {
    return typeCode < kFieldTypeCount ? kCodecs[typeCode] : kUnknownCodec;
}

void DecodeNumericText(std::string_view text, bool hasDecimals, Variant& out) {
    const std::string_view body = TrimControlRight(text);
    if (body.empty()) {
        out.SetNull();
        return;
    }
    size_t start = 0;
    while (start < body.size() && body[start] == ' ') ++start;
    const std::string_view number = body.substr(start);
    const bool read = hasDecimals ? ReadDecimalForm(number, out) : ReadIntegerForm(number, out);
    if (!read) out.SetString(TrimControl(text));
}

double TimeStampValue(int64_t julianDay, int64_t ms) {
    const double day = static_cast<double>(julianDay - kJulianDayOfDateZero);
    const double time = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
    return day >= 0 ? day + time : day - time;
}

}  // namespace qz
