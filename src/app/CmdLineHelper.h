// Splits the process's command-line text into arguments by the program's own rules.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qz {

// Finds the next argument of `text` at or after `cursor` and leaves `cursor` just behind it.
// Blanks (codes 1 to 32) separate arguments; double quotes open and close quoted stretches
// anywhere in an argument; backslashes are literal unless a double quote follows them, where
// each pair gives one backslash and an odd one makes the quote literal. The argument's text is
// appended to `buffer` and its length in bytes stored in `length` when they are given.
// Returns false when no argument remains (length is then 0).
bool ScanParameter(std::string_view text, size_t& cursor, std::string* buffer, size_t* length);

// Counting and fetching on a given command-line text (its first argument is the program).
int ParameterCountOf(std::string_view text);
std::string ParameterAtOf(std::string_view text, int index);

// The same on the process's command line. ParameterAt(0) or less is the executable's path;
// past the last argument it is the empty text.
int ParameterCount();
std::string ParameterAt(int index);

}  // namespace qz
