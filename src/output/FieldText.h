// Pieces of the output text: qualifying values, field selection, type letters and the text of
// one value on a data line.
#pragma once

#include <string>
#include <string_view>

#include "adt/FieldTypes.h"
#include "platform/Variant.h"

namespace qz {

// Encloses value in qualifier and inserts the qualifier before every occurrence of it in the
// value (a one-character qualifier is thus doubled). An empty qualifier leaves the value as is.
std::string QuoteValue(std::string_view value, std::string_view qualifier);
void AppendQuoted(std::string& out, std::string_view value, std::string_view qualifier);

// A field is selected when the list is empty or holds its name, compared whole and with a-z
// case ignored. The list is lower-cased and each name ends with ';'.
bool FieldSelected(std::string_view fieldList, std::string_view fieldName);

// The type line's letter of a field type code; '?' outside the known codes.
inline char TypeLetter(int typeCode) { return FieldTypeOf(typeCode).letter; }

// Appends the text of a field value on a data line: nothing for Null, a Boolean as 1 or 0,
// texts as they are, other values by the standard conversion; a value of a type whose text
// always shows the time (TimeStamp) gets a blank and the time of day when its text shows none.
// Returns false (out unchanged) when the value has no text; the line writer writes "#error#".
bool AppendFieldText(std::string& out, const Variant& value, const FieldTypeRow& type);
inline bool AppendFieldText(std::string& out, const Variant& value, int typeCode) {
    return AppendFieldText(out, value, FieldTypeOf(typeCode));
}

}  // namespace qz
