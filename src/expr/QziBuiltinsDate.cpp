// The date functions of the filter language. A date-time number is split once into its day
// and its time of day (the split every date text uses), so a date before 30 December 1899
// keeps its time apart from its day.
#include <cmath>
#include <string>

#include "expr/QziBuiltinRoutines.h"
#include "expr/QziDateText.h"
#include "expr/QziValues.h"
#include "platform/Convert.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"

namespace qz {

namespace {

// A text read as a date alone, failing with "'TEXT' is not a valid date".
double ReadDate(const std::string& s) {
    double x = 0;
    if (!StrToDateOnly(s, x)) throw EConvertError(msg::NotValidDate(s));
    return x;
}

// The day and time of a date-time number; a number that gives no date in the years 1 to
// 9999 has no text and fails as the text conversion of such a date does.
DayAndTime SplitOrFail(double x) {
    DayAndTime dt;
    if (!SplitDateTime(x, dt)) throw EVariantError(msg::kInvalidVariantConversion);
    return dt;
}

}  // namespace

char CharOfValue(const Variant& v) {
    if (!v.IsText()) return ' ';
    std::string scratch;
    const std::string_view s = ValueTextView(v, scratch);
    return s.empty() ? ' ' : s[0];
}

int32_t DatePartOf(TDatePart part, const Variant& v) {
    const double x = v.IsText() ? ReadDate(ValueText(v)) : ToReal(v);
    const DayAndTime dt = SplitOrFail(x);
    switch (part) {
        case TDatePart::Year:
        case TDatePart::Month:
        case TDatePart::Day: {
            int year = 0, month = 0, day = 0;
            if (!DecodeDay(dt.day, year, month, day)) throw EVariantError(msg::kInvalidVariantConversion);
            return part == TDatePart::Year ? year : part == TDatePart::Month ? month : day;
        }
        case TDatePart::Hour:
        case TDatePart::Minute:
        case TDatePart::Second: {
            int hour = 0, minute = 0, second = 0, ms = 0;
            DecodeTime(dt.ms, hour, minute, second, ms);
            return part == TDatePart::Hour ? hour : part == TDatePart::Minute ? minute : second;
        }
    }
    return 0;
}

Variant BiStrToDate(TCallArgs& args) { return Variant::Date(ReadDate(ValueText(args.Arg(0)))); }

// DATETIMEFROMSTRING(Text, Format, Separator1, Separator2): read from the last argument back.
Variant BiDateTimeFromString(TCallArgs& args) {
    const char separator2 = CharOfValue(args.Arg(3));
    const char separator1 = CharOfValue(args.Arg(2));
    const std::string format = ValueText(args.Arg(1));
    const std::string text = ValueText(args.Arg(0));
    return Variant::Date(DateTimeFromText(text, format, separator1, separator2));
}

// DATETOSTR(D): the short date of D's day; the time of day is not shown.
Variant BiDateToStr(TCallArgs& args) {
    const DayAndTime dt = SplitOrFail(ToReal(args.Arg(0)));
    std::string out;
    if (!AppendShortDate(out, dt.day)) throw EVariantError(msg::kInvalidVariantConversion);
    return TextValue(std::move(out));
}

// DATEPART(D): the day as a plain number; TIMEPART(D): the time of day as a fraction.
Variant BiDatePart(TCallArgs& args) { return CheckedDouble(std::trunc(ToReal(args.Arg(0)))); }

Variant BiTimePart(TCallArgs& args) {
    const double x = ToReal(args.Arg(0));
    return CheckedDouble(x - std::trunc(x));
}

Variant BiYear(TCallArgs& args) { return Variant::Integer(DatePartOf(TDatePart::Year, args.Arg(0))); }
Variant BiMonth(TCallArgs& args) { return Variant::Integer(DatePartOf(TDatePart::Month, args.Arg(0))); }
Variant BiDay(TCallArgs& args) { return Variant::Integer(DatePartOf(TDatePart::Day, args.Arg(0))); }
Variant BiHour(TCallArgs& args) { return Variant::Integer(DatePartOf(TDatePart::Hour, args.Arg(0))); }
Variant BiMinute(TCallArgs& args) { return Variant::Integer(DatePartOf(TDatePart::Minute, args.Arg(0))); }
Variant BiSecond(TCallArgs& args) { return Variant::Integer(DatePartOf(TDatePart::Second, args.Arg(0))); }

}  // namespace qz
