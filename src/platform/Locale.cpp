#include "platform/Locale.h"

namespace qz {

namespace {

LocaleProfile MakeProfile() {
    LocaleProfile p;
    p.shortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    p.longMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                        "July",    "August",   "September", "October", "November", "December"};
    return p;
}

}  // namespace

// The profile is fixed (U.S. English) and built on first use; it never changes afterwards.
const LocaleProfile& Locale() {
    static const LocaleProfile profile = MakeProfile();
    return profile;
}

}  // namespace qz
