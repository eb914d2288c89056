// The text of data values under the output options (code page, UTF-8, ISO dates, exact numbers,
// the Null text, escaping, binary values as text). What each column needs is settled once,
// before the first record; the per-value work is one switch on the value's type.
//
// The plain conversion does not use this writer: without output options every value is written
// by AppendFieldText (app/TextLine.h), exactly as before.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/OutputFormats.h"
#include "app/OutputOptions.h"
#include "platform/CodePages.h"
#include "platform/Variant.h"

namespace qz {

class TRawFields;

// What became of a value.
enum class TWritten {
    Text,      // its text was appended: qualify it like any text
    NullText,  // it has no value: the Null text was appended, which is never qualified
    NoText,    // it has no text (a date outside the calendar, a number that is none); nothing appended
};

class TFieldWriter {
public:
    // delimiter: as it is written between values (empty when there is none).
    TFieldWriter(const TOutputOptions& options, std::string_view delimiter);

    // Adds the next column of the line: the field's index in the table and its type code.
    void AddColumn(int32_t fieldIndex, int fieldType);
    // True when some column is written from the field's bytes in the file (NChar and NVarChar
    // when their text is converted anew, RAW with /binary): the converter then loads each
    // written record into a TRawFields and passes it to Append.
    bool NeedsRawFields() const { return needsRawFields_; }

    // Appends the text of the value of column `column` (in the order of AddColumn) to line.
    TWritten Append(std::string& line, size_t column, const Variant& value, const TRawFields* raw);

    // A header name (8-bit text of the table) as it is written: in UTF-8 with /utf8.
    std::string HeaderName(std::string_view name) const;
    // The filter text or the field list as typed: with /utf8 read as UTF-8 and converted to the
    // table's code page, otherwise unchanged.
    std::string TableText(std::string_view typed) const;

private:
    enum class Kind : uint8_t {
        Value,       // by the value's type
        Binary,      // Binary and Image: bytes, or encoded with /binary
        RawBinary,   // RAW with /binary: all FieldLength bytes, encoded
        RawWide,     // NChar, NVarChar: the UTF-16 of the field, trimmed, in UTF-8 or the code page
    };
    struct Column {
        int32_t fieldIndex;
        int fieldType;
        Kind kind;
        bool exact;  // a Double value is written exactly
    };

    // The value's text into out; false when it has none.
    bool AppendValue(std::string& out, const Column& c, const Variant& value, const TRawFields* raw);
    void AppendEncoded(std::string& out, std::string_view bytes) const;
    void AppendWide(std::string& out, std::u16string_view text) const;

    TOutputOptions options_;
    const CodePage* page_;
    TValueEscaper escaper_;
    std::vector<Column> columns_;
    bool needsRawFields_ = false;
    std::string scratch_;       // a value's text before it is escaped
    std::string bytes_;         // a field's bytes assembled when some lie outside the record
    std::u16string wide_;       // a field's UTF-16 text
};

}  // namespace qz
