// The threaded record loop's plan: how many threads convert a table's records, and how much
// text its batches may hold together, whatever /threads= asks for.
#include <gtest/gtest.h>

#include "app/ParallelRecords.h"

namespace qz {
namespace {

TEST(ParallelRecords, ThreadsAtMostFourPerCore) {
    struct Case {
        const char* name;
        int requested, cores, expected;
    };
    const Case cases[] = {
        {"one", 1, 2, 1},
        {"one per core", 2, 2, 2},
        {"four per core", 8, 2, 8},
        {"just past four per core", 9, 2, 8},
        {"the most the option takes", 1024, 2, 8},
        {"many cores", 1024, 64, 256},
        {"one core", 7, 1, 4},
        {"more cores than asked for", 3, 16, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RecordThreads(c.requested, c.cores), c.expected);
    }
}

TEST(ParallelRecords, BatchesHoldAtMost64MiBWhateverTheThreads) {
    for (const int threads : {1, 2, 7, 64, 256, 1024}) {
        for (const uint32_t recordLength : {1u, 160u, 65535u}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, records of " + std::to_string(recordLength));
            const TBatchPlan plan = PlanBatches(threads, recordLength);
            EXPECT_EQ(plan.slots, static_cast<size_t>(threads) + 2);
            EXPECT_GT(plan.bytes, 0u);
            EXPECT_LE(plan.bytes, size_t{1} << 20);
            // A batch ends once its text passes twice its share.
            EXPECT_LE(plan.slots * 2 * plan.bytes, size_t{64} << 20);
            EXPECT_GE(plan.firstRecords, 16);
        }
    }
    // Few threads keep batches of 1 MiB.
    EXPECT_EQ(PlanBatches(2, 160).bytes, size_t{1} << 20);
}

}  // namespace
}  // namespace qz
