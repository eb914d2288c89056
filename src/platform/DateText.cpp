// Date and time texts: the short date, the long time and the date-time text of a value.
#include "platform/DateText.h"

#include <charconv>
#include <cstring>

#include "platform/DateTime.h"
#include "platform/DigitText.h"
#include "platform/Locale.h"
#include "platform/ValueText.h"

namespace qz {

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
    const LocaleProfile& locale = CachedLocale();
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
    char* p = WriteShortDate(buf, day, CachedLocale());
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
    char* p = WriteLongTime(buf, msOfDay, CachedLocale(), designator);
    digits::AppendRange(out, buf, p);
    if (designator != nullptr) out += *designator;
}

bool AppendDateTimeText(std::string& out, double x) { return AppendDateTime(out, x, false); }

bool DateTimeTextFitsRoom() {
    static const bool fits = CachedLocale().amDesignator.size() <= kDesignatorRoom &&
                             CachedLocale().pmDesignator.size() <= kDesignatorRoom;
    return fits;
}

char* WriteDateTimeText(char* p, double x, bool alwaysTime) {
    const std::string* designator = nullptr;
    return WriteDateTime(p, x, alwaysTime, designator);
}

bool AppendDateTimeTextWithTime(std::string& out, double x) { return AppendDateTime(out, x, true); }

}  // namespace qz
