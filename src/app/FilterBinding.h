// The filter's names bound to the current record: a field's name gives its value, a
// double-quoted text itself, SUBSTITUTE(value, list1, list2) the item of list2 at the position
// of value in list1. The glue object's methods for it (TA::FilterHolds and the others, declared
// in app/Glue.h) are in FilterBinding.cpp, beside these helpers of SUBSTITUTE.
#pragma once

#include <string>

namespace qz {

// Removes Opening and Closing from the ends of text when it starts with one and ends with the
// other; returns whether it did. A one-character text equal to both becomes empty.
bool StripEnclosing(char opening, char closing, std::string& text);
// Cuts the first item of a separated list: the characters before the first separator (all of
// the list when there is none), without trailing characters of codes 0 to 32; the item and its
// separator are removed from the list.
void NextListItem(char separator, std::string& list, std::string& item);

}  // namespace qz
