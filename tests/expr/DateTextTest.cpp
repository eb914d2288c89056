// Date-time text recognition. Day numbers count from 30 December 1899; the current year is
// fixed at 2025 and the locale data given, so the cases do not depend on the clock.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "expr/QziDateText.h"
#include "platform/Errors.h"
#include "platform/Locale.h"

namespace qz {
namespace {

// This is passed as the current year to every DateTimeFromText call below, so two-digit years
// resolve the same on any date. With 2025 the cases read 80 as 1980, 74 as 2074 and 05 as 2005.
constexpr int kYear = 2025;

// Only the month names are set; every other field of LocaleProfile is left as it starts.
LocaleProfile UsLocale() {
    LocaleProfile locale;
    locale.shortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    locale.longMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                             "July",    "August",   "September", "October", "November", "December"};
    return locale;
}

// A user's language with other month names and without AM and PM designators.
LocaleProfile GermanLocale() {
    LocaleProfile locale = UsLocale();
    locale.shortMonthNames = {"Jan", "Feb", "M\xE4r", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    locale.longMonthNames = {"Januar", "Februar", "M\xE4rz",    "April",   "Mai",      "Juni",
                             "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    // Emptying both designators is what makes the German mixed-case case read "3:00 Pm" as 3:00,
    // where the US locale reads it as 15:00.
    locale.amDesignator.clear();
    locale.pmDesignator.clear();
    return locale;
}

// Gives a time of day as a fraction of a day, e.g. Time(22, 30) = 81000000 / 86400000 = 0.9375.
// The 3600000.0 makes the sum a double; without it the division would be integer division and give
// 0.
double Time(int h, int n, int s = 0, int ms = 0) { return (h * 3600000.0 + n * 60000 + s * 1000 + ms) / 86400000; }

// A case expects either a number or, when error is set, an exception message. german picks the
// locale, and separator1 and separator2 are the two separators the caller supplies.
struct DateTextCase {
    std::string label;
    std::string text;
    std::string format;
    char separator1;
    char separator2;
    bool german;  // GermanLocale instead of UsLocale
    double expected;
    std::optional<std::string> error;
};

DateTextCase Reads(std::string label, std::string text, std::string format, char s1, char s2, double expected,
                   bool german = false) {
    return {std::move(label), std::move(text), std::move(format), s1, s2, german, expected, std::nullopt};
}
// Error cases always use the US locale, and their expected value is never read.
DateTextCase Raises(std::string label, std::string text, std::string format, char s1, char s2, std::string error) {
    return {std::move(label), std::move(text), std::move(format), s1, s2, false, 0, std::move(error)};
}

// Lets googletest print a failing parameter as its label instead of a byte dump of the whole
// struct.
void PrintTo(const DateTextCase& c, std::ostream* os) { *os << c.label; }

class DateTimeFromTextCases : public testing::TestWithParam<DateTextCase> {};

TEST_P(DateTimeFromTextCases, Reads) {
    const DateTextCase& c = GetParam();
    const LocaleProfile locale = c.german ? GermanLocale() : UsLocale();
    // For error cases, a returned value is itself a failure and is shown. An exception of a type
    // other than Exception escapes and fails the test as well.
    if (c.error) {
        try {
            const double value = DateTimeFromText(c.text, c.format, c.separator1, c.separator2, locale, kYear);
            ADD_FAILURE() << "gave " << value;
        } catch (const Exception& e) {
            EXPECT_EQ(*c.error, e.Message());
        }
    } else {
        // EXPECT_DOUBLE_EQ allows a few units in the last place, which the time fractions need
        // because they are computed in floating point.
        EXPECT_DOUBLE_EQ(c.expected, DateTimeFromText(c.text, c.format, c.separator1, c.separator2, locale, kYear));
    }
}

// Worked example: 1 January 2003 is day 37622, so 25 December 2003, 358 days later, is 37980.
// Parts that are unrecognised, out of range or missing give 0. An impossible calendar day, a year
// past 9999 or a non-numeric part raises an exception instead.
INSTANTIATE_TEST_SUITE_P(Dates, DateTimeFromTextCases, testing::Values(
    Reads("month_day_year", "12/25/2003", "MM/DD/YYYY", '/', ':', 37980),
    Reads("fewer_digits_than_letters", "1/2/2003", "DD/MM/YYYY", '/', ':', 37653),
    Reads("lower_case_pattern", "1/2/2003", "dd/mm/yyyy", '/', ':', 37653),
    Reads("english_short_month_name", "05-MAY-2003", "DD-MMM-YYYY", '-', ':', 37746),
    Reads("month_name_any_case", "05-May-2003", "DD-MMM-YYYY", '-', ':', 37746),
    Reads("english_full_month_name", "05-DECEMBER-2003", "DD-MMMMMMMM-YYYY", '-', ':', 37960),
    Reads("locale_month_name", "05-Mai-2003", "DD-MMM-YYYY", '-', ':', 37746, true),
    Reads("locale_long_month_name", "05-M\xE4rz-2003", "DD-MMMM-YYYY", '-', ':', 37685, true),
    Reads("two_digit_year_1980", "1/2/80", "DD/MM/YY", '/', ':', 29252),
    Reads("two_digit_year_2074", "1/2/74", "DD/MM/YY", '/', ':', 63586),
    Reads("two_digit_year_2005", "1/2/05", "DD/MM/YY", '/', ':', 38384),
    Reads("text_lined_up_with_pattern", "123/4/2003", "DD/MM/YYYY", '/', ':', -620809),
    Reads("day_out_of_range", "32/01/2003", "DD/MM/YYYY", '/', ':', 0),
    Reads("month_out_of_range", "01/13/2003", "DD/MM/YYYY", '/', ':', 0),
    Reads("unknown_month_name", "05-XYZ-2003", "DD-MMM-YYYY", '-', ':', 0),
    Reads("missing_year", "1/2", "DD/MM/YYYY", '/', ':', 0),
    Reads("nothing_recognised", "hello", "DD/MM/YYYY", '/', ':', 0),
    Raises("impossible_day", "31/02/2003", "DD/MM/YYYY", '/', ':', "Invalid argument to date encode"),
    Raises("year_beyond_9999", "1/1/12345", "DD/MM/YYYYY", '/', ':', "Invalid argument to date encode"),
    Raises("day_not_a_number", "ab/02/2003", "DD/MM/YYYY", '/', ':', "'ab' is not a valid integer value")),
    [](const auto& info) { return info.param.label; });

// The time fraction is added to the day number, so 12/25/2003 10:30 PM is 37980 + 0.9375. An hour
// of 24, a second of 60 or a missing minute drops the time and keeps the date. Text holding only a
// time gives the fraction alone.
INSTANTIATE_TEST_SUITE_P(Times, DateTimeFromTextCases, testing::Values(
    Reads("date_and_pm_time", "12/25/2003 10:30 PM", "MM/DD/YYYY HH:NN", '/', ':', 37980 + Time(22, 30)),
    Reads("time_alone_drops_date_part", "10:30", "DD/MM/YYYY HH:NN", '/', ':', Time(10, 30)),
    Reads("twelve_am_is_midnight", "12:15 AM", "HH:NN", '/', ':', Time(0, 15)),
    Reads("twelve_pm_is_noon", "12:15 PM", "HH:NN", '/', ':', Time(12, 15)),
    Reads("lower_case_pm", "3:00 pm", "HH:NN", '/', ':', Time(15, 0)),
    Reads("mixed_case_pm_with_designator", "3:00 Pm", "HH:NN", '/', ':', Time(15, 0)),
    Reads("mixed_case_pm_without_designator", "3:00 Pm", "HH:NN", '/', ':', Time(3, 0), true),
    Reads("seconds_and_milliseconds", "10:20:30.250", "HH:NN:SS.ZZZ", '/', ':', Time(10, 20, 30, 250)),
    Reads("millisecond_letter_z", "10:20:30Z", "HH:NN:SSZ", '/', ':', Time(10, 20, 30)),
    Reads("hour_out_of_range", "24:00", "HH:NN", '/', ':', 0),
    Reads("second_out_of_range", "10:00:60", "HH:NN:SS", '/', ':', 0),
    Reads("time_out_of_range_keeps_date", "12/25/2003 25:00", "MM/DD/YYYY HH:NN", '/', ':', 37980),
    Reads("missing_minute", "12/25/2003 10", "MM/DD/YYYY HH:NN", '/', ':', 37980),
    // 15 June 1850 (day -18095) at 14:30: the time is kept apart from the negative day, so the
    // value reads back as that day and time rather than 16 June at 9:30.
    Reads("time_before_1899", "6/15/1850 14:30", "MM/DD/YYYY HH:NN", '/', ':', -18095 - Time(14, 30)),
    Raises("minute_not_a_number", "10:xx", "HH:NN", '/', ':', "'xx' is not a valid integer value")),
    [](const auto& info) { return info.param.label; });

TEST(DateTimeSeparators, FourFixedAndTheCallersTwo) {
    // Accepted here are '/', ':', ' ' and '.', together with the '-' and '|' passed as the
    // caller's two. A comma, 'T', a digit and a tab are not accepted.
    for (const char c : {'/', ':', ' ', '.', '-', '|'}) EXPECT_TRUE(IsDateTimeSeparator(c, '-', '|')) << c;
    for (const char c : {',', 'T', '0', '\t'}) EXPECT_FALSE(IsDateTimeSeparator(c, '-', '|')) << c;
}

// Uses the overload without a locale or year. Both texts give four-digit years, so the process
// clock cannot change the result.
TEST(DateTimeFromTextProcessLocale, UsesTheProcessLocaleAndClock) {
    EXPECT_DOUBLE_EQ(37980 + Time(22, 30), DateTimeFromText("12/25/2003 10:30 PM", "MM/DD/YYYY HH:NN", '/', ':'));
    EXPECT_DOUBLE_EQ(37746, DateTimeFromText("05-May-2003", "DD-MMM-YYYY", '-', ':'));
}

}  // namespace
}  // namespace qz
