#include "app/RecordSteps.h"

#include "adt/AdtMemo.h"
#include "app/Converter.h"
#include "app/LazyRow.h"
#include "app/Progress.h"
#include "app/TargetCheck.h"
#include "output/OutputBuffer.h"
#include "platform/Errors.h"
#include "platform/Signals.h"

namespace qz {

namespace {

// The bit of a record's first byte (its flags) that marks it as stored encrypted, in the tables
// of a data dictionary (adt/QzADT.h, RecordFlags).
constexpr uint8_t kRecordStoredEncrypted = 2;

// Makes every field of the current record pending: decoded at its first use (app/LazyRow.h).
void MarkRowPending(TSpreadSheetRow& row, int32_t fields) {
    for (int32_t i = 0; i < fields; ++i) row.Cells[static_cast<size_t>(i)]->FormatIndex = kCellPendingDecode;
}

// Until the memo file has been looked for, looks for it at the first memo field of the record
// that refers to contents, so that the look-up (and a failure to open the memo file) happens at
// the record where decoding every field would have made it.
void LookUpMemoFileAtItsRecord(TADT& reader, const std::vector<int32_t>& memoFields) {
    if (reader.MemoFile().LookedUp()) return;
    for (int32_t index : memoFields) {
        if (reader.ReadsMemo(index)) {
            reader.LookUpMemoFile();
            return;
        }
    }
}

}  // namespace

void TRunTally::Add(const TRunTally& later) {
    read += later.read;
    delivered += later.delivered;
    written += later.written;
    skipped += later.skipped;
    if (firstUnfitRecord == 0 && later.firstUnfitRecord != 0) {
        firstUnfitRecord = later.firstUnfitRecord;
        firstUnfitField = later.firstUnfitField;
    }
    unfit += later.unfit;
}

TMemoTally MemoTallyOf(const TADT& reader) {
    const AdtMemoFile& memo = reader.MemoFile();
    return {memo.MissingCount(), memo.CutCount(), memo.FoundName()};
}

void NoteMemoWarnings(const TMemoTally& memo, const std::string& source, TWarnings& warnings) {
    const std::string name = memo.foundName.empty() ? MemoFileNameFor(source) : memo.foundName;
    if (memo.missing != 0) {
        const bool blockSizeZero = !memo.foundName.empty();
        warnings.Note(TWarningKind::MissingMemo, msg::MissingMemo(name, blockSizeZero, memo.missing));
    }
    if (memo.cut != 0) warnings.Note(TWarningKind::CutMemos, msg::CutMemos(name, memo.cut));
}

void PrepareRowBuffer(TADT& reader, TSpreadSheetRow& row) {
    const int32_t fields = reader.FieldCount();
    auto& cells = row.Cells;
    if (cells.size() < static_cast<size_t>(fields)) cells.resize(static_cast<size_t>(fields));
    for (int32_t i = 0; i < fields; ++i) {
        auto& cell = cells[static_cast<size_t>(i)];
        if (!cell) cell = std::make_unique<TQziCell>();
    }
}

TRecordProcessor::TRecordProcessor(TRunGlue& glue, TLineWriter& writer, const TConversionSettings& settings,
                                   const std::string& source)
    : glue_(glue),
      reader_(*glue.Reader),
      row_(*glue.RowBuffer),
      writer_(writer),
      source_(source),
      filtered_(!glue.FilterText.empty()),
      refusesEncryptedRecords_(settings.IgnorePassword ||
                               (!settings.Password.empty() && glue.Reader->IsEncrypted())),
      fields_(glue.Reader->FieldCount()) {
    PrepareRowBuffer(reader_, row_);
    for (int32_t i = 0; i < fields_; ++i) {
        if (FieldTypeOf(reader_.FieldType(i)).memo) memoFields_.push_back(i);
    }
    for (const TColumnPlan& c : writer_.Columns()) piecesPossible_ = piecesPossible_ || c.inPieces;
}

bool TRecordProcessor::HoldsLongMemo() {
    if (!piecesPossible_) return false;
    for (const TColumnPlan& c : writer_.Columns()) {
        if (c.inPieces && writer_.WritesInPieces(c)) return true;
    }
    return false;
}

void TRecordProcessor::CheckMemos() {
    const AdtMemoFile& memo = reader_.MemoFile();
    if (memo.MissingCount() != 0 || memo.CutCount() != 0) NoteMemoWarnings(MemoTallyOf(reader_), source_, glue_.Warnings);
}

TRecordStep TRecordProcessor::Process(int64_t r, std::string& line, bool longMemos) {
    const TAdtRecordState state = reader_.RecordInFile(r) ? reader_.LoadRecord(r) : TAdtRecordState::NotInFile;
    // The file ends here (it may have shrunk while it was read).
    if (state == TAdtRecordState::NotInFile) return TRecordStep::NotInFile;
    if (!longMemos && state == TAdtRecordState::Delivered && HoldsLongMemo()) return TRecordStep::LongMemo;
    ++tally_.read;
    if (state != TAdtRecordState::Delivered) return TRecordStep::NotDelivered;
    ++tally_.delivered;
    // A record stored encrypted is not decoded: its bytes are no values.
    if (refusesEncryptedRecords_ && (reader_.RecordFlags() & kRecordStoredEncrypted) != 0) {
        throw Exception(msg::RecordStoredEncrypted(r + 1));
    }
    // Without a filter nothing reads the row but the line below, which decodes each written
    // field: the cells need no pending marks then.
    if (filtered_) MarkRowPending(row_, fields_);
    if (!memoFields_.empty()) LookUpMemoFileAtItsRecord(reader_, memoFields_);
    if (filtered_ && !glue_.FilterHoldsForRecord()) {
        if (glue_.Warnings.Strict()) CheckMemos();
        ++tally_.skipped;
        return TRecordStep::Skipped;
    }

    // A line that the run ends before it is done is dropped, and its row's framing with it.
    const TLineWriter::TFraming framing = writer_.Framing();
    try {
        WriteLine(r, line);
    } catch (...) {
        writer_.RestoreFraming(framing);
        throw;
    }
    ++tally_.written;
    return TRecordStep::Written;
}

void TRecordProcessor::WriteLine(int64_t r, std::string& line) {
    TWarnings& warnings = glue_.Warnings;
    // Every field has its cell (PrepareRowBuffer); decoded here unless the filter did.
    const int64_t unfitBefore = writer_.UnfitValues();
    static const Variant kNotDecoded;  // for the columns whose text the field's bytes make
    writer_.WriteRecord(line, [&](const TColumnPlan& c) -> const Variant* {
        if (c.fromBytes) return &kNotDecoded;
        TQziCell& cell = *row_.Cells[static_cast<size_t>(c.field)];
        if (!filtered_ || cell.FormatIndex == kCellPendingDecode) {
            if (c.inPieces && writer_.WritesInPieces(c)) return nullptr;  // a long memo
            DecodeCell(reader_, c.field, cell);
        }
        return &cell.Value;
    });
    if (writer_.UnfitValues() != unfitBefore) {
        // Said once, with the first record and field; under /strict the end, here.
        if (tally_.firstUnfitRecord == 0) {
            tally_.firstUnfitRecord = r + 1;
            tally_.firstUnfitField = writer_.FirstUnfitFieldOfLine();
        }
        tally_.unfit += writer_.UnfitValues() - unfitBefore;
        warnings.Note(TWarningKind::UnfitValues, msg::UnfitValues(tally_.unfit, tally_.firstUnfitRecord,
                                                                  reader_.FieldName(tally_.firstUnfitField)));
    }
    if (warnings.Strict()) CheckMemos();
}

void PrepareReader(TADT& reader, const std::string& source, const std::string& memo,
                   const TConversionSettings& settings) {
    reader.LoadOnDemand = true;
    reader.FileName = source;
    reader.MemoFileName = memo;
    reader.Password = settings.Password;
    reader.IgnorePassword = settings.IgnorePassword;
    reader.LoadRowStatuses = TQziRowStatuses{rsNormal};
}

TRecordStep ConvertRecordsHere(TRecordProcessor& processor, int64_t from, int64_t end, TOutputBuffer& output,
                               TProgress* recordsRead, TWarnings& warnings, int64_t announced) {
    std::string& line = output.Buffer();
    TRecordStep step = TRecordStep::NotDelivered;
    for (int64_t r = from; r < end; ++r) {
        if (recordsRead != nullptr) recordsRead->RecordRead(r);
        ThrowIfStopped();
        step = processor.Process(r, line, true);
        if (step == TRecordStep::NotInFile) {
            // The file ends here (it may have shrunk while it was read); under /strict the run
            // ends here.
            warnings.Note(TWarningKind::CutTable, msg::CutTable(processor.Reader().RecordsInFile(), announced));
            break;
        }
        if (step == TRecordStep::Written) output.LineDone(r);
    }
    return step;
}

}  // namespace qz
