// Small text utilities of the expression engine: repeating and padding characters, and the
// limit on the length of the texts the engine builds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qz {

// The longest text the engine builds (padding, replacing, concatenating): 256 MiB. A longer
// one is refused as memory that cannot be had: std::bad_alloc, which the top level reports as
// "Out of memory". A filter is evaluated for every record, so PADL("a", 2000000000) would
// otherwise take gigabytes, and seconds, per record.
inline constexpr uint64_t kMaxBuiltTextLength = uint64_t{256} << 20;
// Throws std::bad_alloc when a built text of `length` characters would exceed the limit.
void CheckBuiltTextLength(uint64_t length);

// A text of `count` characters `c`; a count of 0 or less gives the empty text. A count beyond
// kMaxBuiltTextLength, or too large for memory, fails with std::bad_alloc.
std::string RepeatChar(char c, long long count);

// The first `length` characters of `s` (all of `s` when it is shorter), preceded (PadLeft) or
// followed (PadRight) by as many `c` as make the result exactly `length` characters long.
// A negative length gives the empty text; a length beyond kMaxBuiltTextLength fails with
// std::bad_alloc.
std::string PadLeft(std::string_view s, long long length, char c);
std::string PadRight(std::string_view s, long long length, char c);

}  // namespace qz
