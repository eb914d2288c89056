// The one writer of the text output's lines: the header line, the type line and the data lines.
//
// A plan made once per conversion holds one entry per exported column: which field, and the
// function that writes its value's text. The plain texts (no output option changes values) and
// the texts of the output options are different functions of the entries; the line loop is the
// same for all. It separates the texts by the delimiter (none when it is the NUL marker),
// qualifies every non-empty text when a qualifier is set (the Null text of /null= excepted),
// writes "#error#" for a value that has no text, and ends the line with the record separator.
//
// Short texts (numbers, dates, short strings) and the delimiters between them gather in a chunk
// that reaches the line in one append; longer texts are appended directly.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "adt/FieldTypes.h"
#include "output/BoundedText.h"
#include "output/LineOut.h"
#include "output/FieldWriter.h"
#include "output/Formats.h"
#include "output/OutputDescription.h"
#include "output/PortableValue.h"
#include "output/SqlScript.h"
#include "platform/CodePages.h"
#include "platform/Variant.h"

namespace qz {

class TADT;
class TOutputBuffer;

class TLineWriter;

// An exported column as the line writer is given it: the field's index, its type code, its
// name, and its length and decimals as its descriptor gives them.
struct TColumnSpec {
    int32_t field;
    int typeCode;
    std::string name;
    uint32_t length;
    uint32_t decimals;
};

// One exported column.
struct TColumnPlan {
    using TextFn = TValueWriter;  // output/Formats.h

    int32_t field;               // the field's index in the table
    const FieldTypeRow* type;
    TextFn text;
    size_t optionColumn;         // the column's number (in the output options' writer, the script's columns)
    bool inPieces;               // a long memo of 8-bit contents is written in pieces
    bool fromBytes;              // the text is made from the field's bytes: no decoded value needed
    std::string key;             // written before the value: the JSON key with its colon
    // A key that fits kShortKey bytes with the delimiter before it (a column after the first),
    // and the bytes after it zero: copied whole, in one move of a fixed size, and the line moved
    // on by shortKeyLength (0: the key is longer, and written with its delimiter as they are).
    static constexpr size_t kShortKey = 32;
    std::array<char, kShortKey> shortKey{};
    uint8_t shortKeyLength = 0;
    // The plain text straight from the record's bytes (output/BoundedText.h), where the plan
    // found one for the field (none: the decoded value's text), and where the field lies.
    TRecordTextFn fromRecord = nullptr;
    // The same for the value of JSON lines and the scripts (output/PortableValue.h).
    TPortableFromRecordFn portableFromRecord = nullptr;
    TFieldPlace place{0, 0};
    // Room to make in the line's chunk before the column: for the delimiter and the bounded texts
    // of this column and of the columns written from the record's bytes after it (0: made already).
    size_t room = 0;
};

class TLineWriter {
public:
    explicit TLineWriter(const TOutputDescription& output);
    ~TLineWriter();
    TLineWriter(const TLineWriter&) = delete;
    TLineWriter& operator=(const TLineWriter&) = delete;

    // Adds the next exported column.
    void AddColumn(const TColumnSpec& given);
    // Values that their column cannot hold in the format (JSON lines: a Numeric text that is no
    // number, a date without a text), written as null: how many.
    int64_t UnfitValues() const { return unfit_; }
    // The field of the first such value in the latest data line (-1: none).
    int32_t FirstUnfitFieldOfLine() const { return lineFirstUnfitField_; }
    const std::vector<TColumnPlan>& Columns() const { return columns_; }

    // The reader whose current record the columns read their bytes from, where a column's text
    // needs more than the decoded value (NChar and NVarChar with a new code page, RAW with
    // /binary, long memos), and the output that a long memo's pieces are written through.
    void ReadBytesFrom(TADT* reader) {
        reader_ = reader;
        planned_ = false;
    }
    // Every value is decoded and its text made from the decoded value, also where the plain text
    // could be made from the record's bytes (which gives the same text): for comparing the two.
    void DecodeEveryValue() {
        recordTexts_ = false;
        planned_ = false;
    }
    void WriteThrough(TOutputBuffer* output) { output_ = output; }

    // Memos of 8-bit contents longer than this are read and written in pieces of this size (a
    // multiple of three, for base64), so that no value of any length is held whole. Only when
    // the memo is not decoded already (for the filter) and the qualifier, if any, is one
    // character.
    static constexpr int64_t kPieceSize = int64_t{3} << 18;
    // Whether column c's value in the current record is such a memo: valueOf gives no value
    // for it then (WriteRecord).
    bool WritesInPieces(const TColumnPlan& c) const;

    // A line of the given texts (the header's names, the type letters), each written and
    // qualified as a value's text.
    void WriteTexts(std::string& line, const std::vector<std::string>& texts);
    // A field name as the header line writes it (in UTF-8 with /utf8).
    std::string HeaderName(std::string_view name) const;

    // SQLite's rows are framed into INSERT statements by the statement they follow. A writer
    // whose lines are framed by another (a worker's, in the threaded record loop) writes each
    // row alone; that other frames them in order with FrameRow.
    void LeaveRowsUnframed() { frameRows_ = false; }
    // Appends a row written alone, framed as WriteRecord frames it.
    void FrameRow(std::string& line, std::string_view row) {
        const size_t start = line.size();
        std::string_view end, begin;
        NextRowPrefix(end, begin);
        line.append(end).append(begin).append(row);
        CountValuesRow(line.size() - start);
    }
    bool FramesRows() const { return format_.framesRows; }
    // Where the framing of SQLite's rows stands: taken before a row is written, and given back
    // when the run ends before the row's line is done, so that the line dropped leaves the
    // statement as the lines before it left it (and the script's ending closes it only then).
    struct TFraming {
        int32_t rows;
        size_t bytes;
    };
    TFraming Framing() const { return {statementRows_, statementBytes_}; }
    void RestoreFraming(const TFraming& framing) {
        statementRows_ = framing.rows;
        statementBytes_ = framing.bytes;
    }

    // The database scripts (output/SqlScript.h): the text before the first row, for the table of
    // the given name (the script's column names made to fit the database, renamed saying
    // which were changed), and after the last row, complete or not.
    std::string ScriptBeginning(std::string_view table, TRenamedColumns& renamed);
    std::string ScriptEnding(bool complete) const;
    // The keys of JSON lines that AddColumn changed to keep the keys of a line unique.
    const TRenamedColumns& RenamedKeys() const { return renamedKeys_; }
    // The columns of a file that names them in a schema of its own (Parquet), their names made
    // unique as the keys of JSON lines are, saying which were changed.
    const std::vector<TScriptColumn>& FitColumnNames(TRenamedColumns& renamed) {
        renamed = MakeColumnNamesFit(scriptColumns_, format_.format);
        return scriptColumns_;
    }

    // A data line: valueOf(column plan) gives each column's value of the current record, or
    // nullptr for a long memo that WritesInPieces.
    template <class ValueOf>
    void WriteRecord(std::string& line, ValueOf&& valueOf) {
        out_.Begin(line);
        lineFirstUnfitField_ = -1;
        // The same loop, made for the settings that hold for the whole conversion, so that the
        // plainest lines test none of them.
        if (format_.keyed) {
            out_.Put(linePrefix_);
            if (const ByteReader* record = RecordForTexts()) {
                WriteColumns<false, false, true, true>(valueOf, record);
            } else {
                WriteColumns<false, false, true>(valueOf);
            }
        } else if (format_.framesRows) {
            const size_t start = out_.Offset();
            if (frameRows_) BeginValuesRow();
            out_.Put("(");
            if (const ByteReader* record = RecordForTexts()) {
                WriteColumns<false, false, false, true>(valueOf, record);
            } else {
                WriteColumns<false>(valueOf);
            }
            out_.Put(separator_);
            out_.Flush();
            if (frameRows_) CountValuesRow(out_.Offset() - start);
            return;
        } else if (quoted_) {
            if (const ByteReader* record = RecordForTexts()) {
                WriteColumns<true, true, false, true>(valueOf, record);
            } else {
                WriteColumns<true>(valueOf);
            }
        } else if (allPlain_) {
            if (const ByteReader* record = RecordForTexts()) {
                if (delimiter_.size() <= 1) {
                    WritePlainColumns(valueOf, *record);
                } else {
                    WriteColumns<false, true, false, true>(valueOf, record);
                }
            } else {
                WriteColumns<false, true>(valueOf);
            }
        } else if (const ByteReader* record = format_.valueWriter != nullptr ? RecordForTexts() : nullptr) {
            WriteColumns<false, false, false, true>(valueOf, record);
        } else {
            WriteColumns<false>(valueOf);
        }
        out_.Put(separator_);
        out_.Flush();
    }

    // The plan functions.
    // The text without output options: bounded texts straight into the chunk (the line loop
    // has made room for one), 8-bit texts as they are, the rest by AppendFieldText.
    [[gnu::always_inline]] static TWritten PlainText(TLineWriter& w, const TColumnPlan& c, const Variant& value) {
        char* const p = w.out_.Position();
        char* end = nullptr;
        if (WriteBoundedFieldText(p, value, c.type->timeAlwaysShown, end)) {
            if (end == nullptr) return TWritten::NoText;
            w.out_.MoveTo(end);
            return TWritten::Text;
        }
        if (value.Type() == varString) {
            w.out_.Put(value.StringValue());
            return TWritten::Text;
        }
        return AppendFieldText(w.out_.Line(), value, *c.type) ? TWritten::Text : TWritten::NoText;
    }
    // The text under the output options (output/FieldWriter.h).
    static TWritten OptionText(TLineWriter& w, const TColumnPlan& c, const Variant& value);

    // What the formats' value writers (output/Formats.h) write with: the line, the value as the
    // scripts and JSON lines tell values apart, the script's column, a text to reuse.
    TLineOut& Out() { return out_; }
    TPortableValue ReadPortable(const TColumnPlan& c, const Variant& value) {
        if (c.portableFromRecord != nullptr && record_ != nullptr) {
            return c.portableFromRecord(portable_, *record_, c.place.at, c.place.length, *c.type);
        }
        return portable_.Read(reader_, c.field, *c.type, value);
    }
    // The record that the value of the column being written is read from (ReadPortable), where
    // the plan reads it from the record's bytes; nullptr otherwise.
    const ByteReader* ColumnRecord() const { return record_; }
    const TScriptColumn& ScriptColumn(const TColumnPlan& c) const { return scriptColumns_[c.optionColumn]; }
    std::string& Scratch() { return scratch_; }
    // The code page of the table's 8-bit texts (none: texts are read as empty).
    const CodePage* TextCodePage() const { return page_; }
    // Whether the reader has found its memo file (and it counts as one).
    bool MemoFilePresent() const;
    // Counts a value that its column cannot hold, written as null.
    void NoteUnfit(const TColumnPlan& c) {
        ++unfit_;
        if (lineFirstUnfitField_ < 0) lineFirstUnfitField_ = c.field;
    }

private:
    // kFromRecord: the columns that have a text from the record's bytes (fromRecord) are written
    // from record, and the room is made as the plan says (TColumnPlan::room).
    template <bool kQuoted, bool kAllPlain = false, bool kKeyed = false, bool kFromRecord = false, class ValueOf>
    [[gnu::always_inline]] void WriteColumns(ValueOf& valueOf, const ByteReader* record = nullptr) {
        // Room for the delimiter (where it goes into the chunk) and a bounded text, which
        // PlainText relies on.
        const size_t room = std::max(DelimiterInChunk(), kShortDelimiter) + kValueTextRoom;
        // A delimiter of one character held in the loop, not read back from the writer after
        // each text.
        const bool oneCharacter = delimiter_.size() == 1;
        const char delimiter = oneCharacter ? delimiter_[0] : '\0';
        // The formats' writers read their values from the record where the plan says so
        // (ReadPortable reads it only for a column that the plan reads from it).
        if constexpr (kFromRecord) record_ = record;
        bool first = true;
        for (const TColumnPlan& c : columns_) {
            if constexpr (kFromRecord) {
                if (c.room != 0) out_.Room(c.room);
            } else {
                out_.Room(room);
            }
            if (kKeyed && c.shortKeyLength != 0) {
                char* const p = out_.Room(TColumnPlan::kShortKey);
                std::memcpy(p, c.shortKey.data(), TColumnPlan::kShortKey);
                out_.MoveTo(p + c.shortKeyLength);
            } else {
                if (!first) {
                    if (oneCharacter) {
                        char* const p = out_.Position();
                        *p = delimiter;
                        out_.MoveTo(p + 1);
                    } else {
                        PutDelimiter();
                    }
                }
                if (kKeyed) out_.Put(c.key);
            }
            first = false;
            const size_t start = kQuoted ? out_.Offset() : 0;
            TWritten written;
            if (kFromRecord && c.portableFromRecord != nullptr) {
                // The format's writer reads the value from the record (ReadPortable).
                written = c.text(*this, c, notDecoded_);
            } else if (kFromRecord && c.fromRecord != nullptr) {
                char* const end = c.fromRecord(out_.Position(), *record, c.place, scratch_);
                if (end != nullptr) {
                    out_.MoveTo(end);
                    written = TWritten::Text;
                } else {
                    written = TWritten::NoText;
                }
            } else {
                const Variant* value = valueOf(c);
                // The plain text is called directly, so that it is inlined in the loop.
                written = value == nullptr                      ? WriteInPieces(c)
                          : kAllPlain || c.text == &PlainText ? PlainText(*this, c, *value)
                                                              : c.text(*this, c, *value);
            }
            if (written == TWritten::NoText) WriteNoText();
            if (kQuoted && (written == TWritten::Text || written == TWritten::NoText)) Qualify(start);
        }
        if constexpr (kFromRecord) record_ = nullptr;
    }
    // The plainest lines, with some columns written from the record's bytes and a delimiter of
    // one character or none: WriteColumns<false, true, false, true> with the line's position
    // and the delimiter held in the loop rather than read back from the writer after each text.
    template <class ValueOf>
    [[gnu::always_inline]] void WritePlainColumns(ValueOf& valueOf, const ByteReader& record) {
        const bool delimited = !delimiter_.empty();
        const char delimiter = delimited ? delimiter_[0] : '\0';
        char* p = out_.Position();
        bool first = true;
        for (const TColumnPlan& c : columns_) {
            if (c.room != 0) {
                out_.MoveTo(p);
                p = out_.Room(c.room);
            }
            if (delimited && !first) *p++ = delimiter;
            first = false;
            if (c.fromRecord != nullptr) {
                if (char* const end = c.fromRecord(p, record, c.place, scratch_)) {
                    p = end;
                    continue;
                }
                out_.MoveTo(p);
                WriteNoText();
            } else {
                out_.MoveTo(p);
                const Variant* value = valueOf(c);
                const TWritten written = value == nullptr ? WriteInPieces(c) : PlainText(*this, c, *value);
                if (written == TWritten::NoText) WriteNoText();
            }
            p = out_.Position();
        }
        out_.MoveTo(p);
    }
    // The current record when the plan writes some column from the record's bytes (planned at
    // the first line after the columns or the reader changed); nullptr otherwise.
    const ByteReader* RecordForTexts();
    // Chooses each column's text from the record's bytes, where there is one and every column's
    // text is the plain text, and the room each column makes.
    void PlanRecordTexts();

    // An SQLite row "(...)" comes after the INSERT statement that the row begins, or after ",\n"
    // when it continues one. A statement holds up to kStatementRows rows and ends after the row
    // that takes it past kStatementBytes.
    static constexpr int32_t kStatementRows = 500;
    static constexpr size_t kStatementBytes = size_t{1} << 20;
    void BeginValuesRow() {
        std::string_view end, begin;
        NextRowPrefix(end, begin);
        out_.Put(end);
        out_.Put(begin);
    }
    // What comes before the next row: end, ";\n" when the statement is full (else empty), and
    // begin, the INSERT statement or ",\n".
    void NextRowPrefix(std::string_view& end, std::string_view& begin) {
        if (statementRows_ >= kStatementRows || statementBytes_ >= kStatementBytes) {
            end = ";\n";
            statementRows_ = 0;
            statementBytes_ = 0;
        }
        begin = statementRows_ == 0 ? std::string_view(insert_) : std::string_view(",\n");
    }
    void CountValuesRow(size_t bytes) {
        ++statementRows_;
        statementBytes_ += bytes;
    }
    // A delimiter of up to this length goes into the room the line loop made.
    static constexpr size_t kShortDelimiter = 16;
    // The bytes of the chunk that PutDelimiter fills: none for a delimiter that goes to the line
    // itself.
    size_t DelimiterInChunk() const { return delimiter_.size() <= TLineOut::kCopiedText ? delimiter_.size() : 0; }

    [[gnu::always_inline]] void PutDelimiter() {
        char* p = out_.Position();
        if (delimiter_.size() == 1) {
            *p = delimiter_[0];
            out_.MoveTo(p + 1);
        } else if (delimiter_.size() <= kShortDelimiter) {
            for (char ch : delimiter_) *p++ = ch;
            out_.MoveTo(p);
        } else {
            out_.Put(delimiter_);  // makes room of its own
        }
    }
    // "#error#" for a value without text: the only place it is written.
    void WriteNoText();
    // A long memo read from the memo file and written through the output in pieces, with its
    // qualifiers.
    TWritten WriteInPieces(const TColumnPlan& c);
    // Appends the text of a piece of such a memo, its qualifier doubled inside when quoted.
    void AppendPieceText(const TColumnPlan& c, std::string_view piece);
    // Encloses the text written since start in the qualifier (doubling the qualifier inside);
    // an empty text stays empty.
    void Qualify(size_t start);

    std::string delimiter_;  // empty when there is none
    std::string qualifier_;
    bool quoted_;
    std::string separator_;
    const TFormatRow& format_;
    std::string linePrefix_;  // "{" for JSON lines, before the columns
    const CodePage* page_;    // of the table's 8-bit text, for the texts made in UTF-8
    TPortableReader portable_;  // the values of JSON lines and the scripts
    std::vector<TScriptColumn> scriptColumns_;  // the scripts' columns, one per exported column
    std::string insert_;        // SQLite's INSERT statement, up to "VALUES\n"
    TScriptShape shape_;        // the scripts' schema, /replace, and whether a stream's part
    bool lowerNames_ = false;   // /names=lower: the scripts' column names lower-cased
    TScriptKeys keys_;          // what the script declares beyond its columns
    std::string afterRows_;     // and writes after its rows
    TRenamedColumns renamedKeys_;
    TColumnNames keyNames_;  // the keys of JSON lines given so far
    int32_t statementRows_ = 0;  // rows of the INSERT statement being written
    size_t statementBytes_ = 0;
    bool frameRows_ = true;
    int32_t lineFirstUnfitField_ = -1;
    int64_t unfit_ = 0;
    std::vector<TColumnPlan> columns_;
    bool allPlain_ = true;  // every column's text is PlainText
    bool recordTexts_ = true;  // texts from the record's bytes may be planned (DecodeEveryValue)
    bool planned_ = false;     // PlanRecordTexts has planned the columns as they are
    bool fromRecord_ = false;  // and some column is written from the record's bytes
    // The record that ReadPortable reads a column's value from, while its writer writes it.
    const ByteReader* record_ = nullptr;
    const Variant notDecoded_;  // the value given to a writer that reads the record instead
    // The output options' texts, when some option changes values.
    std::unique_ptr<TFieldWriter> options_;
    TADT* reader_ = nullptr;
    TOutputBuffer* output_ = nullptr;
    TLineOut out_;
    std::string scratch_;
    std::string piece_;  // a piece of a long memo
};

}  // namespace qz
