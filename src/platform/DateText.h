// Date texts beyond the standard conversion of Convert.h.
#pragma once

#include <string>

namespace qz {

// The date text of x with the time always shown: "12/31/2023 12:00:00 AM" at midnight, where
// AppendDateTimeText writes the date alone; the time alone for day 0, as there. False (out
// unchanged) outside years 1..9999.
bool AppendDateTimeTextWithTime(std::string& out, double x);

}  // namespace qz
