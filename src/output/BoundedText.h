// Field texts of bounded length written at a character pointer, so that the line writer can
// gather several before appending them (output/LineWriter.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "adt/ByteReader.h"
#include "adt/FieldTypes.h"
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

// Where a field lies in a record's data: its first byte and its FieldLength.
struct TFieldPlace {
    size_t at;
    uint32_t length;
};

// Writes at p, straight from the record's bytes, the text that the line writer's plain text
// (WriteBoundedFieldText, or the trimmed bytes of an 8-bit text) gives the field's decoded
// value: the end of the text, or nullptr when the value has none. scratch: a buffer to reuse.
using TRecordTextFn = char* (*)(char* p, const ByteReader& record, TFieldPlace field, std::string& scratch);

// The routine that writes the plain text of a field of the type from the record's bytes, where
// one does: the fixed-size types at their usual width (the decoders' quick way), the date-time
// types only while DateTimeTextFitsRoom(), and the 8-bit texts and Numeric fields of 1 to
// maxText bytes (hasDecimals: the field's FieldDecimals is not zero). nullptr for everything
// else, which takes the general way (the decoded value, then its text): memos, UTF-16 texts,
// CompactDate, unknown types, and any field that does not lie wholly inside the record's data of
// dataLength bytes (start counts from the data's first byte). The text is at most
// kValueTextRoom characters, or the field's length for a text.
TRecordTextFn RecordTextFor(const FieldTypeRow& type, int64_t start, uint32_t length, bool hasDecimals,
                            uint64_t dataLength, size_t maxText);

}  // namespace qz
