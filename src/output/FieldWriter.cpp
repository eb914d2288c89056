/*
 * Turns data values into output text under the output options, for the line writer. The
 * constructor fixes the code page and whether writer-made texts need escaping. AddColumn settles
 * each column's Kind once, and Append dispatches on that Kind and then on the Variant's type.
 * Table texts (8-bit and UTF-16) are escaped whenever /escape is on. Made texts (numbers, dates,
 * hexadecimal, base64) are escaped only when escapeMade_ says the delimiter could occur in them,
 * and are built in scratch_ before the escaper copies them out.
 */
#include "output/FieldWriter.h"

#include "adt/QzADT.h"
#include "output/FieldText.h"
#include "platform/Errors.h"
#include "platform/Text.h"

namespace qz {

namespace {

// Whether a text the writer makes (a number, a date, "#error#", hexadecimal, base64) can hold
// this delimiter byte; none holds a backslash, CR, LF or TAB.
bool MadeTextsCanHold(int delimiter) {
    // A negative code is no byte, so no made text can hold it.
    if (delimiter < 0) return false;
    const char c = static_cast<char>(delimiter);
    // The set is what numbers, dates, hexadecimal and base64 consist of; with a ';' or ','
    // delimiter, say, escapeMade_ stays false and made texts skip the escaper.
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           std::string_view(" #+-./:=").find(c) != std::string_view::npos;
}

}  // namespace

TFieldWriter::TFieldWriter(const TOutputOptions& options, std::string_view delimiter)
    : options_(options),
      page_(FindCodePage(options.CodePage)),
      escaper_(EscapedDelimiterOf(delimiter)),
      escapeMade_(options.Escape && MadeTextsCanHold(EscapedDelimiterOf(delimiter))) {
    // An unknown code page is refused here, so every later *page_ has a row to read.
    if (page_ == nullptr) throw Exception(msg::UnknownCodePage(std::to_string(options.CodePage)));
}

void TFieldWriter::AppendMade(std::string& line, std::string_view text) const {
    if (escapeMade_) {
        escaper_.Append(line, text);
    } else {
        line.append(text);
    }
}

void TFieldWriter::AddColumn(int32_t fieldIndex, int fieldType) {
    const FieldTypeRow& type = FieldTypeOf(fieldType);
    // Doubles, and Numeric values that are doubles, are written exactly with /exactnumbers.
    const bool doubles = type.number == TNumberKind::Float || type.number == TNumberKind::Currency ||
                         type.number == TNumberKind::Numeric;
    // exact is set only with /exactnumbers and for types whose values can come as doubles;
    // AppendMadeText applies it only to varDouble values.
    Column c{fieldIndex, &type, Kind::Value, options_.ExactNumbers && doubles};
    const bool newText = options_.Utf8 || options_.CodePage != kDefaultCodePage;
    // The order of tests decides: a binary memo is always Binary, even with TBinaryFormat::Bytes;
    // a non-memo binary type becomes RawBinary only when /binary asks for an encoding; wide
    // non-memo text is re-read only for UTF-8 or a non-default code page.
    if (type.binary && type.memo) {
        c.kind = Kind::Binary;  // Binary, Image
    } else if (type.binary && options_.Binary != TBinaryFormat::Bytes) {
        c.kind = Kind::RawBinary;  // RAW
    } else if (type.wide && !type.memo && newText) {
        c.kind = Kind::RawWide;  // NChar, NVarChar
    }
    columns_.push_back(c);
}

TWritten TFieldWriter::Append(std::string& line, size_t column, const Variant& value, const TADT* reader) {
    const Column& c = columns_[column];
    // Raw columns ignore the Variant and read the field from the reader, so a Null value does not
    // make them Null text; NullText is returned whether or not a Null text is set.
    if (value.IsNull() && c.kind != Kind::RawBinary && c.kind != Kind::RawWide) {
        if (options_.NullText) line.append(*options_.NullText);
        return TWritten::NullText;
    }
    return AppendValue(line, c, value, reader) ? TWritten::Text : TWritten::NoText;
}

void TFieldWriter::Emit(std::string& out, std::string_view bytes) const {
    if (options_.Escape) {
        escaper_.Append(out, bytes);
    } else {
        out.append(bytes);
    }
}

bool TFieldWriter::AppendValue(std::string& out, const Column& c, const Variant& value, const TADT* reader) {
    // Texts of the table go through the escaper; texts the writer makes (numbers, dates,
    // hexadecimal, base64) only when the delimiter is a character they can hold.
    switch (c.kind) {
        case Kind::RawBinary:
            // Without a reader nothing is appended, yet the value counts as an empty text.
            if (reader != nullptr) {
                const std::string_view bytes = reader->FieldRawBytes(c.fieldIndex, bytes_);
                // Encoded bytes are a made text, so they follow escapeMade_, not the /escape flag.
                Make(out, escapeMade_, [&](std::string& to) { AppendEncoded(to, bytes); });
            }
            return true;
        case Kind::RawWide: {
            if (reader == nullptr) return true;
            const std::u16string_view text = reader->FieldWideText(c.fieldIndex, wide_);
            Make(out, options_.Escape, [&](std::string& to) { AppendWide(to, text); });
            return true;
        }
        case Kind::Binary:
        case Kind::Value:
            break;
    }
    switch (value.Type()) {
        case varString:
            AppendBytes(out, c, value.StringValue());
            return true;
        case varOleStr:
            Make(out, options_.Escape, [&](std::string& to) { AppendWide(to, value.WideValue()); });
            return true;
        default:
            break;
    }
    bool hasText = true;
    Make(out, escapeMade_, [&](std::string& to) { hasText = AppendMadeText(to, c, value); });
    return hasText;
}

void TFieldWriter::AppendBytes(std::string& out, const Column& c, std::string_view bytes) {
    // Raw Binary or Image bytes are table text and go through Emit; their hexadecimal or base64
    // form is a made text.
    if (c.kind == Kind::Binary) {
        if (options_.Binary == TBinaryFormat::Bytes) {
            Emit(out, bytes);
        } else {
            Make(out, escapeMade_, [&](std::string& to) { AppendEncoded(to, bytes); });
        }
    } else if (options_.Utf8) {
        // With /utf8 an 8-bit text is read in the table's code page and re-encoded, then escaped
        // under /escape.
        Make(out, options_.Escape, [&](std::string& to) { AppendCodePageAsUtf8(to, bytes, *page_); });
    } else {
        Emit(out, bytes);
    }
}

void TFieldWriter::AppendPiece(std::string& line, size_t column, std::string_view piece) {
    AppendBytes(line, columns_[column], piece);
}

bool TFieldWriter::AppendMadeText(std::string& out, const Column& c, const Variant& value) const {
    switch (value.Type()) {
        case varDate:
            // An ISO date can fail, and that result is passed on; with other date formats a
            // varDate falls to AppendFieldText.
            if (options_.DateFormat == TDateFormat::Iso) return AppendIsoDateTime(out, value.DoubleValue(), *c.type);
            break;
        case varDouble:
            if (c.exact) {
                AppendExactDouble(out, value.DoubleValue());
                return true;
            }
            break;
        default:
            break;
    }
    return AppendFieldText(out, value, *c.type);
}

void TFieldWriter::AppendEncoded(std::string& out, std::string_view bytes) const {
    switch (options_.Binary) {
        case TBinaryFormat::Hex:
            AppendHex(out, bytes);
            break;
        case TBinaryFormat::Base64:
            AppendBase64(out, bytes);
            break;
        case TBinaryFormat::Bytes:
            out.append(bytes);
            break;
    }
}

void TFieldWriter::AppendWide(std::string& out, std::u16string_view text) const {
    if (options_.Utf8) {
        AppendWideAsUtf8(out, text);
    } else if (options_.CodePage == kDefaultCodePage) {
        AppendWideToAnsi(out, text);
    } else {
        AppendWideAsCodePage(out, text, *page_);
    }
}

std::string TFieldWriter::HeaderName(std::string_view name) const {
    // Header names are 8-bit table text, so only /utf8 changes them; TableText goes the other way,
    // from typed UTF-8 to the table's code page.
    if (!options_.Utf8) return std::string(name);
    std::string out;
    AppendCodePageAsUtf8(out, name, *page_);
    return out;
}

std::string TFieldWriter::TableText(std::string_view typed) const {
    if (!options_.Utf8) return std::string(typed);
    std::string out;
    AppendUtf8AsCodePage(out, typed, *page_);
    return out;
}

}  // namespace qz
