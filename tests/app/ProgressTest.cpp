/*
 * Checks the wording of progress messages: the final counts with seconds to one decimal, record
 * progress with its rate and time left, and folder progress by tables and records.
 */
#include <gtest/gtest.h>

#include "app/Progress.h"

namespace qz {
namespace {

TEST(Progress, Texts) {
    EXPECT_EQ(TProgress::FinalText(10, 2, 3, 1.25), "10 written, 2 skipped by the filter, 3 deleted, 1.2 s");
    EXPECT_EQ(TProgress::FinalText(0, 0, 0, 0.06), "0 written, 0 skipped by the filter, 0 deleted, 0.1 s");
    // 500000 records in 2.0 s give 250000 records/s; the remaining 1500000 take 6 s, shown as
    // 0:00:06.
    EXPECT_EQ(TProgress::ProgressText(500000, 2000000, 2.0),
              "500000 of 2000000 records, 250000 records/s, 0:00:06 left");
    // With no time elapsed the rate is 0 and no time left is given.
    EXPECT_EQ(TProgress::ProgressText(0, 10, 0.0), "0 of 10 records, 0 records/s");
    // 7207200 - 7200 = 7200000 records left at 7200 records/s take 1000 s, shown as 0:16:40.
    EXPECT_EQ(TProgress::ProgressText(7200, 7200 * 1001, 1.0), "7200 of 7207200 records, 7200 records/s, 0:16:40 left");
    EXPECT_EQ(TFolderProgress::Text(2, 36, 1500, 279447, "leases.adt"),
              "2 of 36 tables, 1500 of 279447 records, converting leases.adt");
    // An empty table name drops the "converting" part.
    EXPECT_EQ(TFolderProgress::Text(36, 36, 279447, 279447, ""), "36 of 36 tables, 279447 of 279447 records");
}

}  // namespace
}  // namespace qz
