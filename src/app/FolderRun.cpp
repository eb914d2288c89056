#include "app/FolderRun.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "adt/AdtFormat.h"
#include "adt/AdtMemo.h"
#include "app/Converter.h"
#include "app/Progress.h"
#include "app/SchemaPlan.h"
#include "app/ScriptStream.h"
#include "output/SqlScript.h"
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

std::string TablesIntoOneFile(const std::string& first, const std::string& second, const std::string& file) {
    return "The tables \"" + first + "\" and \"" + second + "\" would both be written to \"" + file +
           "\"; nothing was converted.";
}

std::string TablesIntoOneTable(const std::string& first, const std::string& second, const std::string& table) {
    return "The tables \"" + first + "\" and \"" + second + "\" would both load into the table \"" + table +
           "\"; nothing was converted.";
}

std::string NoTableChosen(const std::string& source) {
    return "No table of the folder \"" + source + "\" is chosen by /tables= and /exclude=.";
}

std::string TableFileMissing(const std::string& path) { return "the table file \"" + path + "\" is missing."; }

std::string OneTableNameForSeveral(const std::string& table, size_t tables) {
    return "/table=" + table + " names one table for the " + std::to_string(tables) +
           " tables of the folder; nothing was converted.";
}

}  // namespace msg

namespace {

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

// A table's settings in a run of several: a dictionary's table named as the dictionary names it
// and read as the dictionary reads it.
TConversionSettings SettingsOf(const TConversionSettings& settings, const TRunTable& table) {
    TConversionSettings one = settings;
    if (!table.tableName.empty()) one.TableName = table.tableName;
    if (table.boundToDictionary) one.IgnorePassword = true;
    return one;
}

// The first data dictionary (a file whose name ends in .add) of a folder; empty when none.
std::string DictionaryOfFolder(const std::string& folder) {
    std::vector<std::string> names;
    std::string reason;
    if (!ListFolder(folder, names, reason)) return {};
    for (const std::string& name : names) {
        if (name.size() > 4 && AsciiLowerCase(name.substr(name.size() - 4)) == ".add") return name;
    }
    return {};
}

// Converts one table on the calling thread, as a run of its own would: its own glue object,
// warnings and random sequence.
TTableResult ConvertOne(const std::string& path, const std::string& target, const TConversionSettings& settings,
                        TStream* into) {
    TTableResult result;
    TRunGlue glue;
    glue.Warnings = TWarnings(settings.Strict);
    glue.FilterText = settings.FilterText;
    ResetRandomState();
    try {
        ConvertTable(glue, path, target, settings, into);
    } catch (...) {
        result.failed = true;
        result.message = CurrentErrorMessage();
    }
    result.counts = glue.Counts;
    result.warnings = glue.Warnings.Lines();
    if (!glue.Hint.empty()) result.warnings.push_back(glue.Hint);
    return result;
}

// Refuses, before anything is written, tables that would end up in one place: two tables
// written to one file of the target folder (names that differ only in the letter case of their
// extension), two tables that a script would load into one table of the database (names equal
// once fitted to the database's rules), and /table= naming one table for several.
void CheckTargetsApart(const std::vector<TRunTable>& tables, bool stream, const TConversionSettings& settings) {
    const bool script = IsScriptFormat(settings.Format);
    if (script && !settings.TableName.empty() && tables.size() > 1) {
        throw Exception(msg::OneTableNameForSeveral(settings.TableName, tables.size()));
    }
    std::vector<std::string> names;
    const CodePage* page = FindCodePage(settings.Output.CodePage);
    for (const TRunTable& table : tables) {
        if (script) names.push_back(FitTableName(ScriptTableName(SettingsOf(settings, table), table.path), page,
                                                 settings.Format));
    }
    for (size_t i = 0; i < tables.size(); ++i) {
        for (size_t k = 0; k < i; ++k) {
            if (!stream && tables[k].targetFile == tables[i].targetFile) {
                throw Exception(msg::TablesIntoOneFile(tables[k].label, tables[i].label, tables[i].targetFile));
            }
            if (script && SameName(names[k], names[i], settings.Format)) {
                throw Exception(msg::TablesIntoOneTable(tables[k].label, tables[i].label, names[i]));
            }
        }
    }
}

// The records a table's header announces (0 when it cannot be read: the progress is only a guide).
int64_t AnnouncedRecords(const std::string& path) {
    try {
        TableHeader header;
        const auto size = static_cast<int64_t>(kTableHeaderSize);
        return TFileStream::OpenRead(path)->ReadAt(0, header.Bytes.data(), size) == size ? header.RecordCount() : 0;
    } catch (...) {
        return 0;
    }
}

// Whether a table's name (without its extension) matches a name of /tables= or /exclude=: letter
// case ignored (A to Z), '*' standing for any run of characters and '?' for any one.
bool NameMatches(std::string_view name, std::string_view pattern) {
    size_t n = 0, p = 0, starAt = std::string_view::npos, resumeAt = 0;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
            ++n, ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// The names of a list of /tables= or /exclude= (separated by ';', empty items left out).
std::vector<std::string> NamesOfList(const std::string& list) {
    std::vector<std::string> names;
    size_t from = 0;
    while (from <= list.size()) {
        const size_t end = std::min(list.find(';', from), list.size());
        if (end > from) names.push_back(list.substr(from, end - from));
        from = end + 1;
    }
    return names;
}

// The tables /tables= and /exclude= choose, in name order; the names of either that match no
// table of the folder are noted.
std::vector<std::string> ChosenTables(const std::vector<std::string>& tables, const TConversionSettings& settings,
                                      TWarnings& warnings) {
    const std::vector<std::string> wanted = NamesOfList(settings.TablesList);
    const std::vector<std::string> left = NamesOfList(settings.ExcludeList);
    auto matchesAny = [](const std::string& table, const std::vector<std::string>& names) {
        const std::string_view name = std::string_view(table).substr(0, table.size() - 4);  // without ".adt"
        return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return NameMatches(name, n); });
    };
    auto noteUnmatched = [&](const std::vector<std::string>& names, const char* option) {
        std::vector<std::string> unmatched;
        for (const std::string& n : names) {
            if (std::none_of(tables.begin(), tables.end(), [&](const std::string& t) { return matchesAny(t, {n}); })) {
                unmatched.push_back(n);
            }
        }
        if (!unmatched.empty()) warnings.Note(TWarningKind::UnknownTables, msg::UnknownTables(option, unmatched));
    };
    noteUnmatched(wanted, "/tables=");
    noteUnmatched(left, "/exclude=");
    std::vector<std::string> chosen;
    for (const std::string& t : tables) {
        if ((wanted.empty() || matchesAny(t, wanted)) && !matchesAny(t, left)) chosen.push_back(t);
    }
    return chosen;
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
    // The table's name without ".adt", and the format's extension.
    return tableFileName.substr(0, tableFileName.size() - 4).append(FormatRow(format).extension);
}

std::vector<std::string> ChosenTablesOfFolder(const std::string& source, const TConversionSettings& settings,
                                              TWarnings& warnings) {
    std::string reason;
    if (KindOfPath(source, reason) != PathKind::Folder) {
        throw Exception(reason.empty() ? msg::SourceIsNoFolder(source) : msg::CannotOpenFile(source, reason));
    }
    const std::vector<std::string> all = TablesOfFolder(source);
    if (all.empty()) throw Exception(msg::FolderHoldsNoTable(source));
    std::vector<std::string> tables = ChosenTables(all, settings, warnings);
    if (tables.empty()) throw Exception(msg::NoTableChosen(source));
    return tables;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool ConvertFolder(TRunGlue& glue, const std::string& source, const std::string& target,
                   const TConversionSettings& settings) {
    const bool stream = target == kStandardOutputTarget;
    if (stream && !IsScriptFormat(settings.Format)) throw Exception(msg::kStreamNeedsScripts);
    TWarnings folderWarnings(settings.Strict);
    std::vector<TRunTable> tables;
    for (const std::string& name : ChosenTablesOfFolder(source, settings, folderWarnings)) {
        const std::string path = JoinPath(source, name);
        tables.push_back({name, path, TargetFileFor(name, settings.Format), std::string(), false});
    }
    CheckTargetsApart(tables, stream, settings);
    if (const std::string dictionary = DictionaryOfFolder(source); !dictionary.empty()) {
        folderWarnings.Suggest(TWarningKind::DictionaryInFolder, msg::DictionaryInFolder(dictionary));
    }
    std::unique_ptr<TSchemaPlan> plan;
    if (IsScriptFormat(settings.Format) && settings.Keys == TKeysChoice::Declared) {
        std::vector<TPlannedTable> planned;
        for (const TRunTable& table : tables) {
            planned.push_back({table.path, ScriptTableName(SettingsOf(settings, table), table.path)});
        }
        plan = TSchemaPlan::FromIndexFiles(planned, settings, folderWarnings);
    }
    return ConvertTables(glue, tables, target, settings, folderWarnings, plan.get());
}

bool ConvertTables(TRunGlue& glue, const std::vector<TRunTable>& tables, const std::string& target,
                   const TConversionSettings& settings, TWarnings& folderWarnings, const TSchemaPlan* plan) {
    const bool stream = target == kStandardOutputTarget;
    if (stream && !IsScriptFormat(settings.Format)) throw Exception(msg::kStreamNeedsScripts);
    std::string reason;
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
    // The stream is one transaction, each table's part a savepoint in it.
    tableSettings.InStream = stream;
    std::unique_ptr<TFileStream> standardOutput;
    std::unique_ptr<TScriptStream> scripts;
    if (stream) {
        // Standard output may be no table of the folder nor its memo file (a shell's ">>" onto
        // one): refused before anything is written, as for a single table.
        for (const TRunTable& table : tables) {
            const std::string& path = table.path;
            const std::string memo = FindMemoFile(path);
            if (StandardOutputIsFile(path) || (!memo.empty() && StandardOutputIsFile(memo))) {
                throw Exception(msg::kTargetIsSource);
            }
        }
        standardOutput = OpenStandardOutput();
        scripts = std::make_unique<TScriptStream>(*standardOutput, tables.size(), settings.Format,
                                                  plan != nullptr ? TSchemaPlan::StreamPreamble(settings.Format)
                                                                  : std::string());
    }

    // /progress: the tables' announced records, read from their headers, make the run's total.
    std::vector<int64_t> announced(tables.size(), 0);
    if (settings.Output.Progress) {
        for (size_t i = 0; i < tables.size(); ++i) announced[i] = AnnouncedRecords(tables[i].path);
    }
    int64_t allRecords = 0;
    for (const int64_t n : announced) allRecords += n;
    TFolderProgress progress(settings.Output.Progress, static_cast<int64_t>(tables.size()), allRecords);

    std::vector<TTableResult> results(tables.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < tables.size(); i = next++) {
            progress.TableBegins(tables[i].label);
            struct Ended {
                TFolderProgress& progress;
                const std::string& name;
                int64_t records;
                ~Ended() { progress.TableEnds(name, records); }
            } ended{progress, tables[i].label, announced[i]};
            const std::string& path = tables[i].path;
            TConversionSettings oneSettings = SettingsOf(tableSettings, tables[i]);
            if (plan != nullptr) oneSettings.TableKeys = plan->KeysOf(i);
            if (StopSignal() != 0) {
                // Stopped by a signal: the tables not begun are not begun, and no file of theirs made.
                results[i].failed = true;
                results[i].message = msg::kInterrupted;
                if (stream) scripts->PartDone(i);
                continue;
            }
            if (!FileExists(path)) {
                // A table of a dictionary whose file is missing fails alone.
                results[i].failed = true;
                results[i].message = msg::TableFileMissing(path);
                if (stream) scripts->PartDone(i);
                continue;
            }
            if (stream) {
                results[i] = ConvertOne(path, std::string(kStandardOutputTarget), oneSettings, &scripts->Part(i));
                scripts->PartDone(i);
            } else {
                results[i] = ConvertOne(path, JoinPath(target, tables[i].targetFile), oneSettings, nullptr);
            }
        }
    };
    std::vector<std::thread> workers;
    for (int j = 1; j < jobs; ++j) workers.emplace_back(work);
    work();
    for (std::thread& w : workers) w.join();
    if (stream) {
        // A table the database does not receive whole is failed, whatever its conversion came
        // to; what the conversion said, if it failed, is the reason.
        // A run stopped by a signal does not commit what it did.
        std::string beforeCommit;
        if (plan != nullptr) {
            std::vector<bool> failed;
            for (const TTableResult& r : results) failed.push_back(r.failed);
            beforeCommit = plan->AfterAllTables(failed, settings.Format);
        }
        const std::vector<std::string> failures = scripts->Finish(StopSignal() == 0, beforeCommit);
        for (size_t i = 0; i < tables.size(); ++i) {
            if (results[i].failed || failures[i].empty()) continue;
            results[i].failed = true;
            results[i].message = failures[i];
        }
    }

    progress.Clear();
    // The report: one line per table, its warnings after it, and the total.
    TRunCounts total;
    int failed = 0;
    std::string report;
    for (const std::string& line : folderWarnings.Lines()) report += line + "\n";
    for (size_t i = 0; i < tables.size(); ++i) {
        const TTableResult& r = results[i];
        total.Written += r.counts.Written;
        total.Filtered += r.counts.Filtered;
        total.Deleted += r.counts.Deleted;
        report += tables[i].label + ": " + (r.failed ? "failed: " + r.message : CountsText(r.counts)) + "\n";
        for (const std::string& line : r.warnings) report += tables[i].label + ": " + line + "\n";
        if (r.failed) ++failed;
    }
    report += std::to_string(tables.size()) + (tables.size() == 1 ? " table, " : " tables, ") +
              std::to_string(failed) + " failed: " + CountsText(total) + "\n";
    WriteStandardError(report);
    glue.Counts = total;
    return failed == 0;
}

}  // namespace qz
