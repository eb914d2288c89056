#include "app/Converter.h"

#include <algorithm>
#include <vector>

#include "adt/QzADT.h"
#include "app/LineWriter.h"
#include "app/OutputBuffer.h"
#include "app/ParallelRecords.h"
#include "app/Progress.h"
#include "app/RecordSteps.h"
#include "app/StandardTarget.h"
#include "app/TargetCheck.h"
#include "app/TextLine.h"
#include "platform/Console.h"
#include "platform/Cores.h"
#include "platform/Errors.h"
#include "platform/Signals.h"
#include "platform/StandardIo.h"
#include "platform/Streams.h"
#include "platform/Text.h"

namespace qz {

namespace {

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

// The threads that convert a table's records: /threads=, else one per core; at most a few per core.
int TableThreads(const TConversionSettings& settings) {
    return RecordThreads(settings.Threads > 0 ? settings.Threads : UsableCores(), UsableCores());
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
    CheckMemoFileReadable(memo);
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
        reader->ScanThreads = TableThreads(settings);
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

    // What the records came to, and the memo values read empty or cut.
    TRunTally tally;
    TMemoTally memoTally;
    auto counts = [&] { return TRunCounts{tally.written, tally.skipped, tally.read - tally.delivered}; };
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
        std::vector<TColumnSpec> columns;
        for (int32_t i = 0; i < reader->FieldCount(); ++i) {
            std::string name = reader->FieldName(i);
            if (FieldSelected(settings.FieldList, name)) {
                FieldDescriptor descriptor;
                reader->GetFieldDescriptor(i, descriptor);
                names.push_back(writer.HeaderName(name));
                columns.push_back({i, reader->FieldType(i), std::move(name), descriptor.FieldLength(),
                                   descriptor.FieldDecimals()});
                writer.AddColumn(columns.back());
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

        TRecordProcessor processor(glue, writer, settings, source);
        const int64_t records = reader->RecordCount();
        TProgress progress(settings.Output.Progress, records);
        const int threads = TableThreads(settings);
        if (threads > 1 && records >= kThreadedRecords && FilterRunsOnAnyThread(glue.FilterText)) {
            const TParallelTable table{source, memo, settings, columns, records, reader->RecordLength(), *reader};
            RunRecordsInParallel(table, threads, processor, glue, writer, output, progress, tally, memoTally);
        } else {
            // What the records came to, also when one ends the run.
            auto settle = [&] {
                tally = processor.Tally();
                memoTally = MemoTallyOf(*reader);
            };
            for (int64_t r = 0; r < records; ++r) {
                progress.RecordRead(r);
                TRecordStep step;
                try {
                    ThrowIfStopped();
                    step = processor.Process(r, line, true);
                } catch (...) {
                    settle();
                    throw;
                }
                if (step == TRecordStep::NotInFile) {
                    // The file ends here (it may have shrunk while it was read).
                    warnings.Note(TWarningKind::CutTable, msg::CutTable(reader->RecordsInFile(), records));
                    break;
                }
                if (step == TRecordStep::Written) output.LineDone();
            }
            settle();
        }
        if (script) {
            line.append(writer.ScriptEnding(true));
            output.LineDone();
        }
        output.Flush();
        glue.Counts = counts();
        NoteMemoWarnings(memoTally, source, warnings);
        if (settings.Summary) {
            progress.Clear();  // the summary says the same
        } else {
            progress.Finish(glue.Counts.Written, glue.Counts.Filtered, glue.Counts.Deleted);
        }
    } catch (...) {
        output.FlushAfterError();
        // A script that ends early ends its table's transaction with ROLLBACK.
        if (scriptBegun) output.WriteAfterError(writer.ScriptEnding(false));
        glue.Counts = counts();
        if (!warnings.Strict()) NoteMemoWarnings(memoTally, source, warnings);
        throw;
    }
}

}  // namespace qz
