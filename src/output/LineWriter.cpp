/*
 * Builds output lines. Each column gets a plan as it is added, and values are written through the
 * plan's text function into a TLineOut chunk over the line. Delimited text keeps the description's
 * delimiter, qualifier and separator, and sends every column through a TFieldWriter when the
 * options change values. Fixed-shape formats take their own line shape and write through the
 * format's valueWriter, gathering TScriptColumn entries for the scripts. PlanRecordTexts, run
 * lazily, picks the columns read straight from the record's bytes, and long 8-bit memos can be
 * streamed in pieces.
 */
#include "output/LineWriter.h"

#include <algorithm>

#include <cmath>

#include "adt/QzADT.h"
#include "output/OutputBuffer.h"
#include "output/ValueEncoders.h"
#include "output/FieldText.h"
#include "output/SchemaKeys.h"
#include "platform/Convert.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include "platform/ValueText.h"

namespace qz {

TLineWriter::TLineWriter(const TOutputDescription& output)
    : delimiter_(output.delimiter),
      qualifier_(output.qualifier),
      quoted_(output.quoted),
      separator_(output.recordSeparator),
      format_(FormatRow(output.format)),
      page_(FindCodePage(output.options.CodePage)),
      portable_(page_),
      shape_{output.schema.empty() ? std::string() : FitTableName(output.schema, page_, output.format),
             output.replace, output.inStream},
      lowerNames_(output.lowerNames),
      keys_(output.keys),
      keyNames_(output.format) {
    // Only the delimited text uses the options' field writer; a fixed shape overrides the
    // delimiter, separator and prefix, never qualifies, and never counts as all plain.
    if (!format_.fixedShape) {
        if (output.options.ChangesValues()) options_ = std::make_unique<TFieldWriter>(output.options, delimiter_);
        return;
    }
    delimiter_.assign(format_.delimiter);
    separator_.assign(format_.separator);
    linePrefix_.assign(format_.linePrefix);
    quoted_ = false;
    allPlain_ = false;
}

TLineWriter::~TLineWriter() = default;

void TLineWriter::AddColumn(const TColumnSpec& given) {
    const FieldTypeRow& type = FieldTypeOf(given.typeCode);
    const uint32_t length = given.length, decimals = given.decimals;
    // Pieces are planned only for 8-bit memos, and only unqualified or with a one-character
    // qualifier, since AppendPieceText can double just one character.
    TColumnPlan c{given.field, &type, &PlainText, columns_.size(),
                  type.memo && !type.wide && (!quoted_ || qualifier_.size() == 1), false, {}};
    if (format_.valueWriter != nullptr) {
        // A value is held whole. Names are in UTF-8.
        c.inPieces = false;
        c.fromBytes = ReadsFieldBytes(type);
        std::string utf8 = ScriptColumnName(given.name, page_, lowerNames_);
        c.text = format_.valueWriter;
        TScriptColumn column{std::move(utf8), &type};
        column.field = given.field;
        // Money and Currency hold 1/10000 units, hence scale 4; a Numeric with length 10 and
        // decimals 2 gets precision 10, scale 2, but outside 1..1000 or with decimals above the
        // length both stay as constructed.
        if (type.number == TNumberKind::Money || type.number == TNumberKind::Currency) {
            column.precision = 19;  // an amount of 1/10000 units in 64 bits
            column.scale = 4;
        } else if (type.number == TNumberKind::Numeric && length > 0 && decimals <= length && length <= 1000) {
            // The length counts the sign and the point as well: room enough for the digits.
            column.precision = static_cast<int32_t>(length);
            column.scale = static_cast<int32_t>(decimals);
        }
        scriptColumns_.push_back(std::move(column));
        if (format_.keyed) {
            // Keys unique within the object, as the scripts make their column names.
            keyNames_.Fit(scriptColumns_.back().name, scriptColumns_.size() - 1, renamedKeys_);
            AppendJsonString(c.key, scriptColumns_.back().name);
            c.key.push_back(':');
            // The delimiter before every key but the first's.
            const std::string shortKey = (columns_.empty() ? std::string() : delimiter_) + c.key;
            if (shortKey.size() <= TColumnPlan::kShortKey) {
                std::copy(shortKey.begin(), shortKey.end(), c.shortKey.begin());
                c.shortKeyLength = static_cast<uint8_t>(shortKey.size());
            }
        }
    } else if (options_) {
        // A column written by the field writer clears allPlain_, which stops PlanRecordTexts from
        // reading delimited texts from the record.
        c.text = &OptionText;
        allPlain_ = false;
        options_->AddColumn(given.field, given.typeCode);
    }
    columns_.push_back(c);
    // A new column invalidates the record plan; RecordForTexts replans before the next record.
    planned_ = false;
}

const ByteReader* TLineWriter::RecordForTexts() {
    if (!planned_) PlanRecordTexts();
    // The record's bytes are offered only when the plan found a column that reads them.
    return fromRecord_ ? reader_->CurrentRecordData() : nullptr;
}

void TLineWriter::PlanRecordTexts() {
    planned_ = true;
    fromRecord_ = false;
    // The plain texts, or the values of a format's writer.
    const bool portable = format_.valueWriter != nullptr;
    // Reading from the record needs every column plain or a format writer, recordTexts_, a reader
    // and a nonzero record length.
    const bool possible =
        (allPlain_ || portable) && recordTexts_ && reader_ != nullptr && reader_->RecordLength() > 0;
    const uint64_t dataLength = possible ? reader_->RecordLength() - 1 : 0;
    const size_t delimiter = DelimiterInChunk();
    // The most room made at once: the texts of a run of columns that together need more begin a
    // run of their own.
    constexpr size_t kLargestRoom = 1024;
    TColumnPlan* run = nullptr;  // the first column of the run of columns written from the record
    for (TColumnPlan& c : columns_) {
        c.fromRecord = nullptr;
        c.portableFromRecord = nullptr;
        if (portable) c.text = format_.valueWriter;
        int64_t start = 0;
        uint32_t length = 0;
        bool hasDecimals = false;
        // The field must still have the planned type (the same FieldTypeRow) and a place in the
        // record; a negative start is clamped to 0 in place.
        if (possible && &FieldTypeOf(reader_->FieldType(c.field)) == c.type &&
            reader_->FieldPlace(c.field, start, length, hasDecimals)) {
            c.place = {static_cast<size_t>(std::max<int64_t>(start, 0)), length};
            if (portable) {
                c.portableFromRecord = TPortableReader::FromRecordFor(*c.type, start, length, dataLength);
                fromRecord_ = fromRecord_ || c.portableFromRecord != nullptr;
                // The format's own writer from the bytes, or for a memo from its decoded text,
                // where it has one for the field.
                if ((c.portableFromRecord != nullptr || c.type->memo) && format_.recordValueWriterFor != nullptr) {
                    if (const TValueWriter direct = format_.recordValueWriterFor(ScriptColumn(c), page_)) c.text = direct;
                }
            } else {
                c.fromRecord = RecordTextFor(*c.type, start, length, hasDecimals, dataLength, TLineOut::kCopiedText);
            }
        }
        // Columns not read from the record, portable ones included, end any run and reserve their
        // own room.
        if (c.fromRecord == nullptr) {
            // Room for the delimiter and a bounded text, which PlainText relies on.
            c.room = std::max(delimiter, kShortDelimiter) + kValueTextRoom;
            run = nullptr;
            continue;
        }
        fromRecord_ = true;
        const size_t need = delimiter + std::max<size_t>(kValueTextRoom, length);
        // The first column of a run reserves room for the whole run and the rest reserve 0: with
        // needs of 300, 400 and 400 bytes, the first two make 700, and the third would reach 1100
        // above 1024, so it begins a new run.
        if (run != nullptr && run->room + need <= kLargestRoom) {
            run->room += need;
            c.room = 0;
        } else {
            run = &c;
            c.room = need;
        }
    }
}

bool TLineWriter::MemoFilePresent() const { return reader_ != nullptr && reader_->MemoFile().Present(); }

TWritten TLineWriter::OptionText(TLineWriter& w, const TColumnPlan& c, const Variant& value) {
    // Line() flushes the chunk, so the field writer appends to the line's string directly.
    return w.options_->Append(w.out_.Line(), c.optionColumn, value, w.reader_);
}

std::string TLineWriter::ScriptBeginning(std::string_view table, TRenamedColumns& renamed) {
    const TOutputFormat format = format_.format;
    if (format == TOutputFormat::Sqlite && scriptColumns_.empty()) throw Exception(msg::kNoColumnForSqlite);
    // Names are fitted first, so the limits check, the INSERT statement and the heading all use
    // the fitted names, and renamed reports which changed.
    renamed = MakeColumnNamesFit(scriptColumns_, format);
    const std::string fitted = FitTableName(table, page_, format);
    CheckScriptLimits(fitted, scriptColumns_, format);
    insert_ = InsertStatement(fitted, scriptColumns_);
    if (keys_.table != nullptr) {
        afterRows_ = AfterRows(*keys_.table,
                               ScriptTableNames(fitted, scriptColumns_, keys_.table->fields.size(), format, shape_), format);
    }
    return qz::ScriptBeginning(format, fitted, scriptColumns_, shape_, keys_);
}

std::string TLineWriter::ScriptEnding(bool complete) const {
    return qz::ScriptEnding(format_.format, complete, statementRows_ > 0, shape_.inStream, afterRows_);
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
        // start is taken before the text, so Qualify re-quotes only this text, and an empty one
        // stays unqualified.
        if (quoted_) Qualify(start);
    }
    out_.Put(separator_);
    out_.Flush();
}

void TLineWriter::WriteNoText() {
    if (options_) {
        // With output options, #error# is a made text, escaped when the delimiter could occur in
        // it.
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
    // An empty memo appends nothing and reports Text, as any empty text would.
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
    // Qualified tells the caller the qualifiers and doubling are done, so it must not quote again.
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
    // Each run up to and including a qualifier is copied, then the qualifier once more: with q =
    // '"', the piece a"b becomes a""b.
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
    // The text moves to scratch_ and the line is cut back to start, so AppendQuoted rewrites it
    // enclosed with qualifiers doubled.
    scratch_.assign(line, start, std::string::npos);
    line.resize(start);
    AppendQuoted(line, scratch_, qualifier_);
}

}  // namespace qz
