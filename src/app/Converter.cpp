#include "app/Converter.h"

#include <cstring>
#include <vector>

#include "adt/AdtDecode.h"
#include "adt/AdtMemo.h"
#include "adt/QzADT.h"
#include "app/BoundedText.h"
#include "app/FieldWriter.h"
#include "app/LazyRow.h"
#include "app/OutputBuffer.h"
#include "app/Progress.h"
#include "app/RawFields.h"
#include "app/StandardTarget.h"
#include "app/TargetCheck.h"
#include "app/TextLine.h"
#include "expr/QziValues.h"
#include "platform/Console.h"
#include "platform/Convert.h"
#include "platform/Errors.h"
#include "platform/StandardIo.h"
#include "platform/Streams.h"
#include "platform/Text.h"

namespace qz {

TA::TA() = default;
TA::~TA() = default;

void TA::HandleCellValue(TCustomSpreadSheetFile&, int32_t, int64_t, int32_t column, int32_t formatIndex,
                         const Variant& value, TAlignment alignment, TQziCellType) {
    if (!RowBuffer || column < 0) return;
    auto& cells = RowBuffer->Cells;
    if (cells.size() <= static_cast<size_t>(column)) cells.resize(static_cast<size_t>(column) + 1);
    auto& cell = cells[static_cast<size_t>(column)];
    if (!cell) cell = std::make_unique<TQziCell>();
    cell->Value = value;
    cell->Alignment = alignment;
    cell->FormatIndex = formatIndex;
}

Variant TA::GetFieldValue(int32_t index) const {
    Variant value;
    AssignFieldValue(*this, index, value);
    return value;
}

void AssignFieldValue(const TA& glue, int32_t index, Variant& value) {
    const TQziCell* cell = glue.RowBuffer ? ReadyCell(glue.Reader, *glue.RowBuffer, index) : nullptr;
    if (!cell) {
        value.SetNull();
    } else if (cell->Value.Type() == varBoolean) {
        value.StringBuffer().push_back(cell->Value.BooleanValue() ? '1' : '0');  // the text "1" or "0"
    } else {
        value = cell->Value;
    }
}

namespace {

// Gives the row buffer a cell for every field of the table.
void PrepareRowBuffer(TADT& reader, TSpreadSheetRow& row) {
    const int32_t fields = reader.FieldCount();
    auto& cells = row.Cells;
    if (cells.size() < static_cast<size_t>(fields)) cells.resize(static_cast<size_t>(fields));
    for (int32_t i = 0; i < fields; ++i) {
        auto& cell = cells[static_cast<size_t>(i)];
        if (!cell) cell = std::make_unique<TQziCell>();
    }
}

// Makes every field of the current record pending: decoded at its first use (app/LazyRow.h).
void MarkRowPending(TSpreadSheetRow& row, int32_t fields) {
    for (int32_t i = 0; i < fields; ++i) row.Cells[static_cast<size_t>(i)]->FormatIndex = kCellPendingDecode;
}

// Until the memo file has been looked for, decodes the memo fields of each record at once, so
// that the look-up (and a failure to open the memo file) happens at the record where decoding
// every field would have made it. Without pending marks every memo field is decoded.
void DecodeMemoFieldsUntilLookedUp(TADT& reader, TSpreadSheetRow& row, const std::vector<int32_t>& memoFields,
                                   bool pendingMarks) {
    for (int32_t index : memoFields) {
        if (reader.MemoFile().LookedUp()) return;
        TQziCell& cell = *row.Cells[static_cast<size_t>(index)];
        if (!pendingMarks || cell.FormatIndex == kCellPendingDecode) DecodeCell(reader, index, cell);
    }
}

struct FieldColumn {
    int32_t index;
    int type;
    std::string name;
};

// Appends one line of the selected fields: each text is separated by the delimiter (none when
// it is the NUL marker), and qualified when a qualifier is set and the text is not empty.
class LineAssembler {
public:
    explicit LineAssembler(const TConversionSettings& settings)
        : delimiter_(settings.Delimiter == kNulMarker ? std::string() : settings.Delimiter),
          qualifier_(settings.Qualifier),
          quoted_(settings.Qualifier != kNulMarker),
          separator_(settings.RecordSeparator) {}

    void Begin(std::string& line) {
        line_ = &line;
        first_ = true;
    }
    // Starts a field; returns where its text begins.
    size_t BeginField() {
        if (!first_) {
            if (delimiter_.size() == 1) {
                line_->push_back(delimiter_[0]);
            } else {
                line_->append(delimiter_);
            }
        }
        first_ = false;
        return line_->size();
    }
    // Qualifies the field text appended since BeginField.
    void EndField(size_t start) {
        if (!quoted_ || line_->size() == start) return;
        scratch_.assign(*line_, start, std::string::npos);
        line_->resize(start);
        AppendQuoted(*line_, scratch_, qualifier_);
    }
    void AppendField(std::string_view text) {
        const size_t start = BeginField();
        line_->append(text);
        EndField(start);
    }
    void End() { line_->append(separator_); }

private:
    std::string delimiter_;
    std::string qualifier_;
    bool quoted_;
    std::string separator_;
    std::string* line_ = nullptr;
    bool first_ = true;
    std::string scratch_;
};

// Appends a data line without a qualifier, as LineAssembler with AppendFieldText does: the
// texts of bounded length (numbers, dates, logical values, Nulls) and the delimiters between
// them gather in a chunk that reaches the line in one append; longer texts are appended
// directly. This spares a call of the general string append for most fields.
class ChunkedLine {
public:
    // Only without a qualifier, and with a delimiter and a record separator of a few characters.
    static bool Applies(const TConversionSettings& settings) {
        return settings.Qualifier == kNulMarker && settings.Delimiter.size() <= kShortText &&
               settings.RecordSeparator.size() <= kShortText;
    }

    explicit ChunkedLine(const TConversionSettings& settings)
        : delimiter_(settings.Delimiter == kNulMarker ? std::string() : settings.Delimiter),
          separator_(settings.RecordSeparator) {}

    // Appends the line of the columns' values; cellOf(column) gives a column's decoded cell.
    template <class CellOf>
    void Write(std::string& line, const std::vector<FieldColumn>& columns, CellOf&& cellOf) {
        // The write position lives in a local, so that it stays in a register.
        char* const chunkEnd = chunk_ + sizeof chunk_;
        char* p = chunk_;
        auto flush = [&] {
            if (p != chunk_) line.append(chunk_, static_cast<size_t>(p - chunk_));
            p = chunk_;
        };
        bool first = true;
        for (const FieldColumn& c : columns) {
            const Variant& value = cellOf(c).Value;
            if (static_cast<size_t>(chunkEnd - p) < kShortText + kValueTextRoom) flush();
            if (!first) p = Put(p, delimiter_);
            first = false;
            char* end = nullptr;
            if (WriteBoundedFieldText(p, value, c.type, end)) {
                p = end != nullptr ? end : Put(p, kNoText);
                continue;
            }
            if (value.Type() == varString && value.StringValue().size() <= kCopiedText) {
                // An 8-bit text is written as it is (AppendFieldText): short ones join the chunk.
                const std::string& text = value.StringValue();
                if (static_cast<size_t>(chunkEnd - p) < text.size()) flush();
                if (!text.empty()) std::memcpy(p, text.data(), text.size());
                p += text.size();
                continue;
            }
            flush();
            if (!AppendFieldText(line, value, c.type)) line.append(kNoText);
        }
        if (static_cast<size_t>(chunkEnd - p) < kShortText) flush();
        p = Put(p, separator_);
        flush();
    }

private:
    static constexpr size_t kShortText = 16;
    // Texts up to this length are copied into the chunk (which holds several of them).
    static constexpr size_t kCopiedText = 256;
    static constexpr std::string_view kNoText = "#error#";

    static char* Put(char* p, std::string_view text) {
        if (text.size() == 1) {
            *p = text[0];
            return p + 1;
        }
        for (char c : text) *p++ = c;
        return p;
    }

    std::string delimiter_;
    std::string separator_;
    char chunk_[2048];
};

}  // namespace

void ConvertTable(TA& glue, const std::string& source, const std::string& target,
                  const TConversionSettings& settings) {
    CheckSourceIsReadableByPosition(source);
    if (!FileExists(source)) {
        WriteConsoleLine(msg::kSourceNotFound);
        return;
    }
    // The memo file is chosen now, before the target exists, and the reader keeps to it.
    const std::string memo = ChooseMemoFile(source);
    // Freed in reverse order of declaration: target, source, reader, row buffer.
    auto rowBuffer = std::make_unique<TSpreadSheetRow>();
    auto reader = std::make_unique<TADT>();
    glue.RowBuffer = rowBuffer.get();
    glue.Reader = reader.get();
    glue.ResetFilter();
    struct Detach {
        TA& glue;
        ~Detach() {
            glue.Reader = nullptr;
            glue.RowBuffer = nullptr;
        }
    } detach{glue};

    std::unique_ptr<TFileStream> sourceStream = TFileStream::OpenRead(source);
    std::unique_ptr<TFileStream> targetStream = CreateCheckedTarget(source, memo, target);
    TOutputBuffer output(*targetStream);

    try {
        sourceStream->SetPosition(0);
        reader->LoadOnDemand = true;
        reader->FileName = source;
        reader->MemoFileName = memo;
        reader->LoadRowStatutes = TQziRowStatuses{rsNormal};
        reader->LoadFromStream(*sourceStream);

        std::vector<FieldColumn> columns;
        for (int32_t i = 0; i < reader->FieldCount(); ++i) {
            std::string name = reader->FieldName(i);
            if (FieldSelected(settings.FieldList, name)) {
                columns.push_back({i, static_cast<int>(reader->FieldType(i)), std::move(name)});
            }
        }
        // The output options that change values write the data lines through their own writer,
        // chosen per column here; without them the lines are written as always.
        std::unique_ptr<TFieldWriter> writer;
        std::unique_ptr<TRawFields> rawFields;
        if (settings.Output.ChangesValues()) {
            writer = std::make_unique<TFieldWriter>(settings);
            for (auto& c : columns) {
                writer->AddColumn(c.index, c.type);
                c.name = writer->HeaderName(c.name);
            }
            if (writer->NeedsRawFields()) rawFields = std::make_unique<TRawFields>(*reader);
        }

        LineAssembler assembler(settings);
        std::string& line = output.Buffer();
        if (settings.HeaderLine) {
            assembler.Begin(line);
            for (const auto& c : columns) assembler.AppendField(c.name);
            assembler.End();
            output.LineDone();
        }
        if (settings.TypeLine) {
            assembler.Begin(line);
            for (const auto& c : columns) {
                const char letter = TypeLetter(c.type);
                assembler.AppendField(std::string_view(&letter, 1));
            }
            assembler.End();
            output.LineDone();
        }

        const bool filtered = !glue.FilterText.empty();
        const bool chunked = ChunkedLine::Applies(settings);
        ChunkedLine chunkedLine(settings);
        const int32_t fields = reader->FieldCount();
        PrepareRowBuffer(*reader, *rowBuffer);
        std::vector<int32_t> memoFields;
        for (int32_t i = 0; i < fields; ++i) {
            if (CodecFor(reader->FieldType(i)).memoClass) memoFields.push_back(i);
        }
        const int64_t records = reader->RecordCount();
        TProgress progress(settings.Output.Progress, records);
        int64_t read = 0, delivered = 0, written = 0;
        for (int64_t r = 0; r < records; ++r) {
            if (!reader->RecordInFile(r)) break;
            progress.RecordRead(r);
            const TAdtRecordState state = reader->LoadRecord(r);
            if (state == TAdtRecordState::NotInFile) break;  // the file shrank while it was read
            ++read;
            if (state != TAdtRecordState::Delivered) continue;
            ++delivered;
            // Without a filter nothing reads the row but the line below, which decodes each
            // written field: the cells need no pending marks then.
            if (filtered) MarkRowPending(*rowBuffer, fields);
            if (!memoFields.empty()) DecodeMemoFieldsUntilLookedUp(*reader, *rowBuffer, memoFields, filtered);
            if (filtered && !glue.FilterHoldsForRecord()) continue;

            // Every field has its cell (PrepareRowBuffer); decoded here unless the filter did.
            auto readyCell = [&](const FieldColumn& c) -> const TQziCell& {
                TQziCell& cell = *rowBuffer->Cells[static_cast<size_t>(c.index)];
                if (!filtered || cell.FormatIndex == kCellPendingDecode) DecodeCell(*reader, c.index, cell);
                return cell;
            };
            if (writer) {
                if (rawFields) rawFields->Load(r);
                writer->BeginLine();
                for (const auto& c : columns) writer->Field(line, readyCell(c).Value, rawFields.get());
                writer->EndLine(line);
            } else if (chunked) {
                chunkedLine.Write(line, columns, readyCell);
            } else {
                assembler.Begin(line);
                for (const auto& c : columns) {
                    const size_t start = assembler.BeginField();
                    if (!AppendFieldText(line, readyCell(c).Value, c.type)) line.append("#error#");
                    assembler.EndField(start);
                }
                assembler.End();
            }
            output.LineDone();
            ++written;
        }
        output.Flush();
        progress.Finish(written, delivered - written, read - delivered);
    } catch (...) {
        output.FlushAfterError();
        throw;
    }
}

}  // namespace qz
