// The general number format of a double: its significant digits correctly rounded (exact ties
// to the even digit), plain notation for 1E-5 <= |rounded| < 1E15, E notation outside.
//
// Two ways to the same digits: the exact one (the C++ library's correctly rounded conversion)
// and a fast one for 15 digits that most values of a table take (one exact 128-bit integer
// product for 1E-13 <= |v| < 1E15, the exact way for the others).
#pragma once

#include <cstddef>

namespace qz {

// Room that FormatGeneral needs at buf.
inline constexpr size_t kGeneralTextCapacity = 48;

// Writes the general format of a finite v with `digits` significant digits (1 to 17) into buf;
// returns the length. The fast way is taken for 15 digits where it applies.
size_t FormatGeneral(char* buf, double v, int digits);
// The same text, always by the exact way: the reference the fast way is checked against.
size_t FormatGeneralExact(char* buf, double v, int digits);

}  // namespace qz
