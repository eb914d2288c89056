// A whole database's scripts as one stream on one target (/alltables to "-"): one transaction,
// each table's part a savepoint in it, the parts in table order whatever order their
// conversions end in (app/OrderedOutput.h). The transaction commits only when every part that
// went into the stream reached it whole; a stream that was cut commits nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/OrderedOutput.h"
#include "app/Options.h"
#include "platform/Streams.h"

namespace qz {

namespace msg {
// A table reported whole in a stream that did not reach its COMMIT (cut, or stopped by a
// signal).
extern const char* const kStreamNotCommitted;
}  // namespace msg

class TScriptStream {
public:
    // Writes the transaction's beginning to the target at once (its failure raises).
    // preamble: written before the transaction's BEGIN.
    TScriptStream(TStream& target, size_t tables, TOutputFormat format, const std::string& preamble = {},
                  int64_t memoryBudget = TOrderedOutput::kMemoryBudget, TOrderedOutput::TKeepFileMaker keepFile = {});

    // The stream table i's conversion writes its part to, and the end of that conversion.
    TStream& Part(size_t i) { return ordered_.Slot(i); }
    void PartDone(size_t i) noexcept { ordered_.Finish(i); }

    // Once every part is done: writes the ending (COMMIT) when commit is true and nothing was
    // cut, and gives for each table why it is not in the database whole ("" when it is): its
    // part not carried whole, or the stream not committed.
    // beforeCommit: written just before COMMIT (statements that span the tables).
    std::vector<std::string> Finish(bool commit = true, const std::string& beforeCommit = {});

private:
    TStream& target_;
    TOrderedOutput ordered_;
};

}  // namespace qz
