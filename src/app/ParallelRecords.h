// The threaded record loop (/threads=N): workers read, filter and format batches of consecutive
// records, each with a reader, filter and line writer of its own; the calling thread writes the
// batches' lines in record order, frames SQLite's rows, and itself converts the few records
// that a worker leaves to it (a memo written in pieces through the output, a batch grown past
// its size). What the run writes, warns, counts and raises is what the one-thread loop does:
// an error at record R leaves the lines of the records before R and nothing after.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/Progress.h"
#include "app/RecordSteps.h"

namespace qz {

class TADT;
class TOutputBuffer;

// What the threaded loop needs of the conversion. The main processor works on the glue's
// reader and the main writer, whose output is the target.
struct TParallelTable {
    const std::string& source;
    const std::string& memoName;
    const TConversionSettings& settings;
    const std::vector<TColumnSpec>& columns;
    int64_t records;  // as the header announces
    uint32_t recordLength;
    const TADT& loaded;  // the conversion's reader, loaded (read only, while workers load)
};

// Tables of fewer records are converted on one thread: starting workers would cost more.
inline constexpr int64_t kThreadedRecords = 4096;

// At most this many threads per usable core convert a table's records: more would only add
// batches that wait, each with a reader of its own.
inline constexpr int kThreadsPerCore = 4;
// The threads a table's records are converted on when `requested` are asked for (/threads=, or
// one per core) and the process may use `cores` cores: at most kThreadsPerCore per core.
int RecordThreads(int requested, int cores);

// The batches: every slot of the ring between the workers and the writer holds one, and each
// slot's share of the text is kBatchesBytes divided among the slots (at most 1 MiB). A batch
// takes as many records as are expected to fill three quarters of its share: at first as many as
// lines four times as long as the records would, then as many as the lines of the latest batch
// filled say. A worker ends a batch early once its text passes twice the share, leaving the rest
// of its records to the writer, so that all batches together hold at most about twice
// kBatchesBytes (64 MiB) however many threads there are. Where batches begin and end changes
// nothing in the output.
inline constexpr size_t kBatchesBytes = size_t{32} << 20;
struct TBatchPlan {
    size_t slots;
    size_t bytes;          // a batch's share of the text
    int64_t firstRecords;  // records in the first batches
};
TBatchPlan PlanBatches(int threads, uint32_t recordLength);
// The records of a batch that lines of bytesPerRecord bytes each make three quarters of share.
int64_t RecordsPerBatch(size_t share, double bytesPerRecord);

// Runs the records of the table on `threads` workers. total and memo receive the counts as
// the batches are written (on an error, those up to the record that ended the run); a cut
// table is noted in the main glue's warnings.
void RunRecordsInParallel(const TParallelTable& table, int threads, TRecordProcessor& mainProcessor, TRunGlue& mainGlue,
                          TLineWriter& mainWriter, TOutputBuffer& output, TProgress& progress, TRunTally& total,
                          TMemoTally& memo);

}  // namespace qz
