// Small text utilities of the expression engine: repeating and padding characters.
#pragma once

#include <string>
#include <string_view>

namespace qz {

// A text of `count` characters `c`; a count of 0 or less gives the empty text.
// A count too large for memory fails with std::bad_alloc, which the top level reports as
// "Out of memory".
std::string RepeatChar(char c, long long count);

// The first `length` characters of `s` (all of `s` when it is shorter), preceded (PadLeft) or
// followed (PadRight) by as many `c` as make the result exactly `length` characters long.
// A negative length gives the empty text.
std::string PadLeft(std::string_view s, long long length, char c);
std::string PadRight(std::string_view s, long long length, char c);

}  // namespace qz
