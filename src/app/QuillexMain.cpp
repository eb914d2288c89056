#include "app/Quillex.h"

#include <vector>

#include "app/CmdLineHelper.h"
#include "app/Converter.h"
#include "app/DictionaryRun.h"
#include "app/FolderRun.h"
#include "app/SchemaPlan.h"
#include "app/Options.h"
#include "app/Progress.h"
#include "app/StandardTarget.h"
#include "app/TableInfo.h"
#include "app/TargetCheck.h"
#include "app/Warnings.h"
#include "platform/Signals.h"
#include "platform/StandardIo.h"

namespace qz {

namespace {

// On the way out of a run, normal or by an error: the warnings, then with /summary the counts
// (an error's message follows them).
struct EndOfRunReport {
    const TRunGlue& glue;
    const bool& summary;
    double start;
    ~EndOfRunReport() {
        // Also on the way out of an error, memory exhaustion included: nothing may escape here.
        try {
            glue.Warnings.Report();
            if (!glue.Hint.empty()) WriteStandardError(glue.Hint + "\n");
            if (summary) {
                const TRunCounts& c = glue.Counts;
                WriteStandardError(TProgress::FinalText(c.Written, c.Filtered, c.Deleted, SteadySeconds() - start) +
                                   "\n");
            }
        } catch (...) {
        }
    }
};

}  // namespace

int QuillexMain() {
    const double start = SteadySeconds();
    const int count = ParameterCount();
    if (count < 2) {
        PrintUsage();
        return 0;
    }
    // A stop signal ends the run between records, the target on its last whole line. A broken
    // pipe does so too when the run writes files of its own; into standard output or a pipe it
    // ends the run as it ends any program by default.
    CatchStopSignals(ParameterAt(2) != kStandardOutputTarget);
    // With the target "-" the text goes to standard output: every message, an option's error
    // included, goes to standard error. So it does when standard output is the table itself.
    if (ParameterAt(2) == kStandardOutputTarget) PrepareStandardOutputTarget();
    KeepMessagesOffTheSource(ParameterAt(1));
    TConversionSettings settings;
    TRunGlue glue;
    const EndOfRunReport report{glue, settings.Summary, start};
    std::vector<std::string> ignored;
    for (int i = 1; i <= count; ++i) {
        std::string argument = ParameterAt(i);
        if (!ApplyOption(argument, settings) && i > 2) ignored.push_back(std::move(argument));
    }
    glue.Warnings = TWarnings(settings.Strict);
    if (!ignored.empty()) glue.Warnings.Note(TWarningKind::IgnoredArguments, msg::IgnoredArguments(ignored));
    CompleteSettings(settings);

    const bool dictionary = IsDictionarySource(ParameterAt(1));
    if (dictionary && !settings.AllTables) {
        if (settings.Info) {
            DescribeDictionary(ParameterAt(1), ParameterAt(2), settings);
            return 0;
        }
        return ConvertDictionary(glue, ParameterAt(1), ParameterAt(2), settings) ? 0 : 1;
    }
    if (settings.Info && settings.AllTables) {
        const bool described = DescribeFolder(ParameterAt(1), ParameterAt(2), settings, glue.Warnings);
        settings.Summary = false;  // it chose the one-line form; a description has no counts to give
        return described ? 0 : 1;
    }
    if (settings.Info) {
        DescribeTable(ParameterAt(1), ParameterAt(2), settings.Keys == TKeysChoice::Declared);
        return 0;
    }
    if (settings.AllTables) return ConvertFolder(glue, ParameterAt(1), ParameterAt(2), settings) ? 0 : 1;
    glue.FilterText = settings.FilterText;
    // /keys: the script declares the keys of the table's index file.
    std::unique_ptr<TSchemaPlan> plan;
    if (IsScriptFormat(settings.Format) && settings.Keys == TKeysChoice::Declared && FileExists(ParameterAt(1))) {
        plan = TSchemaPlan::FromIndexFiles({{ParameterAt(1), ScriptTableName(settings, ParameterAt(1))}}, settings,
                                           glue.Warnings);
        settings.TableKeys = plan->KeysOf(0);
    }
    ConvertTable(glue, ParameterAt(1), ParameterAt(2), settings);
    return 0;
}

}  // namespace qz
