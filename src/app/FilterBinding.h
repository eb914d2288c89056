// The filter's names bound to the current record: a field's name gives its value, a
// double-quoted text itself, SUBSTITUTE(value, list1, list2) the item of list2 at the position
// of value in list1. The glue object's methods for it (TRunGlue::FilterHolds and the others, declared
// in app/Glue.h) are in FilterBinding.cpp, beside these helpers of SUBSTITUTE and the names'
// side of the filter's fast tree (TRecordNames).
//
// A compiled filter is evaluated through its fast tree (expr/QziFastTree.h): at compile time
// TRecordNames tells it, for each plain name, what HandleEvaluate would do with it at every
// record (read a field, or leave a text), and the fast tree then reads those fields straight
// from the row buffer. Everything else still goes through HandleEvaluate. TRunGlue::FilterGeneralPath
// evaluates every record through HandleEvaluate alone, the reference for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "expr/QziFastTree.h"

namespace qz {

class TRunGlue;

// The filter's names as the glue's HandleEvaluate binds them, told once to the fast tree: a
// field's name reads the field's value in the current record in place; a name that is no
// field and that the handler leaves as its text (a double-quoted text without its quotes, or
// a plain name) is that text; every other name goes to the handler at each evaluation.
class TRecordNames final : public TBoundNames {
public:
    explicit TRecordNames(TRunGlue& glue) : glue_(glue) {}
    TNameBinding BindName(std::string_view arrived) override;
    // The field's value as AssignFieldValue gives it: Null without a cell, a Boolean as the
    // text "1" or "0", otherwise the cell's own value.
    const Variant& FieldValue(int32_t field) override;

private:
    TRunGlue& glue_;
};

// Removes Opening and Closing from the ends of text when it starts with one and ends with the
// other; returns whether it did. A one-character text equal to both becomes empty.
bool StripEnclosing(char opening, char closing, std::string& text);
// Cuts the first item of a separated list: the characters before the first separator (all of
// the list when there is none), without trailing characters of codes 0 to 32; the item and its
// separator are removed from the list.
void NextListItem(char separator, std::string& list, std::string& item);

}  // namespace qz
