// The text of data values under the output options (code page, UTF-8, ISO dates, exact numbers,
// the Null text, escaping, binary values as text). What each column needs is settled once,
// before the first record; the per-value work is one switch on the value's type. The line
// writer (output/LineWriter.h) calls it from the plan entries of such columns; without output
// options every value is written by AppendFieldText (output/FieldText.h), exactly as before.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "adt/FieldTypes.h"
#include "output/Formats.h"
#include "output/ValueEncoders.h"
#include "output/OutputOptions.h"
#include "platform/CodePages.h"
#include "platform/Variant.h"

namespace qz {

class TADT;

// The text of a value that has none (a date outside the calendar, a number that is none).
inline constexpr std::string_view kNoText = "#error#";


class TFieldWriter {
public:
    // delimiter: as it is written between values (empty when none).
    TFieldWriter(const TOutputOptions& options, std::string_view delimiter);

    // Adds the next column: the field's index in the table and its type code.
    void AddColumn(int32_t fieldIndex, int fieldType);

    // Appends the text of the value of column `column` (in the order of AddColumn) to line.
    // Columns written from the field's bytes in the file (NChar and NVarChar when their text is
    // converted anew, RAW with /binary) read them from the reader's current record.
    TWritten Append(std::string& line, size_t column, const Variant& value, const TADT* reader);
    // Appends a text the writer makes ("#error#", say), escaped when such texts need it.
    void AppendMade(std::string& line, std::string_view text) const;
    // Appends the text of a piece of an 8-bit value of column `column` (a memo too long to hold
    // at once), as Append writes the whole value's bytes. Every transformation of such bytes
    // goes byte by byte, except base64, which goes by three: pieces but the last hold a
    // multiple of three bytes.
    void AppendPiece(std::string& line, size_t column, std::string_view piece);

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
        const FieldTypeRow* type;
        Kind kind;
        bool exact;  // a Double value is written exactly
    };

    // The value's text into out, escaped with /escape; false when it has none.
    bool AppendValue(std::string& out, const Column& c, const Variant& value, const TADT* reader);
    // The text of the bytes of an 8-bit text or a Binary or Image value.
    void AppendBytes(std::string& out, const Column& c, std::string_view bytes);
    // The text of a value that is no text (a number, a date, a Boolean); false when it has none.
    bool AppendMadeText(std::string& out, const Column& c, const Variant& value) const;
    // Bytes of a value, escaped with /escape.
    void Emit(std::string& out, std::string_view bytes) const;
    // Text that make(to) appends, into out: straight when it needs no escaping, otherwise made
    // in the scratch text first and escaped from there.
    template <typename Maker>
    void Make(std::string& out, bool escaped, Maker&& make) {
        if (!escaped) {
            make(out);
            return;
        }
        scratch_.clear();
        make(scratch_);
        escaper_.Append(out, scratch_);
    }
    void AppendEncoded(std::string& out, std::string_view bytes) const;
    void AppendWide(std::string& out, std::u16string_view text) const;

    TOutputOptions options_;
    const CodePage* page_;
    TValueEscaper escaper_;
    bool escapeMade_;  // the texts the writer makes need escaping too (the delimiter can be in them)
    std::vector<Column> columns_;
    std::string scratch_;       // a value's text before it is escaped or qualified
    std::string bytes_;         // a field's bytes assembled when some lie outside the record
    std::u16string wide_;       // a field's UTF-16 text
};

}  // namespace qz
