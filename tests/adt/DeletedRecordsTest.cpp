// The deleted-record set and the delivery of deleted records.
#include <gtest/gtest.h>

#include "AdtTestSupport.h"

namespace qz::tablebuilder {
namespace {

// Ten records with the values 0..9; `deleted` are linked into the deleted chain.
TableImage TenRecords(const std::vector<int>& deleted, TableOptions options = {}) {
    // Each record has two fields: N holds the record's index and NAME (length 6) holds "r" plus
    // the index, so a test can tell records apart by either column.
    TableWriter writer({{"N", aftInteger}, {"NAME", aftString, 6}}, std::move(options));
    for (int i = 0; i < 10; ++i) {
        // A record is written as deleted when its index appears in `deleted`; listing an index
        // twice changes nothing.
        const bool del = std::find(deleted.begin(), deleted.end(), i) != deleted.end();
        // The writer links each deleted record into the chain. Going by the chain traced in
        // DeliveredWhenAskedForWithTheirStatusAndLink, the header ends up naming the last deleted
        // record added.
        writer.Add({Cell::Int(i), Cell::Text("r" + std::to_string(i))}, del);
    }
    return writer.TakeImage();
}

// Loads the image with a fresh reader and returns the indices it found deleted, in ascending order
// as the expectations below list them.
std::vector<int64_t> DeletedOf(const TableImage& image) {
    auto stream = StreamOf(image.adt);
    TADT reader;
    reader.LoadFromStream(*stream);
    return reader.DeletedRecords();
}

// A chain link stores a record index plus one and 0 ends the chain, so record 0 can still be a
// member. An empty list gives an empty set.
TEST(DeletedRecords, ChainMembersAreDeleted) {
    EXPECT_EQ(DeletedOf(TenRecords({1, 4, 9})), (std::vector<int64_t>{1, 4, 9}));
    EXPECT_EQ(DeletedOf(TenRecords({0})), (std::vector<int64_t>{0}));
    EXPECT_EQ(DeletedOf(TenRecords({})), (std::vector<int64_t>{}));
}

// No record is written deleted, so the header's first-deleted value 3 alone marks record 3 - 1 =
// 2; no record link adds more.
TEST(DeletedRecords, FirstDeletedAloneMarksItsRecord) {
    TableOptions options;
    options.firstDeleted = 3;
    EXPECT_EQ(DeletedOf(TenRecords({}, options)), (std::vector<int64_t>{2}));
}

TEST(DeletedRecords, NoScanWhenFirstDeletedIsZero) {
    TableOptions options;
    options.firstDeleted = 0;
    // Setting firstDeleted to 0 makes the chain look empty from the header, even though records 2
    // and 5 still carry links.
    const TableImage image = TenRecords({2, 5}, options);  // links in the records, none in the header
    // CountingStream counts the reads, so the test can show the record area is never read when the
    // header names no chain.
    auto stream = std::make_unique<CountingStream>(image.adt);
    TADT reader;
    reader.LoadFromStream(*stream);
    EXPECT_TRUE(reader.DeletedRecords().empty());
    EXPECT_EQ(stream->reads, 2);  // the header and the descriptors, no record
    // IsDeleted agrees with the empty set, so record 2 is treated as live despite its link.
    EXPECT_FALSE(reader.IsDeleted(2));
}

TEST(DeletedRecords, EveryNonZeroLinkCountsEvenInALiveRecord) {
    RecordSpec live{{Cell::Int(0)}};
    // Record 0 is live, yet its link bytes hold 8. The scan marks whatever a non-zero link names
    // (8 - 1 = 7) without checking that the linking record is itself deleted.
    live.patches = {{1, Le32(8)}};  // a stray link naming record 7
    TableWriter writer({{"N", aftInteger}});
    writer.Add(live);
    // Only record 4 is written deleted, so the expected {4, 7} holds one written member and one
    // from the stray link.
    for (int i = 1; i < 10; ++i) writer.Add({Cell::Int(i)}, i == 4);
    const TableImage image = writer.TakeImage();
    EXPECT_EQ(DeletedOf(image), (std::vector<int64_t>{4, 7}));
}

TEST(DeletedRecords, LinksBeyondTheRecordsAreIgnored) {
    TableOptions options;
    // 5000 names no record of this three-record file, so the header marks nothing.
    options.firstDeleted = 5000;
    RecordSpec stray{{Cell::Int(0)}};
    // 0xFFFFFFFF would name record 0xFFFFFFFE, far past the end, so this link marks nothing
    // either.
    stray.patches = {{1, Le32(0xFFFFFFFF)}};
    TableWriter writer({{"N", aftInteger}}, options);
    writer.Add(stray);
    writer.Add({Cell::Int(1)}, true);
    writer.Add({Cell::Int(2)}, true);  // links to record 1; the header names no record of the file
    const TableImage image = writer.TakeImage();
    // Record 2 is not marked because no in-range link names it. Only record 1, named by record 2's
    // link, remains.
    EXPECT_EQ(DeletedOf(image), (std::vector<int64_t>{1}));
}

TEST(DeletedRecords, ScanStopsAtTheFirstRecordNotWhollyInTheFile) {
    RecordSpec last{{Cell::Int(5)}};
    last.patches = {{1, Le32(2)}};  // would mark record 1
    TableWriter writer({{"N", aftInteger}, {"PAD", aftString, 10}});
    // Records 0..4 are written with record 3 deleted, so the header names record 3.
    for (int i = 0; i < 5; ++i) writer.Add({Cell::Int(i)}, i == 3);
    writer.Add(last);
    TableImage image = writer.TakeImage();
    // The length is kept so the last check can show that removing the final byte leaves the four
    // link bytes after offset 1 intact.
    const uint32_t length = writer.RecordLength();
    // Record 5 keeps its link bytes but not its last byte.
    image.adt.resize(image.adt.size() - 1);
    auto stream = StreamOf(image.adt);
    TADT reader;
    reader.LoadFromStream(*stream);
    // Record 3 is marked through the header. Record 5's link to record 1 is never read, because
    // the scan stops at the incomplete record, which also leaves RecordsInFile at 5.
    EXPECT_EQ(reader.DeletedRecords(), (std::vector<int64_t>{3}));
    EXPECT_EQ(reader.RecordsInFile(), 5);
    EXPECT_GT(length, 5u);
}

TEST(DeletedRecords, DeletedRecordsAreNotDeliveredByDefault) {
    const TableImage image = TenRecords({1, 4});
    auto stream = StreamOf(image.adt);
    TADT reader;
    EventLog log;
    log.Attach(reader);
    reader.LoadFromStream(*stream);
    EXPECT_TRUE(reader.ReadRecord(0, 0));
    // Record 1 is in the chain and rsDeleted is not among the default statuses, so ReadRecord
    // returns false and emits no cells.
    EXPECT_FALSE(reader.ReadRecord(1, 1));
    EXPECT_EQ(log.cells.size(), 2u);  // record 0 only
    EXPECT_EQ(log.statuses, (std::vector<std::pair<int64_t, TQziRowStatus>>{{0, rsNormal}}));
    EXPECT_EQ(log.progress, (std::vector<int64_t>{0, 1}));  // progress is reported for both
    // LoadRecord reports Skipped for a deleted record but still sets the current status to
    // rsDeleted.
    EXPECT_EQ(reader.LoadRecord(4), TAdtRecordState::Skipped);
    EXPECT_EQ(reader.CurrentStatus(), rsDeleted);
}

TEST(DeletedRecords, DeliveredWhenAskedForWithTheirStatusAndLink) {
    const TableImage image = TenRecords({1, 4});  // chain: header -> 5 (record 4) -> 2 (record 1) -> 0
    auto stream = StreamOf(image.adt);
    TADT reader;
    // Asking for both statuses lets deleted records through as well as live ones.
    reader.LoadRowStatuses = {rsNormal, rsDeleted};
    EventLog log;
    log.Attach(reader);
    reader.LoadFromStream(*stream);
    // Before any record is read, the link is the header's value 5, naming record 4.
    EXPECT_EQ(reader.LastDeletedLink(), 5);
    EXPECT_TRUE(reader.ReadRecord(4, 0));
    // Reading record 4 replaces the link with the one stored in that record, 2, naming record 1.
    EXPECT_EQ(reader.LastDeletedLink(), 2);
    ASSERT_EQ(log.cells.size(), 2u);
    EXPECT_EQ(log.cells[0].value, Variant::Integer(4));
    // The deleted record is reported at the row the caller asked for, 0, with status rsDeleted.
    EXPECT_EQ(log.statuses, (std::vector<std::pair<int64_t, TQziRowStatus>>{{0, rsDeleted}}));
    EXPECT_TRUE(reader.ReadRecord(1, 1));
    EXPECT_EQ(reader.LastDeletedLink(), 0);
    EXPECT_TRUE(reader.ReadRecord(2, 2));
    EXPECT_EQ(reader.LastDeletedLink(), 0);
    // Live record 2 is delivered with rsNormal at row 2, and the link still reads 0.
    EXPECT_EQ(log.statuses.back(), (std::pair<int64_t, TQziRowStatus>{2, rsNormal}));
}

TEST(DeletedRecords, OnlyDeletedRecordsWhenOnlyThoseAreAsked) {
    const TableImage image = TenRecords({1, 4});
    auto stream = StreamOf(image.adt);
    TADT reader;
    reader.LoadRowStatuses = {rsDeleted};
    reader.LoadFromStream(*stream);
    std::vector<int64_t> delivered;
    // Each record is loaded by index. With only rsDeleted asked for, live records come back in
    // some state other than Delivered.
    for (int64_t n = 0; n < reader.RecordCount(); ++n) {
        if (reader.LoadRecord(n) == TAdtRecordState::Delivered) delivered.push_back(n);
    }
    EXPECT_EQ(delivered, (std::vector<int64_t>{1, 4}));
}

TEST(DeletedRecords, FullLoadGivesDeliveredRecordsConsecutiveRows) {
    const TableImage image = TenRecords({0, 3, 4, 8});
    auto stream = StreamOf(image.adt);
    TADT reader;
    // With LoadOnDemand false, LoadFromStream reads every record itself and reports the cells
    // through the attached log.
    reader.LoadOnDemand = false;
    EventLog log;
    log.Attach(reader);
    reader.LoadFromStream(*stream);
    std::vector<std::pair<int64_t, Variant>> rows;
    for (const CapturedCell& c : log.cells) {
        // Column 0 is N, so each entry pairs the row a record was given with that record's index.
        if (c.column == 0) rows.emplace_back(c.row, c.value);
    }
    ASSERT_EQ(rows.size(), 6u);
    // Records 0, 3, 4 and 8 are skipped, so the six live records take rows 0..5 with no gaps.
    const int expected[] = {1, 2, 5, 6, 7, 9};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(rows[i].first, i);
        EXPECT_EQ(rows[i].second, Variant::Integer(expected[i]));
    }
    EXPECT_TRUE(reader.DeletedRecords().empty());  // released at the end of the load
}

TEST(DeletedRecords, FullLoadFromFileStoresStatusesInTheSheet) {
    TempDir dir;
    const std::string path = dir.File("t.adt");
    TenRecords({2}).Save(path);
    TADT reader;
    reader.LoadOnDemand = false;
    reader.LoadRowStatuses = {rsNormal, rsDeleted};
    reader.LoadFromFile(path);
    // A full load from a file fills the first sheet, so statuses and values are checked there
    // rather than through events.
    TSpreadSheetCells& cells = reader.Sheets.SheetAt(0).Cells;
    // All ten records are stored, because rsDeleted is among the statuses asked for.
    ASSERT_EQ(cells.Count(), 10);
    EXPECT_EQ(cells.Row(2)->Status, rsDeleted);
    EXPECT_EQ(cells.Row(3)->Status, rsNormal);
    EXPECT_EQ(cells.GetCell(1, 2), Variant::String("r2"));
}

TEST(DeletedRecords, ManyRecordsAreScannedInLargeBlocks) {
    constexpr int kRecords = 200000;
    TableWriter writer({{"N", aftInteger}, {"NAME", aftString, 20}});
    // Every third record from 1 is deleted: 1, 4, ..., 199999, which is (199999 - 1) / 3 + 1 =
    // 66667 records.
    for (int i = 0; i < kRecords; ++i) writer.Add({Cell::Int(i), Cell::Text("name")}, i % 3 == 1);
    const TableImage image = writer.TakeImage();
    auto stream = std::make_unique<CountingStream>(image.adt);
    TADT reader;
    reader.LoadFromStream(*stream);
    // Fewer than 20 reads for 200000 records shows the link scan reads many records per stream
    // read, not one at a time.
    EXPECT_LT(stream->reads, 20);
    int deleted = 0;
    for (int i = 0; i < kRecords; ++i) {
        ASSERT_EQ(reader.IsDeleted(i), i % 3 == 1) << i;
        deleted += i % 3 == 1;
    }
    EXPECT_EQ(deleted, 66667);
    EXPECT_EQ(reader.DeletedRecords().size(), 66667u);

    // Reading every record in order goes through the read-ahead window too.
    stream->reads = 0;
    int delivered = 0;
    for (int64_t n = 0; n < reader.RecordCount(); ++n) {
        // Every record lies wholly in the file, so LoadRecord never meets a truncated record here.
        ASSERT_TRUE(reader.RecordInFile(n));
        if (reader.LoadRecord(n) == TAdtRecordState::Delivered) ++delivered;
    }
    EXPECT_EQ(delivered, kRecords - 66667);
    // The sequential loads are also served in blocks: fewer than 40 reads for all 200000 records.
    EXPECT_LT(stream->reads, 40);
}

TEST(DeletedRecords, ScanRespectsTheLastRowOfTheRange) {
    TableOptions options;
    const TableImage image = TenRecords({2, 7}, options);
    auto stream = StreamOf(image.adt);
    TADT reader;
    // LastRow = 4 limits how far the link scan goes.
    reader.Range.LastRow = 4;
    reader.LoadFromStream(*stream);
    // The head of the chain (record 7) counts; the scan reads links up to record 5 only, so the
    // link in record 7 (to record 2) is not seen.
    EXPECT_EQ(reader.DeletedRecords(), (std::vector<int64_t>{7}));
}

}  // namespace
}  // namespace qz::tablebuilder
