#include "app/LineWriter.h"

#include <algorithm>

#include <cmath>

#include "adt/QzADT.h"
#include "app/OutputBuffer.h"
#include "app/OutputFormats.h"
#include "app/TextLine.h"
#include "platform/Convert.h"
#include "platform/Text.h"
#include "platform/ValueText.h"

namespace qz {

TLineWriter::TLineWriter(const TConversionSettings& settings)
    : delimiter_(settings.Delimiter == kNulMarker ? std::string() : settings.Delimiter),
      qualifier_(settings.Qualifier),
      quoted_(settings.Qualifier != kNulMarker),
      separator_(settings.RecordSeparator),
      page_(FindCodePage(settings.Output.CodePage)) {
    if (settings.Format == TOutputFormat::JsonLines) {
        // One object per line: {"key":value,...} and LF. (assign, not "=": GCC 12 warns falsely
        // about the assignment of a literal in optimised builds.)
        delimiter_.assign(1, ',');
        quoted_ = false;
        separator_.assign("}\n", 2);
        linePrefix_.assign(1, '{');
        allPlain_ = false;
        return;
    }
    if (settings.Output.ChangesValues()) options_ = std::make_unique<TFieldWriter>(settings.Output, delimiter_);
}

TLineWriter::~TLineWriter() = default;

void TLineWriter::AddColumn(int32_t fieldIndex, int typeCode, std::string_view name) {
    const FieldTypeRow& type = FieldTypeOf(typeCode);
    TColumnPlan c{fieldIndex, &type, &PlainText, 0, type.memo && !type.wide && (!quoted_ || qualifier_.size() == 1), {}};
    if (!linePrefix_.empty()) {
        // JSON lines: the key is the field's name in UTF-8; a value is held whole.
        c.text = &JsonText;
        c.inPieces = false;
        std::string utf8;
        if (page_ != nullptr) AppendCodePageAsUtf8(utf8, name, *page_);
        AppendJsonString(c.key, utf8);
        c.key.push_back(':');
    } else if (options_) {
        c.text = &OptionText;
        c.optionColumn = columns_.size();
        allPlain_ = false;
        options_->AddColumn(fieldIndex, typeCode);
    }
    columns_.push_back(c);
}

TWritten TLineWriter::OptionText(TLineWriter& w, const TColumnPlan& c, const Variant& value) {
    return w.options_->Append(w.out_.Line(), c.optionColumn, value, w.reader_);
}

namespace {

// Whether text is a number as JSON writes one: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsJsonNumber(std::string_view t) {
    size_t i = 0;
    auto digits = [&] {
        const size_t from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        return i - from;
    };
    if (i < t.size() && t[i] == '-') ++i;
    const size_t intStart = i;
    const size_t intDigits = digits();
    if (intDigits == 0 || (intDigits > 1 && t[intStart] == '0')) return false;
    if (i < t.size() && t[i] == '.') {
        ++i;
        if (digits() == 0) return false;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == t.size();
}

}  // namespace

TWritten TLineWriter::JsonText(TLineWriter& w, const TColumnPlan& c, const Variant& value) {
    std::string& out = w.out_.Line();
    const FieldTypeRow& type = *c.type;
    std::string& text = w.scratch_;
    text.clear();
    auto unfit = [&] {
        ++w.unfit_;
        if (w.firstUnfitField_ < 0) w.firstUnfitField_ = c.field;
        out.append("null");
        return TWritten::Text;
    };
    // Fields whose decoded value loses bytes the file holds: RAW (untrimmed, base64) and NChar
    // and NVarChar (their UTF-16 straight to UTF-8).
    if (!type.memo && (type.binary || type.wide) && w.reader_ != nullptr) {
        const ByteReader bytes = w.reader_->FieldBytes(c.field);
        if (type.binary) {
            AppendBase64(text, bytes.Text(w.bytes_));
        } else {
            w.wide_.resize(bytes.size() / 2);
            for (size_t k = 0; k < w.wide_.size(); ++k) w.wide_[k] = static_cast<char16_t>(bytes.u16le(2 * k));
            AppendWideAsUtf8(text, TrimControl(std::u16string_view(w.wide_)));
        }
        AppendJsonString(out, text);
        return TWritten::Text;
    }
    switch (value.Type()) {
        case varEmpty:
        case varNull:
            out.append("null");
            return TWritten::Text;
        case varBoolean:
            out.append(value.BooleanValue() ? "true" : "false");
            return TWritten::Text;
        case varSmallint:
        case varInteger:
        case varByte:
        case varInt64: {
            char buf[kValueTextRoom];
            out.append(buf, WriteIntegerText(buf, value.Int64Value()));
            return TWritten::Text;
        }
        case varSingle:
        case varDouble:
            // The shortest text that reads back exactly; NaN and the infinities, which JSON
            // cannot hold as numbers, as the strings "NaN", "Infinity" and "-Infinity".
            if (std::isfinite(value.DoubleValue())) {
                AppendExactDouble(out, value.DoubleValue());
            } else {
                AppendExactDouble(text, value.DoubleValue());
                AppendJsonString(out, text);
            }
            return TWritten::Text;
        case varCurrency: {
            char buf[kValueTextRoom];
            out.append(buf, WriteCurrencyText(buf, value.CurrencyUnits()));
            return TWritten::Text;
        }
        case varDate:
            if (!AppendIsoDateTime(text, value.DoubleValue(), type)) return unfit();
            if (type.dateTime == TDateTimeKind::TimeStamp) {
                const size_t blank = text.find(' ');
                if (blank != std::string::npos) text[blank] = 'T';
            }
            AppendJsonString(out, text);
            return TWritten::Text;
        case varString:
            if (type.binary) {
                AppendBase64(text, value.StringValue());  // Binary, Image
            } else if (type.number == TNumberKind::Numeric) {
                // Digits beyond a double's are kept as they are; other text is no number.
                if (!IsJsonNumber(value.StringValue())) return unfit();
                out.append(value.StringValue());
                return TWritten::Text;
            } else {
                if (w.page_ != nullptr) AppendCodePageAsUtf8(text, value.StringValue(), *w.page_);
            }
            AppendJsonString(out, text);
            return TWritten::Text;
        case varOleStr:
            AppendWideAsUtf8(text, value.WideValue());
            AppendJsonString(out, text);
            return TWritten::Text;
        default:
            if (!AppendVarText(text, value)) return unfit();
            AppendJsonString(out, text);
            return TWritten::Text;
    }
}

std::string TLineWriter::HeaderName(std::string_view name) const {
    return options_ ? options_->HeaderName(name) : std::string(name);
}

void TLineWriter::WriteTexts(std::string& line, const std::vector<std::string>& texts) {
    out_.Begin(line);
    bool first = true;
    for (const std::string& text : texts) {
        out_.Room(kShortDelimiter);
        if (!first) PutDelimiter();
        first = false;
        const size_t start = out_.Offset();
        out_.Put(text);
        if (quoted_) Qualify(start);
    }
    out_.Put(separator_);
    out_.Flush();
}

void TLineWriter::WriteNoText() {
    if (options_) {
        options_->AppendMade(out_.Line(), kNoText);
    } else {
        out_.Put(kNoText);
    }
}

bool TLineWriter::WritesInPieces(const TColumnPlan& c) const {
    uint32_t block = 0;
    int64_t length = 0;
    return c.inPieces && reader_ != nullptr && reader_->MemoReference(c.field, block, length) && length > kPieceSize;
}

TWritten TLineWriter::WriteInPieces(const TColumnPlan& c) {
    uint32_t block = 0;
    int64_t length = 0;
    reader_->MemoReference(c.field, block, length);
    AdtMemoFile& memo = reader_->MemoFile();
    const int64_t available = memo.BeginPieces(block, length);
    if (available == 0) return TWritten::Text;  // empty: no qualifiers
    if (quoted_) out_.Line().append(qualifier_);
    piece_.resize(static_cast<size_t>(kPieceSize));
    for (int64_t offset = 0; offset < available;) {
        const int64_t n = memo.Piece(block, offset, std::min(kPieceSize, available - offset), piece_.data());
        if (n <= 0) break;  // the memo file has shrunk
        AppendPieceText(c, std::string_view(piece_.data(), static_cast<size_t>(n)));
        offset += n;
        if (output_ != nullptr) output_->WriteThrough();
    }
    if (quoted_) out_.Line().append(qualifier_);
    return TWritten::Qualified;
}

void TLineWriter::AppendPieceText(const TColumnPlan& c, std::string_view piece) {
    std::string& line = out_.Line();
    if (!quoted_) {
        if (options_) {
            options_->AppendPiece(line, c.optionColumn, piece);
        } else {
            line.append(piece);
        }
        return;
    }
    std::string_view text = piece;
    if (options_) {
        scratch_.clear();
        options_->AppendPiece(scratch_, c.optionColumn, piece);
        text = scratch_;
    }
    // The one-character qualifier doubled inside, as AppendQuoted does.
    const char q = qualifier_[0];
    for (size_t from = 0; from < text.size();) {
        const size_t at = text.find(q, from);
        const size_t end = at == std::string_view::npos ? text.size() : at + 1;
        line.append(text.substr(from, end - from));
        if (at != std::string_view::npos) line.push_back(q);
        from = end;
    }
}

void TLineWriter::Qualify(size_t start) {
    std::string& line = out_.Line();
    if (line.size() == start) return;
    scratch_.assign(line, start, std::string::npos);
    line.resize(start);
    AppendQuoted(line, scratch_, qualifier_);
}

}  // namespace qz
