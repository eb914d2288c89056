// Field texts of bounded length written at a character pointer, so that the line writer can
// gather several before appending them (output/LineWriter.h).
#pragma once

#include "output/FieldText.h"
#include "platform/ValueText.h"
#include "platform/Variant.h"

namespace qz {

// Writes at p the text that AppendFieldText (output/FieldText.h) appends for a value of the kinds
// whose text is short: Null, Boolean, the integers, Double, Currency and Date (at most
// kValueTextRoom characters). Returns false, writing nothing, for the other kinds, which only
// AppendFieldText writes. Otherwise end is the end of the text, or nullptr when the value has
// none (the caller writes "#error#" then). timeStamp: the field's type always shows the time
// (FieldTypeRow::timeAlwaysShown).
inline bool WriteBoundedFieldText(char* p, const Variant& value, bool timeStamp, char*& end) {
    // A TimeStamp field's value is a date; its other values take the general way of
    // AppendFieldText.
    switch (value.Type()) {
        case varNull:
            end = p;
            return true;
        case varBoolean:
            *p = value.BooleanValue() ? '1' : '0';
            end = p + 1;
            return true;
        case varSmallint:
        case varInteger:
        case varByte:
        case varInt64:
            if (timeStamp) return false;
            end = WriteIntegerText(p, value.Int64Value());
            return true;
        case varDouble:
            if (timeStamp) return false;
            end = WriteDoubleText(p, value.DoubleValue());
            return true;
        case varCurrency:
            if (timeStamp) return false;
            end = WriteCurrencyText(p, value.CurrencyUnits());
            return true;
        case varDate:
            if (!DateTimeTextFitsRoom()) return false;
            // A TimeStamp's date text shows no time exactly at midnight of a day other than
            // day 0; the time is added then.
            end = WriteDateTimeText(p, value.DoubleValue(), timeStamp);
            return true;
        default:
            return false;
    }
}

}  // namespace qz
