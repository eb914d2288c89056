/*
 * Builds runs and padded texts of one character, refusing any length over kMaxBuiltTextLength with
 * std::bad_alloc before allocating. PadLeft and PadRight share Pad, which fills the whole result
 * with the pad character and then copies the kept prefix of s over one end.
 */
#include "expr/QziUtils.h"

#include <algorithm>
#include <new>

namespace qz {

void CheckBuiltTextLength(uint64_t length) {
    if (length > kMaxBuiltTextLength) throw std::bad_alloc();
}

std::string RepeatChar(char c, long long count) {
    if (count <= 0) return {};
    CheckBuiltTextLength(static_cast<uint64_t>(count));
    return std::string(static_cast<size_t>(count), c);
}

namespace {

// Builds the padded text in one allocation: the pad run and the kept part of `s`.
std::string Pad(std::string_view s, long long length, char c, bool padOnLeft) {
    // Returning here keeps a negative length from being cast to a huge unsigned value in the
    // check.
    if (length <= 0) return {};
    CheckBuiltTextLength(static_cast<uint64_t>(length));
    const size_t total = static_cast<size_t>(length);
    const size_t kept = std::min(s.size(), total);
    std::string result(total, c);
    // Example: s "abc", length 5 on the left gives at 2, "**abc"; length 2 keeps "ab".
    const size_t at = padOnLeft ? total - kept : 0;
    std::copy_n(s.data(), kept, result.begin() + static_cast<std::ptrdiff_t>(at));
    return result;
}

}  // namespace

std::string PadLeft(std::string_view s, long long length, char c) { return Pad(s, length, c, true); }

std::string PadRight(std::string_view s, long long length, char c) { return Pad(s, length, c, false); }

}  // namespace qz
