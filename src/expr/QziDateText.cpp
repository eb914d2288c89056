#include "expr/QziDateText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "platform/Convert.h"
#include "platform/DateTime.h"
#include "platform/Text.h"

namespace qz {

namespace {

// English month names in upper case, month 1 to 12: the short and the full form.
constexpr std::array<std::string_view, 12> kEnglishShortMonths = {
    "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr std::array<std::string_view, 12> kEnglishLongMonths = {
    "JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
    "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

// The fields that the pattern letters collect into.
struct Fields {
    std::string day, month, year, hour, minute, second, millisecond;

    std::string* ForLetter(char letter) {
        switch (letter) {
            case 'D': return &day;
            case 'M': return &month;
            case 'Y': return &year;
            case 'H': return &hour;
            case 'N': return &minute;
            case 'S': return &second;
            case 'Z': return &millisecond;
            default: return nullptr;
        }
    }
};

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Month 1 to 12 for a month name (compared in ASCII upper case with the English short and
// full names and the locale's short and long names), 0 when no month matches.
int MonthOfName(std::string_view field, const LocaleProfile& locale) {
    const std::string name = AsciiUpperCase(field);
    for (size_t m = 0; m < 12; ++m) {
        if (name == kEnglishShortMonths[m] || name == kEnglishLongMonths[m] ||
            name == AsciiUpperCase(locale.shortMonthNames[m]) ||
            name == AsciiUpperCase(locale.longMonthNames[m])) {
            return static_cast<int>(m) + 1;
        }
    }
    return 0;
}

// The date the day, month and year fields give, or 0 when a field is missing or the day or
// month is out of range.
double DatePart(const Fields& f, const LocaleProfile& locale, int currentYear) {
    if (f.day.empty() || f.month.empty() || f.year.empty()) return 0;
    const int day = StrToInt(f.day);
    int year = StrToInt(f.year);
    const int month = f.month.size() <= 2 ? StrToInt(f.month) : MonthOfName(f.month, locale);
    if (day < 1 || day > 31 || month < 1 || month > 12) return 0;
    if (year < 100) year = ExpandTwoDigitYear(year, currentYear);
    return EncodeDate(year, month, day);
}

}  // namespace

bool IsDateTimeSeparator(char c, char separator1, char separator2) {
    return c == '/' || c == ':' || c == ' ' || c == '.' || c == separator1 || c == separator2;
}

double DateTimeFromText(std::string_view text, std::string_view format, char separator1,
                        char separator2) {
    return DateTimeFromText(text, format, separator1, separator2, Locale(), CurrentYear());
}

double DateTimeFromText(std::string_view textIn, std::string_view formatIn, char separator1,
                        char separator2, const LocaleProfile& locale, int currentYear) {
    std::string format = AsciiUpperCase(formatIn);
    std::string text(textIn);
    const auto isSeparator = [&](char c) { return IsDateTimeSeparator(c, separator1, separator2); };

    // A text without the date separator holds no date: drop the pattern's date part, which is
    // everything up to its first space.
    if (!Contains(text, std::string_view(&separator1, 1)) && format.find(' ', 1) != std::string::npos) {
        format.erase(0, format.find(' ') + 1);
    }

    // AM and PM are looked for in the text as written.
    const std::string upperText = AsciiUpperCase(text);
    const bool pm = locale.pmDesignator.empty()
                        ? (Contains(text, "PM") || Contains(text, "pm"))
                        : Contains(upperText, AsciiUpperCase(locale.pmDesignator));
    const bool am = locale.amDesignator.empty()
                        ? Contains(upperText, "AM")
                        : Contains(upperText, AsciiUpperCase(locale.amDesignator));

    // Line the pattern up with the text: where the text has a separator and the pattern has a
    // letter, the letter goes ("1/2/2003" turns "DD/MM/YYYY" into "D/M/YYYY"). The index moves
    // on by one also after a deletion.
    for (size_t i = 0; i < text.size(); ++i) {
        if (isSeparator(text[i]) && i < format.size() && !isSeparator(format[i])) format.erase(i, 1);
    }
    // Line the text up with the pattern the same way.
    for (size_t i = 0; i < format.size(); ++i) {
        if (isSeparator(format[i]) && i < text.size() && !isSeparator(text[i])) text.erase(i, 1);
    }

    Fields fields;
    const size_t common = std::min(text.size(), format.size());
    for (size_t i = 0; i < common; ++i) {
        if (isSeparator(text[i])) continue;
        if (std::string* field = fields.ForLetter(format[i])) field->push_back(text[i]);
    }

    const double date = DatePart(fields, locale, currentYear);

    if (!fields.hour.empty() && !fields.minute.empty()) {
        int hour = StrToInt(fields.hour);
        const int minute = StrToInt(fields.minute);
        const int second = fields.second.empty() ? 0 : StrToInt(fields.second);
        const int millisecond =
            (fields.millisecond.empty() || fields.millisecond == "Z") ? 0 : StrToInt(fields.millisecond);
        if (pm && hour < 12) {
            hour += 12;
        } else if (am && hour == 12) {
            hour = 0;
        }
        if (hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59 &&
            millisecond >= 0 && millisecond <= 999) {
            // Before 30 December 1899 the day number is negative and the time of day is kept
            // apart from it (adding it would move the value into the following day).
            const int32_t ms = hour * 3600000 + minute * 60000 + second * 1000 + millisecond;
            return CombineDateTime(static_cast<int64_t>(date), ms);
        }
    }
    return date;
}

}  // namespace qz
