// Date and time texts: the short date, the long time and the date-time text of a value.
#include "platform/DateText.h"

#include <array>
#include <charconv>
#include <cstdint>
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

// x (1 to 31) without a leading zero, by one move of two characters from the digit pairs: for
// x below 10 the pair starting at its second digit, whose second character the next one written
// replaces.
char* MonthOrDay(char* p, uint32_t x) {
    const uint32_t oneDigit = x < 10 ? 1 : 0;
    std::memcpy(p, digits::kPairs + 2 * x + oneDigit, 2);
    return p + 2 - oneDigit;
}

// M/d/yyyy of a day number at p: no leading zeros on month and day, the year always four
// digits. Returns nullptr outside years 1..9999.
[[gnu::always_inline]] inline char* WriteShortDate(char* p, int64_t day, const LocaleProfile& locale) {
    if (day < kMinDay || day > kMaxDay) return nullptr;
    int year = 0, month = 0, dayOfMonth = 0;
    CivilFromDay(day, year, month, dayOfMonth);
    p = MonthOrDay(p, static_cast<uint32_t>(month));
    *p++ = locale.dateSeparator;
    p = MonthOrDay(p, static_cast<uint32_t>(dayOfMonth));
    *p++ = locale.dateSeparator;
    return digits::FourDigits(p, static_cast<uint32_t>(year));
}

// The hour of a twelve-hour clock for each hour of the day (0 h is 12 AM, 12 h is 12 PM) as
// its text without a leading zero: two characters of which the first `length` are written.
struct ClockHour {
    char text[2];
    uint8_t length;
};
constexpr std::array<ClockHour, 24> MakeClockHours() {
    std::array<ClockHour, 24> hours{};
    for (int h = 0; h < 24; ++h) {
        const int clock = h % 12 == 0 ? 12 : h % 12;
        hours[h].text[0] = static_cast<char>(clock < 10 ? '0' + clock : '1');
        hours[h].text[1] = static_cast<char>(clock < 10 ? ' ' : '0' + clock % 10);
        hours[h].length = clock < 10 ? 1 : 2;
    }
    return hours;
}
constexpr std::array<ClockHour, 24> kClockHours = MakeClockHours();

// h:nn:ss AMPM of milliseconds since midnight at p, on a twelve-hour clock, without the
// milliseconds; hours of 24 and above (not a time of day) are PM. A designator longer than
// kDesignatorRoom is left to the caller: `designator` then receives it and the text ends before
// it.
[[gnu::always_inline]] inline char* WriteLongTime(char* p, int32_t msOfDay, const LocaleProfile& locale,
                                                  const std::string*& designator) {
    // DecodeTime (platform/DateTime.h), inline, for msOfDay >= 0; the milliseconds are not shown.
    const uint32_t seconds = static_cast<uint32_t>(msOfDay) / 1000;
    const uint32_t hour = seconds / 3600;
    const uint32_t secondOfHour = seconds - hour * 3600;
    const uint32_t minute = secondOfHour / 60;
    const uint32_t second = secondOfHour - minute * 60;
    const ClockHour& clock = kClockHours[hour % 24];
    std::memcpy(p, clock.text, 2);
    p += clock.length;
    p[0] = locale.timeSeparator;
    digits::TwoDigits(p + 1, minute);
    p[3] = locale.timeSeparator;
    digits::TwoDigits(p + 4, second);
    p += 6;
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

// The date-time text of a day and a time of day at p: the time alone for day 0, otherwise the
// date, followed by the time when it is not midnight or when `alwaysTime` is set. nullptr for a
// day outside the calendar. A designator longer than kDesignatorRoom is left to the caller (see
// WriteLongTime).
char* WriteDayAndTime(char* p, int64_t day, int32_t msOfDay, bool alwaysTime, const std::string*& designator) {
    designator = nullptr;
    if (day < kMinDay || day > kMaxDay) return nullptr;
    const LocaleProfile& locale = CachedLocale();
    if (day == 0) {
        // 30 December 1899: the time alone (the value 0 is midnight).
        return WriteLongTime(p, msOfDay, locale, designator);
    }
    p = WriteShortDate(p, day, locale);
    if (msOfDay != 0 || alwaysTime) {
        *p++ = ' ';
        p = WriteLongTime(p, msOfDay, locale, designator);
    }
    return p;
}

// The same for the day and time of x; nullptr when x has no text.
char* WriteDateTime(char* p, double x, bool alwaysTime, const std::string*& designator) {
    designator = nullptr;
    DayAndTime split;
    if (!SplitDateTime(x, split)) return nullptr;
    return WriteDayAndTime(p, split.day, split.ms, alwaysTime, designator);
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

char* WriteDayAndTimeText(char* p, int64_t day, int32_t msOfDay, bool alwaysTime) {
    const std::string* designator = nullptr;
    return WriteDayAndTime(p, day, msOfDay, alwaysTime, designator);
}

bool AppendDateTimeTextWithTime(std::string& out, double x) { return AppendDateTime(out, x, true); }

}  // namespace qz
