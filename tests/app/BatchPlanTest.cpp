// The batches of the threaded record loop: how many there are and how much text each may hold
// (all together a bounded amount whatever the number of threads), and how many records a batch
// takes, from the record length at first and from the lines written later; never none, however
// long the records.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "app/ParallelRecords.h"

namespace qz {
namespace {

// The fewest and the most records of a batch.
constexpr int64_t kSmallestBatch = 16;
constexpr int64_t kLargestBatch = 65536;
constexpr size_t kMiB = size_t{1} << 20;

// One slot per worker, one for the batch being written and one spare; the 32 MiB of text
// divided among them, at most 1 MiB each.
TEST(BatchPlan, SlotsAndTheirShareOfTheText) {
    struct Case {
        int threads;
        size_t slots;
        size_t bytes;
    };
    const Case cases[] = {
        {1, 3, kMiB},
        {2, 4, kMiB},
        {30, 32, kMiB},        // 32 MiB over 32 slots: 1 MiB each exactly
        {31, 33, 1016800},     // 33554432 / 33, rounded down
        {64, 66, 508400},
        {1024, 1026, 32704},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.threads) + " threads");
        const TBatchPlan plan = PlanBatches(c.threads, 160);
        EXPECT_EQ(plan.slots, c.slots);
        EXPECT_EQ(plan.bytes, c.bytes);
    }
}

// A batch ends once its text passes twice its share: all batches together hold at most twice
// kBatchesBytes (64 MiB), and the first batches are planned to fill three quarters of their share
// with lines four times as long as the records, for any thread count and record length.
TEST(BatchPlan, BoundedWhateverTheThreadsAndRecordLength) {
    for (const int threads : {1, 2, 7, 64, 256, 1024}) {
        for (const uint32_t recordLength : {0u, 1u, 160u, 65535u, 1u << 24, std::numeric_limits<uint32_t>::max()}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, records of " + std::to_string(recordLength));
            const TBatchPlan plan = PlanBatches(threads, recordLength);
            EXPECT_EQ(plan.slots, static_cast<size_t>(threads) + 2);
            EXPECT_GT(plan.bytes, 0u);
            EXPECT_LE(plan.bytes, kMiB);
            EXPECT_LE(plan.slots * 2 * plan.bytes, size_t{64} << 20);
            EXPECT_GE(plan.firstRecords, kSmallestBatch);
            EXPECT_LE(plan.firstRecords, kLargestBatch);
            // Above the smallest batch, the records' lines as planned fit three quarters of the share.
            if (plan.firstRecords > kSmallestBatch) {
                EXPECT_LE(static_cast<double>(plan.firstRecords) * 4.0 * recordLength, 0.75 * plan.bytes);
            }
        }
    }
    struct Case {
        const char* name;
        int threads;
        uint32_t recordLength;
        int64_t firstRecords;
    };
    const Case cases[] = {
        {"two threads", 2, 160, 1228},        // 786432 / 640
        {"1024 threads", 1024, 160, 38},      // 24528 / 640
        {"long records", 1024, 1000, kSmallestBatch},
        {"the longest records", 1, std::numeric_limits<uint32_t>::max(), kSmallestBatch},
        {"records of one byte", 1, 1, kLargestBatch},  // 196608 would fit
        {"records of no byte count as one", 1, 0, kLargestBatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlanBatches(c.threads, c.recordLength).firstRecords, c.firstRecords);
    }
}

// The records of the next batch from the lines the latest one wrote: three quarters of the share
// over the bytes per record, between the smallest and the largest batch.
TEST(BatchPlan, RecordsPerBatchFromTheLinesWritten) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        size_t share;
        double bytesPerRecord;
        int64_t records;
    };
    const Case cases[] = {
        {"lines of 100 bytes", kMiB, 100, 7864},  // 786432 / 100, rounded down
        {"lines of 13 bytes", kMiB, 13, 60494},
        {"exactly the largest batch", kMiB, 12, kLargestBatch},
        {"short lines", kMiB, 1, kLargestBatch},
        {"less than a byte counts as one", kMiB, 0.25, kLargestBatch},
        {"no bytes", kMiB, 0, kLargestBatch},
        {"exactly the smallest batch", 1000, 46.875, kSmallestBatch},
        {"just below the smallest batch", 1000, 50, kSmallestBatch},
        {"lines longer than the share", 32704, 4e9, kSmallestBatch},
        {"a line of no end", kMiB, inf, kSmallestBatch},
        {"the largest double", kMiB, std::numeric_limits<double>::max(), kSmallestBatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RecordsPerBatch(c.share, c.bytesPerRecord), c.records);
    }
}

}  // namespace
}  // namespace qz
