/*
 * Writes a database's scripts as one transaction on one target. The constructor writes the
 * beginning at once, table parts go through an ordered output, and Finish writes COMMIT only when
 * asked and nothing stopped, returning each table's failure text.
 */
#include "app/ScriptStream.h"

#include "output/SqlScript.h"
#include "platform/Errors.h"

namespace qz {

namespace msg {
const char* const kStreamNotCommitted = "The stream ended before its COMMIT: nothing of the run is committed.";
}  // namespace msg

TScriptStream::TScriptStream(TStream& target, size_t tables, TOutputFormat format, const std::string& preamble,
                             int64_t memoryBudget, TOrderedOutput::TKeepFileMaker keepFile)
    : target_(target), ordered_(target, tables, memoryBudget, std::move(keepFile)) {
    std::string beginning = StreamBeginning(format);
    // The preamble goes after the client's settings (their first lines), before BEGIN.
    beginning.insert(beginning.size() - std::string_view("BEGIN;\n").size(), preamble);
    target_.Write(beginning.data(), static_cast<int64_t>(beginning.size()));
}

std::vector<std::string> TScriptStream::Finish(bool commit, const std::string& beforeCommit) {
    bool committed = commit && ordered_.Stopped().empty();
    if (committed) {
        try {
            const std::string ending = beforeCommit + StreamEnding();
            target_.Write(ending.data(), static_cast<int64_t>(ending.size()));
        } catch (...) {
            // A failed ending write means nothing was committed.
            committed = false;
        }
    }
    std::vector<std::string> failures;
    for (size_t i = 0; i < ordered_.Slots(); ++i) {
        std::string failure = ordered_.Failure(i);
        // A table with no failure of its own still reports that the stream was not committed.
        if (failure.empty() && !committed) failure = msg::kStreamNotCommitted;
        failures.push_back(std::move(failure));
    }
    return failures;
}

}  // namespace qz
