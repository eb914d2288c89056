// The threaded record loop's plan: how many threads convert a table's records, whatever
// /threads= asks for. The batches they fill: BatchPlanTest.cpp.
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

}  // namespace
}  // namespace qz
