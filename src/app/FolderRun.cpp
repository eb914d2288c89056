#include "app/FolderRun.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <thread>

#include "adt/AdtMemo.h"
#include "app/Converter.h"
#include "app/OrderedOutput.h"
#include "app/StandardTarget.h"
#include "app/TargetCheck.h"
#include "expr/QziRandom.h"
#include "platform/Cores.h"
#include "platform/Errors.h"
#include "platform/Signals.h"
#include "platform/StandardIo.h"
#include "platform/Streams.h"
#include "platform/Text.h"

namespace qz {

namespace msg {

std::string SourceIsNoFolder(const std::string& source) { return "The source \"" + source + "\" is no folder."; }

std::string FolderHoldsNoTable(const std::string& source) {
    return "The folder \"" + source + "\" holds no table (no file whose name ends in .adt).";
}

std::string TargetIsNoFolder(const std::string& target) { return "The target \"" + target + "\" is no folder."; }

std::string CannotCreateFolder(const std::string& target, const std::string& reason) {
    return "Cannot create folder \"" + target + "\". " + reason;
}

const char* const kStreamNeedsScripts =
    "With /alltables the target \"-\" needs /format=postgresql or /format=sqlite.";

}  // namespace msg

namespace {

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// What became of one table.
struct TTableResult {
    TRunCounts counts;
    bool failed = false;
    std::string message;  // the error that ended it
    std::vector<std::string> warnings;
};

std::string CountsText(const TRunCounts& c) {
    return std::to_string(c.Written) + " written, " + std::to_string(c.Filtered) + " skipped by the filter, " +
           std::to_string(c.Deleted) + " deleted";
}

// Converts one table on the calling thread, as a run of its own would: its own glue object,
// warnings and random sequence.
TTableResult ConvertOne(const std::string& path, const std::string& target, const TConversionSettings& settings,
                        TStream* into) {
    TTableResult result;
    TA glue;
    glue.Warnings = TWarnings(settings.Strict);
    glue.FilterText = settings.FilterText;
    ResetRandomState();
    try {
        ConvertTable(glue, path, target, settings, into);
    } catch (const Exception& e) {
        result.failed = true;
        result.message = e.Message();
    } catch (const std::bad_alloc&) {
        result.failed = true;
        result.message = msg::kOutOfMemory;
    } catch (const std::exception& e) {
        result.failed = true;
        result.message = e.what();
    }
    result.counts = glue.Counts;
    result.warnings = glue.Warnings.Lines();
    return result;
}

}  // namespace

std::vector<std::string> TablesOfFolder(const std::string& folder) {
    std::vector<std::string> names;
    std::string reason;
    if (!ListFolder(folder, names, reason)) throw EFOpenError(msg::CannotOpenFile(folder, reason));
    std::vector<std::string> tables;
    for (const std::string& name : names) {
        if (name.size() < 4 || AsciiLowerCase(name.substr(name.size() - 4)) != ".adt") continue;
        if (KindOfPath(JoinPath(folder, name)) != PathKind::RegularFile) continue;
        tables.push_back(name);
    }
    return tables;  // ListFolder gives the byte order
}

std::string TargetFileFor(const std::string& tableFileName, TOutputFormat format) {
    const std::string name = tableFileName.substr(0, tableFileName.size() - 4);  // without ".adt"
    switch (format) {
        case TOutputFormat::JsonLines:
            return name + ".jsonl";
        case TOutputFormat::PostgreSql:
        case TOutputFormat::Sqlite:
            return name + ".sql";
        case TOutputFormat::Text:
            break;
    }
    return name + ".txt";
}

bool ConvertFolder(TA& glue, const std::string& source, const std::string& target,
                   const TConversionSettings& settings) {
    const bool stream = target == kStandardOutputTarget;
    if (stream && !IsScriptFormat(settings.Format)) throw Exception(msg::kStreamNeedsScripts);
    std::string reason;
    if (KindOfPath(source, reason) != PathKind::Folder) {
        throw Exception(reason.empty() ? msg::SourceIsNoFolder(source) : msg::CannotOpenFile(source, reason));
    }
    const std::vector<std::string> tables = TablesOfFolder(source);
    if (tables.empty()) throw Exception(msg::FolderHoldsNoTable(source));
    if (!stream) {
        const PathKind kind = KindOfPath(target);
        if (kind == PathKind::Missing) {
            if (!MakeFolder(target, reason)) throw Exception(msg::CannotCreateFolder(target, reason));
        } else if (kind != PathKind::Folder) {
            throw Exception(msg::TargetIsNoFolder(target));
        }
    }

    // Each table as a run of its own, without the progress display (tables side by side would
    // mix their lines). Tables and their records' threads share the cores: unless /threads= says
    // otherwise, each table gets its share of them.
    const int cores = UsableCores();
    const int jobs = std::min<int>(settings.Jobs > 0 ? settings.Jobs : cores, static_cast<int>(tables.size()));
    TConversionSettings tableSettings = settings;
    tableSettings.Output.Progress = false;
    if (tableSettings.Threads == 0) tableSettings.Threads = std::max(1, cores / jobs);
    std::unique_ptr<TFileStream> standardOutput;
    std::unique_ptr<TOrderedOutput> ordered;
    if (stream) {
        // Standard output may be no table of the folder nor its memo file (a shell's ">>" onto
        // one): refused before anything is written, as for a single table.
        for (const std::string& table : tables) {
            const std::string path = JoinPath(source, table);
            const std::string memo = FindMemoFile(path);
            if (StandardOutputIsFile(path) || (!memo.empty() && StandardOutputIsFile(memo))) {
                throw Exception(msg::kTargetIsSource);
            }
        }
        standardOutput = OpenStandardOutput();
        ordered = std::make_unique<TOrderedOutput>(*standardOutput, tables.size());
    }

    std::vector<TTableResult> results(tables.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < tables.size(); i = next++) {
            const std::string path = JoinPath(source, tables[i]);
            if (StopSignal() != 0) {
                // Stopped by a signal: the tables not begun are not begun, and no file of theirs made.
                results[i].failed = true;
                results[i].message = msg::kInterrupted;
                if (stream) {
                    try {
                        ordered->Finish(i);
                    } catch (const Exception&) {
                        // Standard output failed: the run ends as interrupted all the same.
                    }
                }
                continue;
            }
            if (stream) {
                results[i] = ConvertOne(path, std::string(kStandardOutputTarget), tableSettings, &ordered->Slot(i));
                try {
                    ordered->Finish(i);
                } catch (const Exception& e) {
                    // Standard output failed: the tables that follow fail on it as well.
                    results[i].failed = true;
                    if (results[i].message.empty()) results[i].message = e.Message();
                }
            } else {
                results[i] = ConvertOne(path, JoinPath(target, TargetFileFor(tables[i], settings.Format)),
                                        tableSettings, nullptr);
            }
        }
    };
    std::vector<std::thread> workers;
    for (int j = 1; j < jobs; ++j) workers.emplace_back(work);
    work();
    for (std::thread& w : workers) w.join();

    // The report: one line per table, its warnings after it, and the total.
    TRunCounts total;
    int failed = 0;
    std::string report;
    for (size_t i = 0; i < tables.size(); ++i) {
        const TTableResult& r = results[i];
        total.Written += r.counts.Written;
        total.Filtered += r.counts.Filtered;
        total.Deleted += r.counts.Deleted;
        report += tables[i] + ": " + (r.failed ? "failed: " + r.message : CountsText(r.counts)) + "\n";
        for (const std::string& line : r.warnings) report += tables[i] + ": " + line + "\n";
        if (r.failed) ++failed;
    }
    report += std::to_string(tables.size()) + (tables.size() == 1 ? " table, " : " tables, ") +
              std::to_string(failed) + " failed: " + CountsText(total) + "\n";
    WriteStandardError(report);
    glue.Counts = total;
    return failed == 0;
}

}  // namespace qz
