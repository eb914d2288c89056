#include "adt/AdtDecode.h"

#include <bit>
#include <charconv>
#include <limits>

#include "adt/AdtFormat.h"
#include "adt/FieldTypes.h"
#include "adt/AdtMemo.h"
#include "cells/QzCells.h"
#include "platform/Convert.h"
#include "platform/DateTime.h"
#include "platform/DigitText.h"
#include "platform/Text.h"

namespace qz {

namespace {

// The null markers and the other whole-field values that mean Null, as little-endian numbers.
constexpr uint32_t kMarker4Value = 0x80000000u;           // 00 00 00 80
constexpr uint64_t kMarker8Value = 0x8000000000000020ull;  // 20 00 00 00 00 00 00 80
constexpr uint64_t kInt64MinTextValue = 0x8000000000000000ull;
constexpr uint16_t kShortIntNullValue = 0x8000u;          // 00 80
constexpr uint32_t kTimeNullValue = 0xFFFFFFFFu;

// The field's first W bytes as a little-endian number (zero-extended), and whether the field is
// exactly W bytes long, so that a marker can be compared with the whole field.
template <uint32_t W>
[[gnu::always_inline]] inline uint64_t Load(const FieldInput& in, bool& whole) {
    auto read = [](const ByteReader& b, size_t pos) -> uint64_t {
        if constexpr (W == 2) return b.u16le(pos);
        if constexpr (W == 4) return b.u32le(pos);
        if constexpr (W == 8) return b.u64le(pos);
    };
    if (in.Usual(W)) {
        whole = true;
        return read(*in.record, static_cast<size_t>(in.start));
    }
    const ByteReader b = in.Bytes();
    whole = b.size() == W;
    return read(b, 0);
}

// Whether the whole field is exactly the marker's bytes, by one load instead of a loop over
// the bytes: the loads read missing bytes as zero, as every read of a field does.
bool IsMarker4(const ByteReader& b, uint32_t marker) { return b.size() == 4 && b.u32le(0) == marker; }
bool IsMarker8(const ByteReader& b, uint64_t marker) { return b.size() == 8 && b.u64le(0) == marker; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The readers below set their value through SetInteger, SetInt64 and SetDouble: a Variant, or
// a NumericTextValue.

// [sign]digits within 64 bits, or $hexdigits within 32 bits (wrapped to signed).
template <class Out>
bool ReadIntegerForm(std::string_view s, Out& out) {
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
        if (!IsAsciiDigit(s[i])) return false;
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

// The value of mantissa * 10^power (power -22 to 22; the mantissa at most 2^53): the integer and
// the power of ten are exact doubles, so one multiplication or division rounds correctly.
double ScaledExactly(uint64_t mantissa, int power) {
    const double m = static_cast<double>(mantissa);
    return power >= 0 ? m * kExactPowersOfTen[power] : m / kExactPowersOfTen[-power];
}

// The shape that Numeric fields hold nearly always, [sign]digits[.digits] with at most 19 digits
// and no exponent, read in one pass: the digits are gathered as one integer, and the significant
// ones counted from it afterwards (leading zeros add nothing to it, trailing zeros are divided
// away). False when s has another shape: ReadDecimalForm then reads it by the general way,
// which gives the same result for this shape.
template <class Out>
bool ReadPlainDecimal(std::string_view s, bool& read, Out& out) {
    size_t i = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) ++i;
    uint64_t mantissa = 0;
    size_t digitCount = 0;
    size_t fractionDigits = 0;
    for (; i < s.size() && IsAsciiDigit(s[i]); ++i, ++digitCount) mantissa = mantissa * 10 + static_cast<uint64_t>(s[i] - '0');
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && IsAsciiDigit(s[i]); ++i, ++fractionDigits) {
            mantissa = mantissa * 10 + static_cast<uint64_t>(s[i] - '0');
        }
    }
    digitCount += fractionDigits;
    if (i != s.size() || digitCount == 0 || digitCount > 19) return false;
    uint64_t significant = mantissa;
    while (significant != 0 && significant % 10 == 0) significant /= 10;
    if (significant != 0 && digits::DecimalLength(significant) > 15) {
        read = false;
        return true;
    }
    if (mantissa <= (uint64_t{1} << 53)) {
        const double value = ScaledExactly(mantissa, -static_cast<int>(fractionDigits));
        out.SetDouble(negative ? -value : value);
        read = true;
        return true;
    }
    return false;
}

template <class Out>
bool ReadDecimalForm(std::string_view s, Out& out) {
    bool read = false;
    if (ReadPlainDecimal(s, read, out)) return read;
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
    while (i < s.size() && IsAsciiDigit(s[i])) mantissaDigit(s[i++]);
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsAsciiDigit(s[i])) {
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
        for (; i < s.size() && IsAsciiDigit(s[i]); ++i) {
            if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
        }
        if (i == expStart) return false;
        if (negativeExponent) exponent = -exponent;
    }
    if (i != s.size() || significant > 15) return false;
    double value = 0;
    const int power = exponent - fractionDigits;
    if (digits <= 19 && mantissa <= (uint64_t{1} << 53) && power >= -22 && power <= 22) {
        // The nearest double, as the general reading below gives it.
        value = ScaledExactly(mantissa, power);
    } else {
        const char* first = s.data() + numberStart;
        const char* last = s.data() + s.size();
        const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
        if (ec != std::errc() || ptr != last) return false;  // overflow or underflow: kept as text
    }
    out.SetDouble(negative ? -value : value);
    return true;
}

}  // namespace

void ReadWideUnits(const ByteReader& bytes, std::u16string& units) {
    units.resize(bytes.size() / 2);
    for (size_t k = 0; k < units.size(); ++k) units[k] = static_cast<char16_t>(bytes.u16le(2 * k));
}

namespace fielddecode {

TQziCellType Text(const FieldInput& in, Variant& out) {
    // Appended to the emptied text buffer: the same as SetString, by the shorter way of append.
    const std::string_view text = TrimControl(in.Bytes().Text(in.scratch->text));
    out.StringBuffer().append(text.data(), text.size());
    return ictString;
}

TQziCellType Logical(const FieldInput& in, Variant& out) {
    bool blank = true;
    bool isTrue = false;
    if (in.Usual(1)) {
        blank = !fieldvalue::Logical(*in.record, static_cast<size_t>(in.start), isTrue);
    } else {
        const ByteReader b = in.Bytes();
        for (size_t i = 0; i < b.size() && blank; ++i) blank = b.u8(i) == 0 || b.u8(i) == ' ';
        isTrue = b.size() == 1 && b.u8(0) == 'T';
    }
    if (blank) {
        out.SetNull();
        return ictEmpty;
    }
    out.SetBoolean(isTrue);
    return ictBoolean;
}

TQziCellType Numeric(const FieldInput& in, Variant& out) {
    if (in.length == 0) {
        out.SetNull();
    } else {
        DecodeNumericText(in.Bytes().Text(in.scratch->text), in.hasDecimals, out);
    }
    return ictDecimal;
}

TQziCellType Date(const FieldInput& in, Variant& out) {
    int32_t julianDay = 0;
    if (in.Usual(4)) {
        fieldvalue::Date(*in.record, static_cast<size_t>(in.start), julianDay);
    } else {
        bool whole = false;
        julianDay = static_cast<int32_t>(static_cast<uint32_t>(Load<4>(in, whole)));
    }
    if (julianDay == 0) {
        out.SetNull();
    } else {
        out.SetDate(static_cast<double>(julianDay - kJulianDayOfDateZero));
    }
    return ictDateTime;
}

TQziCellType CompactDate(const FieldInput& in, Variant& out) {
    const std::string_view text = in.Bytes().Text(in.scratch->text);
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

TQziCellType Double(const FieldInput& in, Variant& out) {
    double value = 0;
    bool present = true;
    if (in.Usual(8)) {
        present = fieldvalue::Double(*in.record, static_cast<size_t>(in.start), value);
    } else {
        bool whole = false;
        const uint64_t bits = Load<8>(in, whole);
        value = std::bit_cast<double>(bits);
        present = !(whole && bits == kMarker8Value);
    }
    if (present) {
        out.SetDouble(value);
    } else {
        out.SetNull();
    }
    return ictDecimal;
}

TQziCellType Integer(const FieldInput& in, Variant& out) {
    bool null = false;
    int32_t v = 0;
    if (in.Usual(4)) {
        null = !fieldvalue::Integer(*in.record, static_cast<size_t>(in.start), v);
    } else {
        const ByteReader b = in.Bytes();
        null = IsMarker4(b, kMarker4Value) || IsMarker8(b, kMarker8Value);
        v = static_cast<int32_t>(b.u32le(0));
    }
    if (null) {
        out.SetNull();
    } else {
        out.SetInteger(v);
    }
    return ictInteger;
}

TQziCellType ShortInt(const FieldInput& in, Variant& out) {
    int16_t v = 0;
    bool present = true;
    if (in.Usual(2)) {
        present = fieldvalue::ShortInt(*in.record, static_cast<size_t>(in.start), v);
    } else {
        bool whole = false;
        const auto u = static_cast<uint16_t>(Load<2>(in, whole));
        v = static_cast<int16_t>(u);
        present = !(whole && u == kShortIntNullValue);
    }
    if (present) {
        out.SetInteger(v);
    } else {
        out.SetNull();
    }
    return ictInteger;
}

TQziCellType Time(const FieldInput& in, Variant& out) {
    int32_t ms = 0;
    bool present = true;
    if (in.Usual(4)) {
        present = fieldvalue::Time(*in.record, static_cast<size_t>(in.start), ms);
    } else {
        bool whole = false;
        const auto v = static_cast<uint32_t>(Load<4>(in, whole));
        ms = static_cast<int32_t>(v);
        present = !(whole && v == kTimeNullValue);
    }
    if (present) {
        out.SetDate(static_cast<double>(ms) / static_cast<double>(kMsPerDay));
    } else {
        out.SetNull();
    }
    return ictDateTime;
}

TQziCellType TimeStamp(const FieldInput& in, Variant& out) {
    int32_t julianDay = 0, ms = 0;
    bool present = true;
    if (in.Usual(8)) {
        present = fieldvalue::TimeStamp(*in.record, static_cast<size_t>(in.start), julianDay, ms);
    } else {
        bool whole = false;
        const uint64_t v = Load<8>(in, whole);
        julianDay = static_cast<int32_t>(static_cast<uint32_t>(v));
        ms = static_cast<int32_t>(static_cast<uint32_t>(v >> 32));
        // Every byte of the field at most 0x20 (a field longer than 8 bytes: all of them).
        bool blank = true;
        if (whole) {
            for (int i = 0; i < 8 && blank; ++i) blank = ((v >> (8 * i)) & 0xFF) <= 0x20;
        } else {
            blank = in.Bytes().AllAtMost(0x20);
        }
        present = julianDay != 0 && !blank;
    }
    if (present) {
        out.SetDate(TimeStampValue(julianDay, ms));
    } else {
        out.SetNull();
    }
    return ictDateTime;
}

TQziCellType Money(const FieldInput& in, Variant& out) {
    int64_t units = 0;
    bool present = true;
    if (in.Usual(8)) {
        present = fieldvalue::Money(*in.record, static_cast<size_t>(in.start), units);
    } else {
        bool whole = false;
        const uint64_t v = Load<8>(in, whole);
        units = static_cast<int64_t>(v);
        present = !(whole && (v == kInt64MinTextValue || v == kMarker8Value));
    }
    if (present) {
        out.SetCurrency(units);
    } else {
        out.SetNull();
    }
    return ictDecimal;
}

TQziCellType LongLong(const FieldInput& in, Variant& out) {
    int64_t value = 0;
    bool present = true;
    if (in.Usual(8)) {
        present = fieldvalue::LongLong(*in.record, static_cast<size_t>(in.start), value);
    } else {
        bool whole = false;
        const uint64_t v = Load<8>(in, whole);
        value = static_cast<int64_t>(v);
        present = !(whole && v == kInt64MinTextValue);
    }
    if (present) {
        out.SetInt64(value);
    } else {
        out.SetNull();
    }
    return ictInteger;
}

namespace {

template <bool kWide>
TQziCellType MemoReference(const FieldInput& in, Variant& out) {
    const ByteReader bytes = in.Bytes();
    const uint32_t block = bytes.u32le(0);
    const int32_t length = bytes.i32le(4);
    if (length < 1) {
        out.SetNull();
        return ictEmpty;
    }
    if (!*in.blobs) {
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

}  // namespace

TQziCellType MemoText(const FieldInput& in, Variant& out) { return MemoReference<false>(in, out); }
TQziCellType MemoWide(const FieldInput& in, Variant& out) { return MemoReference<true>(in, out); }

TQziCellType WideText(const FieldInput& in, Variant& out) {
    std::u16string& wide = in.scratch->wide;
    ReadWideUnits(in.Bytes(), wide);
    std::string& text = in.scratch->text;
    text.clear();
    AppendWideToAnsi(text, wide);
    out.SetString(TrimControl(text));
    return ictString;
}

TQziCellType Nothing(const FieldInput&, Variant& out) {
    out.SetNull();
    return ictUnknown;
}

}  // namespace fielddecode

namespace {

template <class Out>
void ReadNumericTextInto(std::string_view text, bool hasDecimals, Out& out) {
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

}  // namespace

void DecodeNumericText(std::string_view text, bool hasDecimals, Variant& out) { ReadNumericTextInto(text, hasDecimals, out); }

void ReadNumericText(std::string_view text, bool hasDecimals, NumericTextValue& out) {
    ReadNumericTextInto(text, hasDecimals, out);
}

double TimeStampValue(int64_t julianDay, int64_t ms) {
    const double day = static_cast<double>(julianDay - kJulianDayOfDateZero);
    const double time = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
    return day >= 0 ? day + time : day - time;
}

}  // namespace qz
