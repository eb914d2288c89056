#include "app/LineWriter.h"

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
    TColumnPlan c{fieldIndex, &FieldTypeOf(typeCode), &PlainText, 0};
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

void TLineWriter::Qualify(size_t start) {
    std::string& line = out_.Line();
    if (line.size() == start) return;
    scratch_.assign(line, start, std::string::npos);
    line.resize(start);
    AppendQuoted(line, scratch_, qualifier_);
}

}  // namespace qz
