// Values as text: the standard variant conversion with the locale profile.
#include "platform/Convert.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/DateText.h"
#include "platform/DateTime.h"
#include "platform/DigitText.h"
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
    const uint32_t fraction = static_cast<uint32_t>(magnitude % 10000);
    if (fraction != 0) {
        // Four places without their trailing zeros.
        *p++ = Locale().decimalSeparator;
        digits::FourDigits(p, fraction);
        p += fraction % 10 != 0 ? 4 : fraction % 100 != 0 ? 3 : fraction % 1000 != 0 ? 2 : 1;
    }
    out.append(buf, p);
}

namespace {

// Room for a date, a blank and a time with designators of up to kDesignatorRoom characters.
constexpr size_t kDesignatorRoom = 16;
constexpr size_t kDateTimeRoom = 32 + kDesignatorRoom;

// M/d/yyyy of a day number at p: no leading zeros on month and day, the year always four
// digits. Returns nullptr outside years 1..9999.
char* WriteShortDate(char* p, int64_t day, const LocaleProfile& locale) {
    int year = 0, month = 0, dayOfMonth = 0;
    if (!DecodeDay(day, year, month, dayOfMonth)) return nullptr;
    p = digits::OneOrTwoDigits(p, static_cast<uint32_t>(month));
    *p++ = locale.dateSeparator;
    p = digits::OneOrTwoDigits(p, static_cast<uint32_t>(dayOfMonth));
    *p++ = locale.dateSeparator;
    return digits::FourDigits(p, static_cast<uint32_t>(year));
}

// h:nn:ss AMPM of milliseconds since midnight at p, on a twelve-hour clock (0 h is 12 AM, 12 h
// is 12 PM), without the milliseconds. A designator longer than kDesignatorRoom is left to
// the caller: `designator` then receives it and the text ends before it.
char* WriteLongTime(char* p, int32_t msOfDay, const LocaleProfile& locale, const std::string*& designator) {
    int hour = 0, minute = 0, second = 0, ms = 0;
    DecodeTime(msOfDay, hour, minute, second, ms);
    const int clockHour = hour % 12 == 0 ? 12 : hour % 12;
    p = digits::OneOrTwoDigits(p, static_cast<uint32_t>(clockHour));
    *p++ = locale.timeSeparator;
    p = digits::TwoDigits(p, static_cast<uint32_t>(minute));
    *p++ = locale.timeSeparator;
    p = digits::TwoDigits(p, static_cast<uint32_t>(second));
    *p++ = ' ';
    const std::string& name = hour < 12 ? locale.amDesignator : locale.pmDesignator;
    if (name.size() > kDesignatorRoom) {
        designator = &name;
        return p;
    }
    designator = nullptr;
    std::memcpy(p, name.data(), name.size());
    return p + name.size();
}

// The date-time text of x into out: the time alone for day 0, otherwise the date, followed by
// the time when it is not midnight or when `alwaysTime` is set.
bool AppendDateTime(std::string& out, double x, bool alwaysTime) {
    DayAndTime split;
    if (!SplitDateTime(x, split)) return false;
    const LocaleProfile& locale = Locale();
    char buf[kDateTimeRoom];
    char* p = buf;
    const std::string* designator = nullptr;
    if (split.day == 0) {
        // 30 December 1899: the time alone (the value 0 is midnight).
        p = WriteLongTime(p, split.ms, locale, designator);
    } else {
        p = WriteShortDate(p, split.day, locale);
        if (p == nullptr) return false;
        if (split.ms != 0 || alwaysTime) {
            *p++ = ' ';
            p = WriteLongTime(p, split.ms, locale, designator);
        }
    }
    out.append(buf, p);
    if (designator != nullptr) out += *designator;
    return true;
}

}  // namespace

bool AppendShortDate(std::string& out, int64_t day) {
    char buf[kDateTimeRoom];
    char* p = WriteShortDate(buf, day, Locale());
    if (p == nullptr) return false;
    out.append(buf, p);
    return true;
}

void AppendLongTime(std::string& out, int32_t msOfDay) {
    char buf[kDateTimeRoom];
    const std::string* designator = nullptr;
    char* p = WriteLongTime(buf, msOfDay, Locale(), designator);
    out.append(buf, p);
    if (designator != nullptr) out += *designator;
}

bool AppendDateTimeText(std::string& out, double x) { return AppendDateTime(out, x, false); }

bool AppendDateTimeTextWithTime(std::string& out, double x) { return AppendDateTime(out, x, true); }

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
