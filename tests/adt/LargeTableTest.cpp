// Tables larger than 4 GiB: positions past 32 bits. The file is sparse, so the test is fast.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "AdtTestSupport.h"

namespace qz::tablebuilder {
namespace {

TEST(LargeTable, LastRecordPast4GiBReadsCorrectly) {
    TempDir dir;
    const std::string path = dir.File("big.adt");
    // Record 0 comes first, then kHole zero-filled records, then the last one. With a 1000-byte
    // TEXT field each record is longer than 1000 bytes, so the hole alone passes 4.3e9 bytes,
    // which is more than 4 GiB.
    constexpr int64_t kHole = 4300000;
    {
        TableWriter writer(path, {{"ID", aftInteger}, {"TEXT", aftString, 1000}, {"AMOUNT", aftMoney}});
        writer.Add({Cell::Int(1), Cell::Text("first"), Cell::Money(10000)});
        writer.SkipRecords(kHole);
        writer.Add({Cell::Int(2), Cell::Text("last"), Cell::Money(-25000)});
        writer.Finish();
    }
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The shift is done in int64_t because 4 << 30 as int would overflow. This size check proves
    // that positions past 32 bits are really exercised.
    ASSERT_GT(st.st_size, int64_t{4} << 30);

    auto stream = TFileStream::OpenRead(path);
    TADT reader;
    reader.FileName = path;
    EventLog log;
    log.Attach(reader);
    reader.LoadFromStream(*stream);
    // Records 1 to kHole form the hole, so the last record is number kHole + 1 and the table holds
    // kHole + 2 records.
    const int64_t last = kHole + 1;
    EXPECT_EQ(reader.RecordCount(), last + 1);
    EXPECT_EQ(reader.RecordsInFile(), last + 1);
    ASSERT_TRUE(reader.RecordInFile(last));
    EXPECT_FALSE(reader.RecordInFile(last + 1));

    ASSERT_TRUE(reader.ReadRecord(last, 0));
    ASSERT_EQ(log.cells.size(), 3u);
    EXPECT_EQ(log.cells[0].value, Variant::Integer(2));
    EXPECT_EQ(log.cells[1].value, Variant::String("last"));
    EXPECT_EQ(log.cells[2].value, Variant::Currency(-25000));

    log.Clear();
    // A record halfway through the hole: its zero bytes decode as integer 0, empty text and
    // currency 0, not as null.
    ASSERT_TRUE(reader.ReadRecord(kHole / 2, 1));  // a record of the hole: all zero bytes
    ASSERT_EQ(log.cells.size(), 3u);
    EXPECT_EQ(log.cells[0].value, Variant::Integer(0));
    EXPECT_EQ(log.cells[1].value, Variant::String(""));
    EXPECT_EQ(log.cells[2].value, Variant::Currency(0));

    log.Clear();
    ASSERT_TRUE(reader.ReadRecord(0, 2));
    EXPECT_EQ(log.cells[1].value, Variant::String("first"));
    EXPECT_TRUE(reader.SeekRecord(last));
    // The expected position grows by last * RecordLength, about 4.3e9 here, so the seek has to
    // compute it in 64 bits.
    EXPECT_EQ(stream->Position(), 400 + 3 * 200 + last * reader.RecordLength() + 1);
}

}  // namespace
}  // namespace qz::tablebuilder
