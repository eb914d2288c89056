// Value texts written at a character pointer, for writers that gather several values before
// appending them to a string. The same texts as the Append functions of platform/Convert.h and
// platform/DateText.h, which are built on these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/DateText.h"

namespace qz {

// The most characters that one of the writers below puts down.
inline constexpr size_t kValueTextRoom = 64;

// The 15-digit general format of v (AppendFloatText); nullptr for NaN and infinities.
char* WriteDoubleText(char* p, double v);
// The digits of x with a minus sign when negative.
char* WriteIntegerText(char* p, int64_t x);
// A currency amount of 1/10000 units (AppendCurrencyText).
char* WriteCurrencyText(char* p, int64_t units);
// Dates: WriteDateTimeText in platform/DateText.h.

}  // namespace qz
