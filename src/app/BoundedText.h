// Field texts of bounded length written at a character pointer, so that a line writer can
// gather several before appending them (see ChunkedLine in app/Converter.cpp).
#pragma once

#include "platform/ValueText.h"
#include "platform/Variant.h"

namespace qz {

// Writes at p the text that AppendFieldText (app/TextLine.h) appends for a value of the kinds
// whose text is short: Null, Boolean, the integers, Double, Currency and Date (at most
// kValueTextRoom characters). Returns false, writing nothing, for the other kinds, which only
// AppendFieldText writes. Otherwise end is the end of the text, or nullptr when the value has
// none (the caller writes "#error#" then).
bool WriteBoundedFieldText(char* p, const Variant& value, int fieldType, char*& end);

}  // namespace qz
