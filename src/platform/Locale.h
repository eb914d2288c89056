// The locale profile: U.S. English conventions, read once for the whole process.
#pragma once

#include <array>
#include <string>

namespace qz {

struct LocaleProfile {
    char decimalSeparator = '.';
    char thousandSeparator = ',';
    std::string currencyString = "$";
    char dateSeparator = '/';
    char timeSeparator = ':';
    std::string shortDateFormat = "M/d/yyyy";
    std::string longTimeFormat = "h:nn:ss AMPM";
    std::string amDesignator = "AM";
    std::string pmDesignator = "PM";
    std::array<std::string, 12> shortMonthNames;
    std::array<std::string, 12> longMonthNames;
};

// The process's locale profile.
const LocaleProfile& Locale();
// The same, fetched once: for the value texts, which ask for it at every value.
inline const LocaleProfile& CachedLocale() {
    static const LocaleProfile& profile = Locale();
    return profile;
}

}  // namespace qz
