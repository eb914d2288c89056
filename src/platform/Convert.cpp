// Values as text: the standard variant conversion with the locale profile.
#include "platform/Convert.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "platform/Locale.h"
#include "platform/Text.h"

namespace qz {

namespace {

// Significant digits of a finite, non-zero |v| rounded to `digits` places, without trailing
// zeros, and the decimal exponent of the first digit (v = 0.d1d2d3... * 10^(exponent + 1)).
struct DecimalDigits {
    char digits[24];
    int count = 0;
    int exponent = 0;
};

// Reads the output of to_chars in scientific notation ("-d.ddde+XX").
void ReadScientific(const char* first, const char* last, DecimalDigits& out) {
    const char* p = first;
    if (*p == '-') ++p;
    out.count = 0;
    for (; p < last && *p != 'e'; ++p) {
        if (*p != '.') out.digits[out.count++] = *p;
    }
    // p points at 'e'; the exponent follows with its sign.
    ++p;
    const bool negative = *p == '-';
    ++p;
    int e = 0;
    for (; p < last; ++p) e = e * 10 + (*p - '0');
    out.exponent = negative ? -e : e;
    while (out.count > 1 && out.digits[out.count - 1] == '0') --out.count;
}

void RoundToDigits(double v, int digits, DecimalDigits& out) {
    char buf[64];
    if (digits == 15 && std::fabs(v) >= std::numeric_limits<double>::min()) {
        // The shortest text that reads back as a normal double v is, when it has at most 15
        // digits, also v rounded to 15 digits: v lies within half a unit of its last bit of
        // that text, which is less than half a unit of the 15th digit. (Subnormals have
        // fewer bits, so they always take the exact path.)
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
        ReadScientific(buf, r.ptr, out);
        if (out.count <= 15) return;
    }
    // Correctly rounded, exact ties to the even digit.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, digits - 1);
    ReadScientific(buf, r.ptr, out);
}

// Writes the general number format into buf (at least 32 bytes); returns the length.
size_t FormatGeneral(char* buf, double v, int digits) {
    if (v == 0) {
        buf[0] = '0';
        return 1;
    }
    DecimalDigits d;
    RoundToDigits(v, digits, d);
    const char decimal = Locale().decimalSeparator;
    char* p = buf;
    if (v < 0) *p++ = '-';
    // Plain notation for 1E-5 <= |rounded| < 1E15.
    if (d.exponent >= -5 && d.exponent < 15) {
        if (d.exponent < 0) {
            *p++ = '0';
            *p++ = decimal;
            for (int i = -1; i > d.exponent; --i) *p++ = '0';
            std::memcpy(p, d.digits, d.count);
            p += d.count;
        } else {
            const int whole = d.exponent + 1;
            for (int i = 0; i < whole; ++i) *p++ = i < d.count ? d.digits[i] : '0';
            if (d.count > whole) {
                *p++ = decimal;
                std::memcpy(p, d.digits + whole, d.count - whole);
                p += d.count - whole;
            }
        }
    } else {
        *p++ = d.digits[0];
        if (d.count > 1) {
            *p++ = decimal;
            std::memcpy(p, d.digits + 1, d.count - 1);
            p += d.count - 1;
        }
        *p++ = 'E';
        *p++ = d.exponent < 0 ? '-' : '+';
        p = std::to_chars(p, p + 8, d.exponent < 0 ? -d.exponent : d.exponent).ptr;
    }
    return static_cast<size_t>(p - buf);
}

void AppendInteger(std::string& out, int64_t x) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, x);
    out.append(buf, r.ptr);
}

}  // namespace

bool AppendFloatText(std::string& out, double v, int digits) {
    if (!std::isfinite(v)) return false;
    if (digits < 1) digits = 1;
    if (digits > 17) digits = 17;
    char buf[64];
    out.append(buf, FormatGeneral(buf, v, digits));
    return true;
}

std::string FloatToText(double v, int digits) {
    std::string out;
    if (!AppendFloatText(out, v, digits)) throw EVariantError(msg::kInvalidVariantConversion);
    return out;
}

void AppendCurrencyText(std::string& out, int64_t units) {
    // Unsigned magnitude, so that the most negative amount has one too.
    const uint64_t magnitude =
        units < 0 ? uint64_t{0} - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
    char buf[32];
    char* p = buf;
    if (units < 0) *p++ = '-';
    p = std::to_chars(p, buf + sizeof buf, magnitude / 10000).ptr;
    uint32_t fraction = static_cast<uint32_t>(magnitude % 10000);
    if (fraction != 0) {
        *p++ = Locale().decimalSeparator;
        for (uint32_t scale = 1000; fraction != 0; scale /= 10) {
            *p++ = static_cast<char>('0' + fraction / scale);
            fraction %= scale;
        }
    }
    out.append(buf, p);
}

bool AppendShortDate(std::string& out, int64_t day) {
    int year = 0, month = 0, dayOfMonth = 0;
    if (!DecodeDay(day, year, month, dayOfMonth)) return false;
    // M/d/yyyy: no leading zeros on month and day, the year always four digits.
    char buf[16];
    char* p = buf;
    const char separator = Locale().dateSeparator;
    p = std::to_chars(p, buf + sizeof buf, month).ptr;
    *p++ = separator;
    p = std::to_chars(p, buf + sizeof buf, dayOfMonth).ptr;
    *p++ = separator;
    *p++ = static_cast<char>('0' + year / 1000);
    *p++ = static_cast<char>('0' + year / 100 % 10);
    *p++ = static_cast<char>('0' + year / 10 % 10);
    *p++ = static_cast<char>('0' + year % 10);
    out.append(buf, p);
    return true;
}

void AppendLongTime(std::string& out, int32_t msOfDay) {
    int hour = 0, minute = 0, second = 0, ms = 0;
    DecodeTime(msOfDay, hour, minute, second, ms);
    const LocaleProfile& locale = Locale();
    // h:nn:ss AMPM on a twelve-hour clock: 0 h is 12 AM, 12 h is 12 PM.
    const int clockHour = hour % 12 == 0 ? 12 : hour % 12;
    char buf[16];
    char* p = std::to_chars(buf, buf + sizeof buf, clockHour).ptr;
    *p++ = locale.timeSeparator;
    *p++ = static_cast<char>('0' + minute / 10);
    *p++ = static_cast<char>('0' + minute % 10);
    *p++ = locale.timeSeparator;
    *p++ = static_cast<char>('0' + second / 10);
    *p++ = static_cast<char>('0' + second % 10);
    *p++ = ' ';
    out.append(buf, p);
    out += hour < 12 ? locale.amDesignator : locale.pmDesignator;
}

bool AppendDateTimeText(std::string& out, double x) {
    DayAndTime split;
    if (!SplitDateTime(x, split)) return false;
    if (split.day == 0) {
        // 30 December 1899: the time alone (the value 0 is midnight).
        AppendLongTime(out, split.ms);
        return true;
    }
    if (!AppendShortDate(out, split.day)) return false;
    if (split.ms != 0) {
        out += ' ';
        AppendLongTime(out, split.ms);
    }
    return true;
}

bool AppendVarText(std::string& out, const Variant& v) {
    switch (v.Type()) {
        case varEmpty:
            return true;
        case varSmallint:
        case varInteger:
        case varByte:
        case varInt64:
            AppendInteger(out, v.Int64Value());
            return true;
        case varSingle:
            return AppendFloatText(out, v.DoubleValue(), 7);
        case varDouble:
            return AppendFloatText(out, v.DoubleValue(), 15);
        case varCurrency:
            AppendCurrencyText(out, v.CurrencyUnits());
            return true;
        case varDate:
            return AppendDateTimeText(out, v.DoubleValue());
        case varBoolean:
            out += v.BooleanValue() ? "True" : "False";
            return true;
        case varString:
            out += v.StringValue();
            return true;
        case varOleStr:
            AppendWideToAnsi(out, v.WideValue());
            return true;
        case varNull:
            return false;
    }
    return false;
}

std::string VarToText(const Variant& v) {
    if (v.Type() == varString) return v.StringValue();
    std::string out;
    if (!AppendVarText(out, v)) throw EVariantError(msg::kInvalidVariantConversion);
    return out;
}

double RoundHalfEven(double x) {
    if (!std::isfinite(x)) return x;
    double r = std::round(x);  // halves away from zero
    if (std::fabs(r - x) == 0.5 && std::fmod(r, 2.0) != 0) r -= (x > 0 ? 1.0 : -1.0);
    return r;
}

}  // namespace qz
