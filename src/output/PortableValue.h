// A column's value as the database scripts and JSON lines tell values apart: Null, a Boolean,
// an integer, a double, an exact decimal, a date, a time, a timestamp, a UTF-8 text or bytes.
// Read once per value from the decoded value and, where the decoded value loses what the file
// holds, from the field's bytes: NChar and NVarChar as UTF-16, RAW untrimmed, Numeric as the
// digits the record holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "adt/ByteReader.h"
#include "adt/FieldTypes.h"
#include "platform/CodePages.h"
#include "platform/Variant.h"

namespace qz {

class TADT;

enum class TValueKind : uint8_t {
    Null,
    Boolean,
    Integer,
    Float,
    Decimal,    // text: a plain decimal, "-" and digits with at most one '.', no exponent
    Date,       // text: YYYY-MM-DD
    Time,       // text: HH:MM:SS[.mmm]; a time outside its day is written with its date
    TimeStamp,  // text: YYYY-MM-DD HH:MM:SS[.mmm]
    Text,       // text: UTF-8 (a NUL byte included, where the table holds one)
    Bytes,      // text: the bytes as they are
    Unfit,      // a value that no column of its type holds: a Numeric text that is no number,
                // a date without a text
};

struct TPortableValue {
    TValueKind kind = TValueKind::Null;
    bool boolean = false;
    int64_t integer = 0;
    double real = 0;
    std::string_view text;  // in the reader's buffers or the record; valid until the next Read
    // For Decimal: the digits before the point (leading zeros not counted) and after it
    // (trailing zeros not counted).
    int32_t wholeDigits = 0;
    int32_t fractionDigits = 0;
};

// Reads a value in the form of a plain decimal: blanks around it, a sign, digits with at most
// one '.', an exponent of at most 1000 either way. Gives "-" (when negative and not zero),
// the digits before the point without leading zeros ("0" when none), and the point and the
// digits after it as written when there are some: as result, a view of text itself when that
// is the number's plain form already (the usual case), else of buffer. False when text is no
// such number.
bool ReadPlainDecimal(std::string_view text, std::string& buffer, std::string_view& result, int32_t& wholeDigits,
                      int32_t& fractionDigits);

// Whether Read takes a field of the type from its bytes alone (with a reader), so that its
// decoded value need not be made: RAW, NChar, NVarChar and Numeric.
constexpr bool ReadsFieldBytes(const FieldTypeRow& type) {
    return !type.memo && (type.binary || type.wide || type.number == TNumberKind::Numeric);
}

class TPortableReader;

// Reads, straight from a record's bytes, the value that TPortableReader::Read gives the field's
// decoded value: the field of the given type lies at `at`, `length` bytes, in the record's data.
using TPortableFromRecordFn = TPortableValue (*)(TPortableReader& reader, const ByteReader& record, size_t at,
                                                 uint32_t length, const FieldTypeRow& type);

// The reader of the values of a conversion's columns: its buffers are reused for every value.
class TPortableReader {
public:
    explicit TPortableReader(const CodePage* page) : page_(page) {}

    // The routine that reads a field of the type from the record's bytes, where one does: the
    // fixed-size types at their usual width (the decoders' quick way), the 8-bit texts, RAW and
    // Numeric of at least one byte; nullptr for the rest (memos, UTF-16 texts, CompactDate,
    // unknown types) and any field that does not lie wholly inside the record's data of
    // dataLength bytes (start counts from the data's first byte).
    static TPortableFromRecordFn FromRecordFor(const FieldTypeRow& type, int64_t start, uint32_t length,
                                               uint64_t dataLength);

    // The value of field `field` (of the given type) in the reader's current record, whose
    // decoded value is value (not looked at where ReadsFieldBytes). reader may be null (then no
    // field bytes are read: NChar, NVarChar, RAW and Numeric are read from the decoded value).
    TPortableValue Read(const TADT* reader, int32_t field, const FieldTypeRow& type, const Variant& value);

private:
    TPortableValue Decimal(std::string_view text);
    TPortableValue Text(std::string_view bytes);
    // A Currency field's double: its exact decimal, or the double itself when not finite.
    TPortableValue CurrencyAmount(double x);
    TPortableValue MoneyAmount(int64_t units);
    TPortableValue DateTime(double x, const FieldTypeRow& type);
    // The routines of FromRecordFor, one per decoder.
    struct FromRecord;

    const CodePage* page_;  // of the table's 8-bit texts
    std::string text_;
    std::string bytes_;
    std::u16string wide_;
    char date_[32];  // a date's ISO text
};

}  // namespace qz
