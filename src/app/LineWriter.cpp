/*
 * Turns each record's field values into one output line, in delimited text or as JSON Lines,
 * PostgreSQL COPY text or SQLite INSERT rows. The constructor picks delimiter, separator and
 * quoting from the settings and the format. AddColumn then builds one TColumnPlan per column; its
 * text function pointer chooses how that column's values are written. Script formats also collect
 * a TScriptColumn per column, which ScriptBeginning turns into the script's opening text and
 * insert statement. Large memo values can be copied from the memo file in pieces (WritesInPieces,
 * WriteInPieces), with qualifier doubling done piece by piece.
 */
#include "app/LineWriter.h"

#include <algorithm>

#include <cmath>

#include "adt/QzADT.h"
#include "app/OutputBuffer.h"
#include "app/OutputFormats.h"
#include "app/TextLine.h"
#include "platform/Convert.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include "platform/ValueText.h"

namespace qz {

TLineWriter::TLineWriter(const TConversionSettings& settings)
    : delimiter_(settings.Delimiter == kNulMarker ? std::string() : settings.Delimiter),
      qualifier_(settings.Qualifier),
      quoted_(settings.Qualifier != kNulMarker),
      separator_(settings.RecordSeparator),
      format_(settings.Format),
      page_(FindCodePage(settings.Output.CodePage)),
      portable_(page_),
      shape_{settings.Schema.empty() ? std::string() : FitTableName(settings.Schema, page_, settings.Format),
             settings.Replace, settings.InStream},
      lowerNames_(settings.LowerNames) {
    // (assign, not "=": GCC 12 warns falsely about the assignment of a literal in optimised
    // builds.)
    switch (format_) {
        // Plain text keeps the delimiter, qualifier and separator from the settings, and skips the
        // resets below. A field writer is made only when the output options change values;
        // otherwise options_ stays empty and columns keep PlainText.
        case TOutputFormat::Text:
            if (settings.Output.ChangesValues()) options_ = std::make_unique<TFieldWriter>(settings.Output, delimiter_);
            return;
        case TOutputFormat::JsonLines:
            // One object per line: {"key":value,...} and LF.
            delimiter_.assign(1, ',');
            separator_.assign("}\n", 2);
            linePrefix_.assign(1, '{');
            break;
        case TOutputFormat::PostgreSql:
            // COPY's text form: values separated by TAB, rows ended by LF.
            delimiter_.assign(1, '\t');
            separator_.assign(1, '\n');
            break;
        case TOutputFormat::Sqlite:
            // Rows of INSERT statements: (value,...), the ",\n" between rows written before the
            // next (BeginValuesRow).
            delimiter_.assign(1, ',');
            separator_.assign(1, ')');
            break;
    }
    // The three script-like formats build their own quoting per value, so the text qualifier is
    // never applied and no line is treated as all plain.
    quoted_ = false;
    allPlain_ = false;
}

TLineWriter::~TLineWriter() = default;

void TLineWriter::AddColumn(const TColumnSpec& given) {
    const FieldTypeRow& type = FieldTypeOf(given.typeCode);
    const uint32_t length = given.length, decimals = given.decimals;
    // optionColumn is the column's position, so it indexes both the field writer's columns and
    // scriptColumns_: each call adds exactly one of each. Pieces are allowed only for narrow memo
    // fields, and with quoting only for a one-character qualifier, because AppendPieceText doubles
    // a single character.
    TColumnPlan c{given.field, &type, &PlainText, columns_.size(),
                  type.memo && !type.wide && (!quoted_ || qualifier_.size() == 1), false, {}};
    if (format_ != TOutputFormat::Text) {
        // A value is held whole. Names are in UTF-8.
        c.inPieces = false;
        c.fromBytes = ReadsFieldBytes(type);
        std::string utf8;
        if (page_ != nullptr) AppendCodePageAsUtf8(utf8, given.name, *page_);
        if (lowerNames_) utf8 = AsciiLowerCase(utf8);
        c.text = format_ == TOutputFormat::JsonLines    ? &JsonText
                 : format_ == TOutputFormat::PostgreSql ? &CopyText
                                                        : &SqliteText;
        TScriptColumn column{std::move(utf8), &type};
        // Money and currency are 64-bit counts of 1/10000 units, so 19 digits with 4 after the
        // point always suffice.
        if (type.number == TNumberKind::Money || type.number == TNumberKind::Currency) {
            column.precision = 19;  // an amount of 1/10000 units in 64 bits
            column.scale = 4;
        } else if (type.number == TNumberKind::Numeric && length > 0 && decimals <= length && length <= 1000) {
            // The length counts the sign and the point as well: room enough for the digits.
            column.precision = static_cast<int32_t>(length);
            column.scale = static_cast<int32_t>(decimals);
        }
        scriptColumns_.push_back(std::move(column));
        if (format_ == TOutputFormat::JsonLines) {
            // Keys unique within the object, as the scripts make their column names.
            FitColumnName(scriptColumns_, scriptColumns_.size() - 1, format_, renamedKeys_);
            AppendJsonString(c.key, scriptColumns_.back().name);
            c.key.push_back(':');
        }
    } else if (options_) {
        c.text = &OptionText;
        allPlain_ = false;
        options_->AddColumn(given.field, given.typeCode);
    }
    columns_.push_back(c);
}

TWritten TLineWriter::OptionText(TLineWriter& w, const TColumnPlan& c, const Variant& value) {
    // Writes into the current line through the field writer, which may consult the reader for the
    // raw field.
    return w.options_->Append(w.out_.Line(), c.optionColumn, value, w.reader_);
}

namespace {

// Whether a UTF-8 text is written in a JSON string as it is (no '"', '\\' or control
// character), eight bytes at a time.
bool PlainJsonText(std::string_view text) {
    // kOnes repeats a byte in all 8 lanes: kOnes * '"' puts the quote in each lane, and XOR with
    // it makes every lane holding a quote zero.
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHigh = kOnes * 0x80;
    // A byte of w is zero (or, for the bytes below 32, below 32) where its high bit is set here.
    auto zeroBytes = [](uint64_t w) { return (w - kOnes) & ~w & kHigh; };
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t w = 0;
        std::memcpy(&w, text.data() + i, 8);
        // Lanes of 0x80 and above have their high bit set in w, so ~w clears them: UTF-8 multibyte
        // bytes never count as control characters.
        const uint64_t below32 = (w - kOnes * 0x20) & ~w & kHigh;
        if ((below32 | zeroBytes(w ^ (kOnes * '"')) | zeroBytes(w ^ (kOnes * '\\'))) != 0) return false;
    }
    // The last 0 to 7 bytes are checked one at a time.
    for (; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == '"' || c == '\\') return false;
    }
    return true;
}

}  // namespace

TWritten TLineWriter::JsonText(TLineWriter& w, const TColumnPlan& c, const Variant& value) {
    TLineOut& out = w.out_;
    // The portable value gives the field's value as one of the JSON-mappable kinds; for some
    // columns it reads the field from the reader rather than using the Variant.
    const TPortableValue v = w.portable_.Read(w.reader_, c.field, *c.type, value);
    switch (v.kind) {
        case TValueKind::Null:
            out.append("null");
            break;
        case TValueKind::Boolean:
            out.append(v.boolean ? std::string_view("true") : std::string_view("false"));
            break;
        case TValueKind::Integer: {
            // Room reserves bytes in the line and MoveTo sets the line's end at the written
            // position, avoiding a temporary string.
            char* p = out.Room(kValueTextRoom);
            out.MoveTo(WriteIntegerText(p, v.integer));
            break;
        }
        case TValueKind::Float: {
            // The shortest text that reads back exactly; NaN and the infinities, which JSON
            // cannot hold as numbers, as the strings "NaN", "Infinity" and "-Infinity".
            const bool finite = std::isfinite(v.real);
            char* p = out.Room(kExactDoubleRoom + 2);
            if (!finite) *p++ = '"';
            p = WriteExactDouble(p, v.real);
            if (!finite) *p++ = '"';
            out.MoveTo(p);
            break;
        }
        case TValueKind::Decimal:
            out.append(v.text);
            break;
        case TValueKind::Date:
        case TValueKind::Time:
        case TValueKind::TimeStamp: {
            // The ISO form, with 'T' between the date and the time of a timestamp.
            char* p = out.Room(v.text.size() + 2);
            *p++ = '"';
            std::memcpy(p, v.text.data(), v.text.size());
            // A timestamp text whose eleventh character is a space gets 'T' there; date and time
            // texts are copied unchanged.
            if (v.kind == TValueKind::TimeStamp && v.text.size() > 10 && p[10] == ' ') p[10] = 'T';
            p += v.text.size();
            *p++ = '"';
            out.MoveTo(p);
            break;
        }
        case TValueKind::Text:
            // Short texts with nothing to escape are copied between quotes directly; the others go
            // through the full escaper.
            if (v.text.size() <= TLineOut::kCopiedText && PlainJsonText(v.text)) {
                out.push_back('"');
                out.append(v.text);
                out.push_back('"');
            } else {
                AppendJsonString(out.Line(), v.text);
            }
            break;
        case TValueKind::Bytes:
            // Bytes become a base64 string; scratch_ is reused to avoid an allocation per value.
            w.scratch_.clear();
            AppendBase64(w.scratch_, v.text);
            AppendJsonString(out.Line(), w.scratch_);
            break;
        case TValueKind::Unfit:
            // A value that cannot be represented is recorded for the column and written as null,
            // so the line stays valid JSON.
            w.NoteUnfit(c);
            out.append("null");
            break;
    }
    return TWritten::Text;
}

TWritten TLineWriter::CopyText(TLineWriter& w, const TColumnPlan& c, const Variant& value) {
    const TPortableValue v = w.portable_.Read(w.reader_, c.field, *c.type, value);
    // The script column gives the value's declared precision and scale; a value that does not fit
    // is noted and written as COPY's null marker \N.
    if (!AppendCopyValue(w.out_, v, w.scriptColumns_[c.optionColumn])) {
        w.NoteUnfit(c);
        w.out_.append("\\N");
    }
    return TWritten::Text;
}

TWritten TLineWriter::SqliteText(TLineWriter& w, const TColumnPlan& c, const Variant& value) {
    const TPortableValue v = w.portable_.Read(w.reader_, c.field, *c.type, value);
    // A value that cannot be written is noted and written as NULL.
    if (!AppendSqliteValue(w.out_, v)) {
        w.NoteUnfit(c);
        w.out_.append("NULL");
    }
    return TWritten::Text;
}

std::string TLineWriter::ScriptBeginning(std::string_view table, TRenamedColumns& renamed) {
    // A SQLite table must have at least one column, so an empty column list stops the script
    // before anything is written.
    if (format_ == TOutputFormat::Sqlite && scriptColumns_.empty()) throw Exception(msg::kNoColumnForSqlite);
    // The order matters: names are made unique and fitted first, the table name second, and the
    // limits checked against both before the insert statement is built from them.
    renamed = MakeColumnNamesFit(scriptColumns_, format_);
    const std::string fitted = FitTableName(table, page_, format_);
    CheckScriptLimits(fitted, scriptColumns_, format_);
    insert_ = InsertStatement(fitted, scriptColumns_);
    return qz::ScriptBeginning(format_, fitted, scriptColumns_, shape_);
}

std::string TLineWriter::ScriptEnding(bool complete) const {
    // Whether any row statement was written decides how the script closes.
    return qz::ScriptEnding(format_, complete, statementRows_ > 0, shape_.inStream);
}

std::string TLineWriter::HeaderName(std::string_view name) const {
    return options_ ? options_->HeaderName(name) : std::string(name);
}

void TLineWriter::WriteTexts(std::string& line, const std::vector<std::string>& texts) {
    out_.Begin(line);
    bool first = true;
    for (const std::string& text : texts) {
        // Reserving room before the delimiter keeps Put from growing the line for each short
        // delimiter.
        out_.Room(kShortDelimiter);
        if (!first) PutDelimiter();
        first = false;
        const size_t start = out_.Offset();
        out_.Put(text);
        // Quoting starts at the field's own start, so the delimiter before it stays outside the
        // qualifiers.
        if (quoted_) Qualify(start);
    }
    out_.Put(separator_);
    // Each call writes one complete line: the texts, then the record separator, then a flush.
    out_.Flush();
}

void TLineWriter::WriteNoText() {
    if (options_) {
        // With a field writer the no-text marker goes through its AppendMade, as its other values
        // do.
        options_->AppendMade(out_.Line(), kNoText);
    } else {
        out_.Put(kNoText);
    }
}

bool TLineWriter::WritesInPieces(const TColumnPlan& c) const {
    uint32_t block = 0;
    int64_t length = 0;
    // Only plan-approved memo columns of a current reader whose memo is longer than one piece are
    // written in pieces; shorter memos are written whole.
    return c.inPieces && reader_ != nullptr && reader_->MemoReference(c.field, block, length) && length > kPieceSize;
}

TWritten TLineWriter::WriteInPieces(const TColumnPlan& c) {
    uint32_t block = 0;
    int64_t length = 0;
    reader_->MemoReference(c.field, block, length);
    AdtMemoFile& memo = reader_->MemoFile();
    // available is how many bytes the memo file can give for this memo; zero writes nothing, not
    // even qualifiers, as Qualify does for empty fields.
    const int64_t available = memo.BeginPieces(block, length);
    if (available == 0) return TWritten::Text;  // empty: no qualifiers
    if (quoted_) out_.Line().append(qualifier_);
    piece_.resize(static_cast<size_t>(kPieceSize));
    for (int64_t offset = 0; offset < available;) {
        // Each read asks for at most kPieceSize bytes, and for less at the end; the loop advances
        // by what was read.
        const int64_t n = memo.Piece(block, offset, std::min(kPieceSize, available - offset), piece_.data());
        if (n <= 0) break;  // the memo file has shrunk
        AppendPieceText(c, std::string_view(piece_.data(), static_cast<size_t>(n)));
        offset += n;
        // After each piece, the line written so far is passed through to the output when an output
        // is set.
        if (output_ != nullptr) output_->WriteThrough();
    }
    if (quoted_) out_.Line().append(qualifier_);
    // Qualified tells the caller the qualifiers are already in the line.
    return TWritten::Qualified;
}

void TLineWriter::AppendPieceText(const TColumnPlan& c, std::string_view piece) {
    std::string& line = out_.Line();
    if (!quoted_) {
        if (options_) {
            // Without quoting, pieces are appended as they come, through the field writer when
            // there is one.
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
    // Example with qualifier '"' and text a"b: the first pass finds the quote at 1, appends a" and
    // one more ", and the next pass appends b, giving a""b.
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
    // An empty field stays without qualifiers.
    if (line.size() == start) return;
    // The field's text is moved to scratch_ and written back quoted in place of the bare text.
    scratch_.assign(line, start, std::string::npos);
    line.resize(start);
    AppendQuoted(line, scratch_, qualifier_);
}

}  // namespace qz
