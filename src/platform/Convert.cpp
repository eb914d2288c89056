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
#include "platform/ValueText.h"

namespace qz {

namespace {

// The locale profile, fetched once: it is fixed for the process.
inline const LocaleProfile& Profile() {
    static const LocaleProfile& profile = Locale();
    return profile;
}

void AppendInteger(std::string& out, int64_t x) {
    char buf[24];
    digits::AppendRange(out, buf, digits::Signed(buf, x));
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

char* WriteCurrencyText(char* p, int64_t units) {
    // Unsigned magnitude, so that the most negative amount has one too.
    const uint64_t magnitude =
        units < 0 ? uint64_t{0} - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
    if (units < 0) *p++ = '-';
    p = digits::Unsigned(p, magnitude / 10000);
    const uint32_t fraction = static_cast<uint32_t>(magnitude % 10000);
    if (fraction != 0) {
        // Four places without their trailing zeros.
        *p++ = Profile().decimalSeparator;
        digits::FourDigits(p, fraction);
        p += fraction % 10 != 0 ? 4 : fraction % 100 != 0 ? 3 : fraction % 1000 != 0 ? 2 : 1;
    }
    return p;
}

void AppendCurrencyText(std::string& out, int64_t units) {
    char buf[kValueTextRoom];
    digits::AppendRange(out, buf, WriteCurrencyText(buf, units));
}

char* WriteIntegerText(char* p, int64_t x) { return digits::Signed(p, x); }

char* WriteDoubleText(char* p, double v) {
    if (!std::isfinite(v)) return nullptr;
    return p + FormatGeneral(p, v, 15);
}

namespace {

// Room for a date, a blank and a time with designators of up to kDesignatorRoom characters.
constexpr size_t kDesignatorRoom = 16;
constexpr size_t kDateTimeRoom = 32 + kDesignatorRoom;

// DecodeDay (platform/DateTime.h) for a day of years 1..9999, inline and in 32-bit arithmetic:
// counted from 1 March of year 0, every such day is positive and below 2^22.
void CivilFromDay(int64_t day, int& year, int& month, int& dayOfMonth) {
    constexpr int64_t kDaysFromMarchOfYear0 = 693899;  // to 30 December 1899
    const uint32_t z = static_cast<uint32_t>(day + kDaysFromMarchOfYear0);
    const uint32_t era = z / 146097;
    const uint32_t doe = z - era * 146097;
    const uint32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const uint32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const uint32_t mp = (5 * doy + 2) / 153;
    dayOfMonth = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// M/d/yyyy of a day number at p: no leading zeros on month and day, the year always four
// digits. Returns nullptr outside years 1..9999.
char* WriteShortDate(char* p, int64_t day, const LocaleProfile& locale) {
    if (day < kMinDay || day > kMaxDay) return nullptr;
    int year = 0, month = 0, dayOfMonth = 0;
    CivilFromDay(day, year, month, dayOfMonth);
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
    // DecodeTime (platform/DateTime.h), inline; the milliseconds are not shown.
    const int32_t seconds = msOfDay / 1000;
    const int second = seconds % 60;
    const int minute = seconds / 60 % 60;
    const int hour = seconds / 3600;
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
    if (name.size() == 2) {  // AM and PM: two moves rather than a call
        p[0] = name[0];
        p[1] = name[1];
        return p + 2;
    }
    std::memcpy(p, name.data(), name.size());
    return p + name.size();
}

// The date-time text of x at p: the time alone for day 0, otherwise the date, followed by the
// time when it is not midnight or when `alwaysTime` is set. nullptr when x has no text. A
// designator longer than kDesignatorRoom is left to the caller (see WriteLongTime).
char* WriteDateTime(char* p, double x, bool alwaysTime, const std::string*& designator) {
    designator = nullptr;
    DayAndTime split;
    if (!SplitDateTime(x, split)) return nullptr;
    const LocaleProfile& locale = Profile();
    if (split.day == 0) {
        // 30 December 1899: the time alone (the value 0 is midnight).
        return WriteLongTime(p, split.ms, locale, designator);
    }
    p = WriteShortDate(p, split.day, locale);
    if (p == nullptr) return nullptr;
    if (split.ms != 0 || alwaysTime) {
        *p++ = ' ';
        p = WriteLongTime(p, split.ms, locale, designator);
    }
    return p;
}

bool AppendDateTime(std::string& out, double x, bool alwaysTime) {
    char buf[kDateTimeRoom];
    const std::string* designator = nullptr;
    char* p = WriteDateTime(buf, x, alwaysTime, designator);
    if (p == nullptr) return false;
    digits::AppendRange(out, buf, p);
    if (designator != nullptr) out += *designator;
    return true;
}

}  // namespace

bool AppendShortDate(std::string& out, int64_t day) {
    char buf[kDateTimeRoom];
    char* p = WriteShortDate(buf, day, Profile());
    if (p == nullptr) return false;
    digits::AppendRange(out, buf, p);
    return true;
}

void AppendLongTime(std::string& out, int32_t msOfDay) {
    if (msOfDay < 0) {
        // Not a time of day: the parts of the negative count, as the general formatting gives
        // them (the digit writers take 0 to 99 only).
        const LocaleProfile& locale = Locale();
        const int32_t seconds = msOfDay / 1000;
        const int hour = seconds / 3600;
        const int minute = seconds / 60 % 60;
        const int second = seconds % 60;
        const int clockHour = hour % 12 == 0 ? 12 : hour % 12;
        char buf[32];
        char* p = std::to_chars(buf, buf + sizeof buf, clockHour).ptr;
        *p++ = locale.timeSeparator;
        *p++ = static_cast<char>('0' + minute / 10);
        *p++ = static_cast<char>('0' + minute % 10);
        *p++ = locale.timeSeparator;
        *p++ = static_cast<char>('0' + second / 10);
        *p++ = static_cast<char>('0' + second % 10);
        *p++ = ' ';
        digits::AppendRange(out, buf, p);
        out += hour < 12 ? locale.amDesignator : locale.pmDesignator;
        return;
    }
    char buf[kDateTimeRoom];
    const std::string* designator = nullptr;
    char* p = WriteLongTime(buf, msOfDay, Profile(), designator);
    digits::AppendRange(out, buf, p);
    if (designator != nullptr) out += *designator;
}

bool AppendDateTimeText(std::string& out, double x) { return AppendDateTime(out, x, false); }

bool DateTimeTextFitsRoom() {
    static const bool fits = Profile().amDesignator.size() <= kDesignatorRoom &&
                             Profile().pmDesignator.size() <= kDesignatorRoom;
    return fits;
}

char* WriteDateTimeText(char* p, double x, bool alwaysTime) {
    const std::string* designator = nullptr;
    return WriteDateTime(p, x, alwaysTime, designator);
}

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
