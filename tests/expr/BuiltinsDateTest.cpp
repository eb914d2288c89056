// The date functions. Day numbers count from 30 December 1899: 45291 is 31 December 2023,
// 37980 is 25 December 2003, -1 is 29 December 1899.
#include <gtest/gtest.h>

#include "BuiltinTestArgs.h"

namespace qz::test {
namespace {

// Message expected when a value cannot be turned into the type a date function needs: null, text
// given to DATETOSTR, or a day number past year 9999.
const std::string kConversion = "Invalid variant type conversion";
// Message expected when a function asks for an argument position the call does not have; n is that
// position, e.g. 3 when DATETIMEFROMSTRING gets only three arguments.
std::string OutOfBounds(int n) { return "List index out of bounds (" + std::to_string(n) + ")"; }

// 31 December 2023 at 13:45:30.
constexpr double kNewYearsEve = 45291 + (13 * 3600 + 45 * 60 + 30) / 86400.0;
// 31 December 2023 at 13:05:09.9996, which the day/time split rounds to 13:05:10.
constexpr double kAlmostTen = 45291 + (13 * 3600 + 5 * 60 + 9.9996) / 86400.0;
// 29 December 1899 at 06:00: the day -1, the time kept apart as a quarter day.
constexpr double kBefore1899 = -1.25;

// One parameterized test runs every row below; CaseName turns each row's label into the test's
// name, so labels must be unique within an instantiation and use only letters, digits and
// underscores.
class DateBuiltins : public testing::TestWithParam<BuiltinCase> {};
// CheckCase compares the message when the row names one, otherwise the value, and in both cases
// the list of positions read.
TEST_P(DateBuiltins, Call) { CheckCase(GetParam()); }

// DATETIMEFROMSTRING reads its arguments last first (3, 2, 1, 0), so with fewer than four it fails
// on position 3 before touching the text. Only the first character of each separator counts ("-x"
// acts as "-"), and per the rows a number or null separator acts as a space. Text matching
// nothing, or null text, gives day 0 instead of an error. 10:30 PM on 25 December 2003 is 37980 +
// 22.5/24 = 37980.9375. STRTODATE accepts a date without a time; null reads as empty text, hence
// the '' in its message.
INSTANTIATE_TEST_SUITE_P(Reading, DateBuiltins, testing::Values(
    Gives("strtodate_short_date", "STRTODATE", {S("12/31/2023")}, Dt(45291), {0}),
    Gives("strtodate_iso", "STRTODATE", {S("2003-12-25")}, Dt(37980), {0}),
    Fails("strtodate_year_alone", "STRTODATE", {S("2020")}, "'2020' is not a valid date", {0}),
    Fails("strtodate_with_time", "STRTODATE", {S("12/31/2023 10:00")}, "'12/31/2023 10:00' is not a valid date",
          {0}),
    Fails("strtodate_impossible_day", "STRTODATE", {S("2/30/2023")}, "'2/30/2023' is not a valid date", {0}),
    Fails("strtodate_null", "STRTODATE", {Nul()}, "'' is not a valid date", {0}),
    Gives("datetimefromstring_date_and_pm_time", "DATETIMEFROMSTRING",
          {S("12/25/2003 10:30 PM"), S("MM/DD/YYYY HH:NN"), S("/"), S(":")}, Dt(37980 + 22.5 / 24), {3, 2, 1, 0}),
    Gives("datetimefromstring_first_char_of_separators", "DATETIMEFROMSTRING",
          {S("25-12-2003"), S("DD-MM-YYYY"), S("-x"), S(":y")}, Dt(37980), {3, 2, 1, 0}),
    Gives("datetimefromstring_number_separator_is_space", "DATETIMEFROMSTRING",
          {S("10 30"), S("HH NN"), I(5), Nul()}, Dt(10.5 / 24), {3, 2, 1, 0}),
    Gives("datetimefromstring_nothing_found", "DATETIMEFROMSTRING", {S("hello"), S("DD/MM/YYYY"), S("/"), S(":")},
          Dt(0), {3, 2, 1, 0}),
    Gives("datetimefromstring_null_text", "DATETIMEFROMSTRING", {Nul(), S("HH:NN"), S("/"), S(":")}, Dt(0),
          {3, 2, 1, 0}),
    Fails("datetimefromstring_field_not_a_number", "DATETIMEFROMSTRING", {S("1x:30"), S("HH:NN"), S("/"), S(":")},
          "'1x' is not a valid integer value", {3, 2, 1, 0}),
    Fails("datetimefromstring_impossible_date", "DATETIMEFROMSTRING",
          {S("31/02/2003"), S("DD/MM/YYYY"), S("/"), S(":")}, "Invalid argument to date encode", {3, 2, 1, 0}),
    Fails("datetimefromstring_two_arguments", "DATETIMEFROMSTRING", {S("1/2/2003"), S("DD/MM/YYYY")},
          OutOfBounds(3), {3}),
    Fails("datetimefromstring_three_arguments", "DATETIMEFROMSTRING", {S("1/2/2003"), S("DD/MM/YYYY"), S("/")},
          OutOfBounds(3), {3})), CaseName);

INSTANTIATE_TEST_SUITE_P(Formatting, DateBuiltins, testing::Values(
    Gives("datetostr_drops_time", "DATETOSTR", {Dt(kNewYearsEve)}, S("12/31/2023"), {0}),
    Gives("datetostr_of_number", "DATETOSTR", {I(45291)}, S("12/31/2023"), {0}),
    Gives("datetostr_of_datepart", "DATETOSTR", {R(45291)}, S("12/31/2023"), {0}),
    Gives("datetostr_before_1899", "DATETOSTR", {Dt(kBefore1899)}, S("12/29/1899"), {0}),
    Gives("datetostr_day_zero", "DATETOSTR", {Dt(0.75)}, S("12/30/1899"), {0}),
    Gives("datetostr_time_rounds_into_next_day", "DATETOSTR", {Dt(45291.9999999999)}, S("1/1/2024"), {0}),
    Fails("datetostr_text_is_read_as_number", "DATETOSTR", {S("12/31/2023")}, kConversion, {0}),
    Fails("datetostr_beyond_year_9999", "DATETOSTR", {R(1e9)}, kConversion, {0}),
    Fails("datetostr_null", "DATETOSTR", {Nul()}, kConversion, {0}),
    Gives("datepart_is_double", "DATEPART", {Dt(kNewYearsEve)}, R(45291), {0}),
    Gives("datepart_before_1899", "DATEPART", {Dt(kBefore1899)}, R(-1), {0}),
    Fails("datepart_null", "DATEPART", {Nul()}, kConversion, {0}),
    Gives("timepart_fraction", "TIMEPART", {Dt(45291.75)}, R(0.75), {0}),
    Gives("timepart_before_1899", "TIMEPART", {Dt(kBefore1899)}, R(-0.25), {0}),
    Fails("timepart_null", "TIMEPART", {Nul()}, kConversion, {0})), CaseName);

// The part functions take text dates as STRTODATE does, so a text date has hour 0 and text with a
// time fails with STRTODATE's message. kAlmostTen shows the split rounding 9.9996 seconds up to
// 10. Each reads position 0 only: with no arguments that read fails with OutOfBounds(0), and an
// extra Failing() argument is never evaluated.
INSTANTIATE_TEST_SUITE_P(Parts, DateBuiltins, testing::Values(
    Gives("year_of_date", "YEAR", {Dt(kNewYearsEve)}, I(2023), {0}),
    Gives("month_of_date", "MONTH", {Dt(kNewYearsEve)}, I(12), {0}),
    Gives("day_of_date", "DAY", {Dt(kNewYearsEve)}, I(31), {0}),
    Gives("hour_of_date", "HOUR", {Dt(kNewYearsEve)}, I(13), {0}),
    Gives("minute_of_date", "MINUTE", {Dt(kNewYearsEve)}, I(45), {0}),
    Gives("second_of_date", "SECOND", {Dt(kNewYearsEve)}, I(30), {0}),
    Gives("second_rounded_by_the_split", "SECOND", {Dt(kAlmostTen)}, I(10), {0}),
    Gives("year_of_real", "YEAR", {R(37980.5)}, I(2003), {0}),
    Gives("year_before_1899", "YEAR", {Dt(kBefore1899)}, I(1899), {0}),
    Gives("day_before_1899", "DAY", {Dt(kBefore1899)}, I(29), {0}),
    Gives("hour_before_1899", "HOUR", {Dt(kBefore1899)}, I(6), {0}),
    Gives("year_of_text_date", "YEAR", {S("12/31/2023")}, I(2023), {0}),
    Gives("month_of_text_date", "MONTH", {S("2/29/2020")}, I(2), {0}),
    Gives("hour_of_text_date_is_zero", "HOUR", {S("12/31/2023")}, I(0), {0}),
    Fails("year_of_year_alone", "YEAR", {S("2020")}, "'2020' is not a valid date", {0}),
    Fails("hour_of_text_with_time", "HOUR", {S("12/31/2023 13:45")}, "'12/31/2023 13:45' is not a valid date",
          {0}),
    Fails("year_beyond_9999", "YEAR", {R(3e6)}, kConversion, {0}),
    Fails("month_null", "MONTH", {Nul()}, kConversion, {0}),
    Fails("day_null", "DAY", {Nul()}, kConversion, {0}),
    Fails("hour_null", "HOUR", {Nul()}, kConversion, {0}),
    Fails("minute_null", "MINUTE", {Nul()}, kConversion, {0}),
    Fails("second_null", "SECOND", {Nul()}, kConversion, {0}),
    Fails("year_null", "YEAR", {Nul()}, kConversion, {0}),
    Fails("year_no_argument", "YEAR", {}, OutOfBounds(0), {0}),
    Gives("second_extra_argument_ignored", "SECOND", {Dt(kNewYearsEve), Failing()}, I(30), {0})), CaseName);

}  // namespace
}  // namespace qz::test
