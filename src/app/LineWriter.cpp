#include "app/LineWriter.h"

#include <algorithm>

#include "adt/QzADT.h"
#include "app/OutputBuffer.h"
#include "app/TextLine.h"

namespace qz {

TLineWriter::TLineWriter(const TConversionSettings& settings)
    : delimiter_(settings.Delimiter == kNulMarker ? std::string() : settings.Delimiter),
      qualifier_(settings.Qualifier),
      quoted_(settings.Qualifier != kNulMarker),
      separator_(settings.RecordSeparator) {
    if (settings.Output.ChangesValues()) options_ = std::make_unique<TFieldWriter>(settings.Output, delimiter_);
}

TLineWriter::~TLineWriter() = default;

void TLineWriter::AddColumn(int32_t fieldIndex, int typeCode) {
    const FieldTypeRow& type = FieldTypeOf(typeCode);
    TColumnPlan c{fieldIndex, &type, &PlainText, 0, type.memo && !type.wide && (!quoted_ || qualifier_.size() == 1)};
    if (options_) {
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
