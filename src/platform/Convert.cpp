// Values as text: the standard variant conversion with the locale profile.
#include "platform/Convert.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "platform/FloatText.h"
#include "platform/Locale.h"
#include "platform/Text.h"

namespace qz {

namespace {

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
    char buf[kGeneralTextCapacity];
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
