#include "app/Converter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "adt/AdtDecode.h"
#include "adt/AdtMemo.h"
#include "adt/QzADT.h"
#include "app/LazyRow.h"
#include "app/LineWriter.h"
#include "app/OutputBuffer.h"
#include "app/Progress.h"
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

// Notes the names of /fields= that are no field of the table, as typed (blanks kept).
void NoteUnknownFields(TADT& reader, const TConversionSettings& settings, TWarnings& warnings) {
    if (settings.FieldList.empty()) return;
    std::vector<std::string> unknown;
    std::string_view list = settings.FieldList;  // lower-cased, each name ended by ';'
    std::string_view typed = settings.FieldListAsTyped;
    while (!list.empty()) {
        const size_t end = list.find(';');
        const std::string_view name = list.substr(0, end);
        const size_t typedEnd = std::min(typed.find(';'), typed.size());
        bool found = name.empty();  // an empty item (a final ';') names nothing to miss
        for (int32_t i = 0; i < reader.FieldCount() && !found; ++i) {
            found = AsciiLowerCase(reader.FieldName(i)) == name;
        }
        if (!found) unknown.emplace_back(typed.substr(0, typedEnd));
        list.remove_prefix(std::min(end + 1, list.size()));
        typed.remove_prefix(std::min(typedEnd + 1, typed.size()));
    }
    if (!unknown.empty()) warnings.Note(TWarningKind::UnknownFields, msg::UnknownFields(unknown));
}

// Notes the memo values read empty for want of a memo file, and those cut at its end.
void NoteMemoWarnings(const TADT& reader, const std::string& source, TWarnings& warnings) {
    const AdtMemoFile& memo = reader.MemoFile();
    const std::string name = memo.FoundName().empty() ? MemoFileNameFor(source) : memo.FoundName();
    if (memo.MissingCount() != 0) {
        const bool blockSizeZero = !memo.FoundName().empty();
        warnings.Note(TWarningKind::MissingMemo, msg::MissingMemo(name, blockSizeZero, memo.MissingCount()));
    }
    if (memo.CutCount() != 0) warnings.Note(TWarningKind::CutMemos, msg::CutMemos(name, memo.CutCount()));
}

// The table of a database script: /table=, otherwise the source file's name without its
// extension, as written.
std::string ScriptTableName(const TConversionSettings& settings, const std::string& source) {
    if (!settings.TableName.empty()) return settings.TableName;
    const std::string file = ExtractFileName(source);
    const std::string name = ChangeFileExt(file, "");
    return name.empty() ? file : name;
}

}  // namespace

void ConvertTable(TA& glue, const std::string& source, const std::string& target,
                  const TConversionSettings& settings, TStream* into) {
    CheckSourceIsReadableByPosition(source);
    TWarnings& warnings = glue.Warnings;
    if (!FileExists(source)) {
        if (warnings.Strict()) throw Exception(msg::kSourceNotFound);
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
    // Loads the header and the descriptors, and notes what they show: a header that cannot
    // describe a table (before the password is checked), names of /fields= that match nothing.
    auto load = [&] {
        sourceStream->SetPosition(0);
        reader->LoadOnDemand = true;
        reader->FileName = source;
        reader->MemoFileName = memo;
        reader->Password = settings.Password;
        reader->IgnorePassword = settings.IgnorePassword;
        reader->LoadRowStatutes = TQziRowStatuses{rsNormal};
        reader->OnHeaderFault = [&warnings](const std::string& fault) {
            warnings.Note(TWarningKind::DamagedHeader, msg::DamagedHeader(fault));
        };
        reader->LoadFromStream(*sourceStream);
        NoteUnknownFields(*reader, settings, warnings);
    };
    // With /strict, what the table's header shows ends the run before the target is created.
    if (warnings.Strict()) load();
    std::unique_ptr<TFileStream> targetFile;
    if (into == nullptr) targetFile = CreateCheckedTarget(source, memo, target);
    TOutputBuffer output(into != nullptr ? *into : *targetFile);

    // A record that ends the run by an error counts as delivered, not as written or skipped.
    int64_t read = 0, delivered = 0, written = 0, skipped = 0;
    // The plan of the lines: one entry per exported column, in table order.
    TLineWriter writer(settings);
    const bool script = IsScriptFormat(settings.Format);
    bool scriptBegun = false;  // a script's beginning has been written: its ending is due
    try {
        if (!warnings.Strict()) load();
        // A script creates the table its header describes: a header that describes none ends
        // the run before anything of the script is written.
        if (script && !reader->HeaderFault().empty()) throw Exception(msg::NoTableForScript(reader->HeaderFault()));

        writer.ReadBytesFrom(reader.get());
        writer.WriteThrough(&output);
        std::vector<std::string> names;
        for (int32_t i = 0; i < reader->FieldCount(); ++i) {
            std::string name = reader->FieldName(i);
            if (FieldSelected(settings.FieldList, name)) {
                FieldDescriptor descriptor;
                reader->GetFieldDescriptor(i, descriptor);
                writer.AddColumn(i, reader->FieldType(i), name, descriptor.FieldLength(), descriptor.FieldDecimals());
                names.push_back(writer.HeaderName(name));
            }
        }
        std::string& line = output.Buffer();
        if (script) {
            TRenamedColumns renamed;
            line.append(writer.ScriptBeginning(ScriptTableName(settings, source), settings.Replace, renamed));
            output.LineDone();
            scriptBegun = true;
            if (renamed.count != 0) {
                warnings.Note(TWarningKind::RenamedColumns,
                              msg::RenamedColumns(renamed.count, renamed.firstName, renamed.firstColumn));
            }
        }
        if (settings.HeaderLine) {
            writer.WriteTexts(line, names);
            output.LineDone();
        }
        if (settings.TypeLine) {
            std::vector<std::string> letters;
            for (const TColumnPlan& c : writer.Columns()) letters.emplace_back(1, c.type->letter);
            writer.WriteTexts(line, letters);
            output.LineDone();
        }

        const bool filtered = !glue.FilterText.empty();
        const int32_t fields = reader->FieldCount();
        PrepareRowBuffer(*reader, *rowBuffer);
        std::vector<int32_t> memoFields;
        for (int32_t i = 0; i < fields; ++i) {
            if (FieldTypeOf(reader->FieldType(i)).memo) memoFields.push_back(i);
        }
        const int64_t records = reader->RecordCount();
        TProgress progress(settings.Output.Progress, records);
        // With /strict a memo value read empty or cut ends the run at its record, before its line.
        const bool strict = warnings.Strict();
        const bool ignorePassword = settings.IgnorePassword;
        int64_t unfitSeen = 0, firstUnfitRecord = 0;
        const AdtMemoFile& memoFile = reader->MemoFile();
        auto checkMemos = [&] {
            if (memoFile.MissingCount() != 0 || memoFile.CutCount() != 0) NoteMemoWarnings(*reader, source, warnings);
        };
        for (int64_t r = 0; r < records; ++r) {
            progress.RecordRead(r);
            const TAdtRecordState state =
                reader->RecordInFile(r) ? reader->LoadRecord(r) : TAdtRecordState::NotInFile;
            if (state == TAdtRecordState::NotInFile) {
                // The file ends here (it may have shrunk while it was read).
                warnings.Note(TWarningKind::CutTable, msg::CutTable(reader->RecordsInFile(), records));
                break;
            }
            ++read;
            if (state != TAdtRecordState::Delivered) continue;
            ++delivered;
            // Read as if without a password, a record stored encrypted is not decoded.
            if (ignorePassword && (reader->RecordFlags() & 2) != 0) throw Exception(msg::RecordStoredEncrypted(r + 1));
            // Without a filter nothing reads the row but the line below, which decodes each
            // written field: the cells need no pending marks then.
            if (filtered) MarkRowPending(*rowBuffer, fields);
            if (!memoFields.empty()) LookUpMemoFileAtItsRecord(*reader, memoFields);
            if (filtered && !glue.FilterHoldsForRecord()) {
                if (strict) checkMemos();
                ++skipped;
                continue;
            }

            // Every field has its cell (PrepareRowBuffer); decoded here unless the filter did.
            writer.WriteRecord(line, [&](const TColumnPlan& c) -> const Variant* {
                TQziCell& cell = *rowBuffer->Cells[static_cast<size_t>(c.field)];
                if (!filtered || cell.FormatIndex == kCellPendingDecode) {
                    if (c.inPieces && writer.WritesInPieces(c)) return nullptr;  // a long memo
                    DecodeCell(*reader, c.field, cell);
                }
                return &cell.Value;
            });
            if (writer.UnfitValues() != unfitSeen) {
                // Said once, with the first record and field; under /strict the end, here.
                if (unfitSeen == 0) firstUnfitRecord = r + 1;
                unfitSeen = writer.UnfitValues();
                warnings.Note(TWarningKind::UnfitValues, msg::UnfitValues(unfitSeen, firstUnfitRecord,
                                                                          reader->FieldName(writer.FirstUnfitField())));
            }
            if (strict) checkMemos();
            output.LineDone();
            ++written;
        }
        if (script) {
            line.append(writer.ScriptEnding(true));
            output.LineDone();
        }
        output.Flush();
        glue.Counts = {written, skipped, read - delivered};
        NoteMemoWarnings(*reader, source, warnings);
        if (settings.Summary) {
            progress.Clear();  // the summary says the same
        } else {
            progress.Finish(written, skipped, read - delivered);
        }
    } catch (...) {
        output.FlushAfterError();
        // A script that ends early ends its table's transaction with ROLLBACK.
        if (scriptBegun) output.WriteAfterError(writer.ScriptEnding(false));
        glue.Counts = {written, skipped, read - delivered};
        if (!warnings.Strict()) NoteMemoWarnings(*reader, source, warnings);
        throw;
    }
}

}  // namespace qz
