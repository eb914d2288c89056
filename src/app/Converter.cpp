#include "app/Converter.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "adt/ByteReader.h"
#include "adt/QzADT.h"
#include "output/LineWriter.h"
#include "output/OutputBuffer.h"
#include "app/ParallelRecords.h"
#include "app/ParquetTarget.h"
#include "app/Progress.h"
#include "app/RecordSteps.h"
#include "app/StandardTarget.h"
#include "app/TargetCheck.h"
#include "output/FieldText.h"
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

// The threads of a table's run: /threads=, else one per core; at most a few per core.
int TableThreads(const TConversionSettings& settings) {
    return RecordThreads(settings.Threads > 0 ? settings.Threads : UsableCores(), UsableCores());
}

// Those that convert its records. A Parquet file's writer encodes and compresses its row groups
// on a thread of its own, busy while the records are converted: it counts as one of them.
int RecordThreadsOf(const TConversionSettings& settings) {
    const int threads = TableThreads(settings);
    return settings.Format == TOutputFormat::Parquet ? std::max(1, threads - 1) : threads;
}

// The data dictionary that a table's header names, or empty: a table bound to a dictionary
// holds 2 in the header's bytes 20 to 23 (1 in a free table) and the dictionary's path, relative
// to the table's folder, from byte 92, ended by a NUL, up to byte 352.
std::string DictionaryNamedBy(TStream& table) {
    std::array<std::byte, 352> header{};
    const int64_t n = table.ReadAt(0, header.data(), static_cast<int64_t>(header.size()));
    const ByteReader bytes(std::span<const std::byte>(header).first(static_cast<size_t>(std::max<int64_t>(n, 0))));
    if (bytes.u32le(20) != 2) return {};
    std::string scratch;
    const std::string_view path = bytes.Slice(92, 260).Text(scratch);
    return std::string(path.substr(0, path.find('\0')));
}

}  // namespace

namespace msg {
std::string DictionaryTableHint(const std::string& dictionary) {
    return "The table's header names the data dictionary \"" + dictionary +
           "\": a dictionary keeps a digest where a table's password is kept, and /ignorepassword reads such tables.";
}
}  // namespace msg

std::string ScriptTableName(const TConversionSettings& settings, const std::string& source) {
    std::string name = settings.TableName;
    if (name.empty()) {
        const std::string file = ExtractFileName(source);
        name = ChangeFileExt(file, "");
        if (name.empty()) name = file;
    }
    return settings.LowerNames ? AsciiLowerCase(name) : name;
}

bool BeginTableRun(const std::string& source, bool strict, std::string& memo) {
    CheckSourceIsReadableByPosition(source);
    if (!FileExists(source)) {
        if (strict) throw Exception(msg::kSourceNotFound);
        WriteConsoleLine(msg::kSourceNotFound);
        return false;
    }
    memo = ChooseMemoFile(source);
    return true;
}

void ConvertTable(TRunGlue& glue, const std::string& source, const std::string& target,
                  const TConversionSettings& settings, TStream* into) {
    TWarnings& warnings = glue.Warnings;
    // The memo file is chosen now, before the target exists, and the reader keeps to it.
    std::string memo;
    if (!BeginTableRun(source, warnings.Strict(), memo)) return;
    CheckMemoFileReadable(memo);
    // Freed in reverse order of declaration: target, source, reader, row buffer.
    auto rowBuffer = std::make_unique<TSpreadSheetRow>();
    auto reader = std::make_unique<TADT>();
    glue.RowBuffer = rowBuffer.get();
    glue.Reader = reader.get();
    glue.ResetFilter();
    struct Detach {
        TRunGlue& glue;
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
        PrepareReader(*reader, source, memo, settings);
        reader->ScanThreads = TableThreads(settings);
        reader->OnHeaderFault = [&warnings](const std::string& fault) {
            warnings.Note(TWarningKind::DamagedHeader, msg::DamagedHeader(fault));
        };
        try {
            reader->LoadFromStream(*sourceStream);
        } catch (const EQziCryptException&) {
            // Refused for its password: the refusal stands, and a table of a dictionary says so.
            if (const std::string dictionary = DictionaryNamedBy(*sourceStream); !dictionary.empty()) {
                glue.Hint = msg::DictionaryTableHint(dictionary);
            }
            throw;
        }
        NoteUnknownFields(*reader, settings, warnings);
    };
    // The plan of the lines: one entry per exported column, in table order.
    TLineWriter writer(OutputDescriptionOf(settings));
    const bool script = IsScriptFormat(settings.Format);
    TParquetTarget parquet(settings);
    std::vector<std::string> names;
    std::vector<TColumnSpec> columns;
    std::string scriptBeginning;
    // Plans the columns from the loaded header and makes the script's beginning, noting the
    // names it had to change; a table the script cannot create ends the run here.
    auto plan = [&] {
        // A script creates the table its header describes: a header that describes none ends
        // the run before anything of the script is written.
        if (script && !reader->HeaderFault().empty()) throw Exception(msg::NoTableForScript(reader->HeaderFault()));
        writer.ReadBytesFrom(reader.get());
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
        if (const TRenamedColumns& keys = writer.RenamedKeys(); keys.count != 0) {
            warnings.Note(TWarningKind::RenamedColumns, msg::RenamedKeys(keys.count, keys.firstName, keys.firstColumn));
        }
        if (script) {
            TRenamedColumns renamed;
            scriptBeginning = writer.ScriptBeginning(ScriptTableName(settings, source), renamed);
            if (renamed.count != 0) {
                warnings.Note(TWarningKind::RenamedColumns,
                              msg::RenamedColumns(renamed.count, renamed.firstName, renamed.firstColumn));
            }
        }
        parquet.Plan(writer, ScriptTableName(settings, source), warnings);
    };
    // With /strict, what the table's header shows ends the run before the target is created.
    if (warnings.Strict()) {
        load();
        plan();
    }
    std::unique_ptr<TFileStream> targetFile;
    if (parquet.Active()) {
        parquet.Create(source, memo, target);
    } else if (into == nullptr) {
        targetFile = CreateCheckedTarget(source, memo, target);
    }
    TOutputBuffer output(parquet.Active() ? parquet.Rows() : into != nullptr ? *into : *targetFile);

    // What the records came to, and the memo values read empty or cut.
    TRunTally tally;
    TMemoTally memoTally;
    auto counts = [&] { return TRunCounts{tally.written, tally.skipped, tally.read - tally.delivered}; };
    bool scriptBegun = false;  // a script's beginning has been written: its ending is due
    try {
        if (!warnings.Strict()) {
            load();
            plan();
        }
        parquet.Begin();
        writer.WriteThrough(&output);
        std::string& line = output.Buffer();
        if (script) {
            line.append(scriptBeginning);
            output.LineDone();
            scriptBegun = true;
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
        const int threads = RecordThreadsOf(settings);
        if (threads > 1 && records >= kThreadedRecords && glue.FilterRunsOnAnyThread()) {
            const TParallelTable table{source, memo, settings, columns, records, reader->RecordLength(), *reader};
            RunRecordsInParallel(table, threads, processor, glue, writer, output, progress, tally, memoTally);
        } else {
            try {
                ConvertRecordsHere(processor, 0, records, output, &progress, warnings, records);
            } catch (...) {
                // What the records came to, also when one ends the run.
                tally = processor.Tally();
                memoTally = MemoTallyOf(*reader);
                throw;
            }
            tally = processor.Tally();
            memoTally = MemoTallyOf(*reader);
        }
        if (script) {
            line.append(writer.ScriptEnding(true));
            output.LineDone();
        }
        output.Flush();
        parquet.Commit();
        glue.Counts = counts();
        NoteMemoWarnings(memoTally, source, warnings);
        if (settings.Summary) {
            progress.Clear();  // the summary says the same
        } else {
            progress.Finish(glue.Counts.Written, glue.Counts.Filtered, glue.Counts.Deleted);
        }
    } catch (...) {
        parquet.Abandon();
        output.FlushAfterError();
        // A write that failed ends the run at the first record whose line did not reach the
        // target whole: the counts are those of the records before it, whichever loop read them
        // and however far it had gone.
        if (const int64_t lost = output.FirstRecordLost(); lost != TOutputBuffer::kNoRecord) {
            int64_t deleted = 0;
            for (int64_t r = 0; r < lost; ++r) deleted += reader->IsDeleted(r) ? 1 : 0;
            const int64_t written = output.RecordLinesArrived();
            glue.Counts = {written, lost - written - deleted, deleted};
        } else {
            glue.Counts = counts();
        }
        // A script that ends early ends its table's transaction with ROLLBACK.
        if (scriptBegun) output.WriteAfterError(writer.ScriptEnding(false));
        if (!warnings.Strict()) NoteMemoWarnings(memoTally, source, warnings);
        if (parquet.Active()) throw Exception(parquet.ErrorMessage(CurrentErrorMessage()));
        throw;
    }
}

}  // namespace qz
