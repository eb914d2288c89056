// Tables whose header or descriptors say more than the file holds: they load or fail with the
// reader's own error, never crash, and never make the reader allocate more than the file
// justifies. This executable counts the largest single allocation made while a table is read.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "AdtTestSupport.h"

namespace {
// Set only around the reads being measured, so test-framework allocations before and after are not
// counted.
std::atomic<bool> gTracking{false};
// The largest single request seen while tracking was on.
std::atomic<size_t> gLargest{0};
}  // namespace

// Replaces the global operator new for the whole executable. The compare-and-swap loop raises
// gLargest to the new size even when threads race: a failed exchange reloads seen, and the loop
// ends once size is no larger than it.
void* operator new(size_t size) {
    if (gTracking.load(std::memory_order_relaxed)) {
        size_t seen = gLargest.load(std::memory_order_relaxed);
        while (size > seen && !gLargest.compare_exchange_weak(seen, size)) {
        }
    }
    // A request of 0 bytes still asks malloc for 1, so a non-null pointer is returned.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Arrays go through the same counting.
void* operator new[](size_t size) { return operator new(size); }
// Memory comes from malloc in operator new, so every delete form hands it back with free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace qz::tablebuilder {
namespace {

// What reading a damaged table gave.
struct Outcome {
    // Set when the load or a record read threw; fields set before the throw keep their values.
    std::string error;  // the message of a qz::Exception, empty when the load succeeded
    // The record count as the reader reports it from the header, which may exceed what the file
    // holds.
    int64_t recordCount = 0;
    int32_t fieldCount = 0;
    // The records actually present in the file; reading stops at the first one not among them.
    int64_t recordsInFile = 0;
    // Records for which ReadRecord returned true.
    int64_t delivered = 0;
    // Counts every cell event, while cells keeps only the first keepCells of them.
    int64_t cellEvents = 0;
    std::vector<CapturedCell> cells;
    size_t largestAllocation = 0;
};

// Loads the table and reads records the way the converter does: while they lie in the file.
Outcome Read(const std::string& bytes, size_t keepCells = 64) {
    Outcome out;
    TMemoryStream stream(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    TADT reader;
    // Deleted records are loaded as well as normal ones.
    reader.LoadRowStatuses = {rsNormal, rsDeleted};
    reader.OnCellValue = [&](TCustomSpreadSheetFile&, int32_t, int64_t row, int32_t column, int32_t, const Variant& value,
                             TAlignment alignment, TQziCellType cellType) {
        ++out.cellEvents;
        if (out.cells.size() < keepCells) out.cells.push_back({row, column, value, alignment, cellType});
    };
    // Reserving before tracking starts means that pushing up to keepCells cells never allocates
    // during the measured read.
    out.cells.reserve(keepCells);  // the test's own record of the cells is not the reader's
    // Reset before tracking resumes, so each Read measures only its own load.
    gLargest = 0;
    gTracking = true;
    try {
        reader.LoadFromStream(stream);
        out.recordCount = reader.RecordCount();
        out.fieldCount = reader.FieldCount();
        out.recordsInFile = reader.RecordsInFile();
        // Stops at the first record number the reader says is not in the file, however large
        // RecordCount is.
        for (int64_t n = 0; n < reader.RecordCount() && reader.RecordInFile(n); ++n) {
            if (reader.ReadRecord(n, n)) ++out.delivered;
        }
        // Asking past the file delivers nothing.
        EXPECT_FALSE(reader.ReadRecord(reader.RecordsInFile(), 0));
    } catch (const Exception& e) {
        // If the load throws, the check after the loop never runs and the counts read so far stay
        // in out.
        out.error = e.what();
    }
    // Tracking ends before out is returned, so copying out is not counted.
    gTracking = false;
    out.largestAllocation = gLargest;
    return out;
}

// The reader may hold the file's bytes once over, plus its fixed windows.
void ExpectJustified(const Outcome& out, const std::string& bytes) {
    // The bound is the file's size plus 64 KiB: a 3072-byte file may make single allocations of up
    // to 68608 bytes.
    EXPECT_LE(out.largestAllocation, bytes.size() + 64 * 1024) << "largest allocation for a file of " << bytes.size();
}

// Three records of an integer ID and a 10-character NAME.
TableImage Plain(TableOptions options = {}) {
    return BuildTable({{"ID", aftInteger}, {"NAME", aftString, 10}},
                      {RecordSpec{{Cell::Int(1), Cell::Text("one")}}, RecordSpec{{Cell::Int(2), Cell::Text("two")}},
                       RecordSpec{{Cell::Int(3), Cell::Text("three")}}},
                      std::move(options));
}

// Takes the bytes by value and overwrites value.size() bytes at the position in that copy.
std::string WithHeader(std::string bytes, size_t position, const std::string& value) {
    bytes.replace(position, value.size(), value);
    return bytes;
}

TEST(DamagedTable, HugeFieldCount) {
    // Sets the field count stored at byte 358 to 65535.
    const std::string bytes = WithHeader(Plain().adt, 358, Le16(0xFFFF));
    const Outcome out = Read(bytes);
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.fieldCount, 65535);
    EXPECT_EQ(out.delivered, 3);
    // 3 records x 65535 fields = 196605 events, and still no allocation beyond the file's size
    // plus 64 KiB.
    EXPECT_EQ(out.cellEvents, 3 * 65535);
    ExpectJustified(out, bytes);
}

TEST(DamagedTable, RecordLengthZeroWithRecordsIsRefused) {
    // Sets the record length at byte 36 to 0 while the header still counts records.
    const std::string bytes = WithHeader(Plain().adt, 36, Le32(0));
    const Outcome out = Read(bytes);
    EXPECT_EQ(out.error, "The table file is damaged.");
    EXPECT_TRUE(out.cells.empty());
}

TEST(DamagedTable, RecordLengthZeroWithoutRecordsLoads) {
    // Also sets the record count at byte 24 to 0, and a zero record length is then accepted.
    const std::string bytes = WithHeader(WithHeader(Plain().adt, 36, Le32(0)), 24, Le32(0));
    const Outcome out = Read(bytes);
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.recordsInFile, 0);
}

TEST(DamagedTable, RecordLengthBeyondTheFile) {
    // Each length is larger than the whole file, so no record fits and nothing is delivered,
    // without an error.
    for (uint32_t length : {0xFFFFFFFFu, 0x80000000u, 100000u}) {
        const std::string bytes = WithHeader(Plain().adt, 36, Le32(length));
        const Outcome out = Read(bytes);
        EXPECT_EQ(out.error, "") << length;
        EXPECT_EQ(out.recordsInFile, 0) << length;
        EXPECT_TRUE(out.cells.empty()) << length;
        ExpectJustified(out, bytes);
    }
}

TEST(DamagedTable, DataStartBeyondTheEnd) {
    // Data starts at byte 32; each start lies past the file's end, so the load succeeds with no
    // records in the file.
    for (uint32_t start : {0xFFFFFFFFu, 0xFFFFFF00u, 2000u}) {
        const std::string bytes = WithHeader(Plain().adt, 32, Le32(start));
        const Outcome out = Read(bytes);
        EXPECT_EQ(out.error, "");
        EXPECT_EQ(out.recordsInFile, 0) << start;
        EXPECT_EQ(out.delivered, 0) << start;
    }
}

TEST(DamagedTable, RecordCountBeyondTheData) {
    TableOptions options;
    options.recordCount = 0xFFFFFFFF;
    options.firstDeleted = 1;
    const std::string bytes = Plain(options).adt;
    const Outcome out = Read(bytes);
    EXPECT_EQ(out.error, "");
    // The header's 0xFFFFFFFF is reported as 4294967295, not as a negative number.
    EXPECT_EQ(out.recordCount, 4294967295LL);
    // Only the three records written lie in the file, and the loop in Read stops there.
    EXPECT_EQ(out.recordsInFile, 3);
    EXPECT_EQ(out.delivered, 3);
    ExpectJustified(out, bytes);
}

TEST(DamagedTable, RecordCutShortIsNotDelivered) {
    std::string bytes = Plain().adt;
    // Dropping the last byte leaves the third record incomplete.
    bytes.resize(bytes.size() - 1);
    const Outcome out = Read(bytes);
    EXPECT_EQ(out.recordsInFile, 2);
    EXPECT_EQ(out.delivered, 2);
    // Two whole records of two fields each: 4 cells; cells[2] is the second record's ID.
    ASSERT_EQ(out.cells.size(), 4u);
    EXPECT_EQ(out.cells[2].value, Variant::Integer(2));
}

TEST(DamagedTable, FieldBeyondTheRecordReadsAsZero) {
    TableOptions options;
    // Byte 131 of a descriptor holds the field's offset and byte 135 its length: ID is moved to
    // offset 60000, NAME to 65535 with length 65535.
    options.patches = {DescriptorPatch(0, 131, Le16(60000)), DescriptorPatch(1, 131, Le16(65535)),
                       DescriptorPatch(1, 135, Le16(65535))};
    const std::string bytes = Plain(options).adt;
    const Outcome out = Read(bytes);
    // 3 records x 2 fields = 6 cells, each field lying outside its record.
    ASSERT_EQ(out.cells.size(), 6u);
    EXPECT_EQ(out.cells[0].value, Variant::Integer(0));
    EXPECT_EQ(out.cells[1].value, Variant::String(""));
    ExpectJustified(out, bytes);
}

TEST(DamagedTable, LongFieldReadsOnlyTheRecordsOwnBytes) {
    TableOptions options;
    options.patches = {DescriptorPatch(1, 135, Le16(65535))};
    TableWriter writer({{"ID", aftInteger}, {"NAME", aftString, 10}}, options);
    // "ABCDEFGHIJ" fills all 10 bytes of NAME.
    writer.Add({Cell::Int(1), Cell::Text("ABCDEFGHIJ")});
    RecordSpec second{{Cell::Int(2), Cell::Text("next")}};
    // Marks the second record's first byte, so bytes read past the end of the first record would
    // show up in its NAME.
    second.patches = {{0, "Q"}};
    writer.Add(second);
    const std::string bytes = writer.TakeImage().adt;
    const Outcome out = Read(bytes);
    ASSERT_EQ(out.cells.size(), 4u);
    EXPECT_EQ(out.cells[1].value, Variant::String("ABCDEFGHIJ"));  // not the next record's bytes
    EXPECT_EQ(out.cells[3].value, Variant::String("next"));
}

TEST(DamagedTable, ShorterRecordLengthCutsTheLastField) {
    TableOptions options;
    options.recordLength = 14;  // the NAME field (record bytes 9..18) keeps 5 of its 10 bytes
    TableWriter writer({{"ID", aftInteger}, {"NAME", aftString, 10}}, options);
    writer.Add({Cell::Int(1), Cell::Text("ABCDEFGHIJ")});
    // "KLMNO" is 5 bytes, so it fits whole in the shortened NAME.
    RecordSpec second{{Cell::Int(2), Cell::Text("KLMNO")}};
    second.patches = {{0, "Q"}};
    writer.Add(second);
    const std::string bytes = writer.TakeImage().adt;
    const Outcome out = Read(bytes);
    ASSERT_EQ(out.cells.size(), 4u);
    EXPECT_EQ(out.cells[1].value, Variant::String("ABCDE"));
    EXPECT_EQ(out.cells[3].value, Variant::String("KLMNO"));
}

TEST(DamagedTable, FieldAtOffsetZeroDoesNotUseTheFirstRecordByte) {
    TableOptions options;
    // B is given offset 0 and length 8, so it overlaps the start of the record, whose first byte
    // is set to 'Z' below.
    options.patches = {DescriptorPatch(1, 131, Le16(0)), DescriptorPatch(1, 135, Le16(8))};
    TableWriter writer({{"A", aftString, 10}, {"B", aftString, 8}}, options);
    RecordSpec record{{Cell::Text("ABCDEFGHIJ"), Cell::Text("unused")}};
    record.patches = {{0, "Z"}};
    writer.Add(record);
    const Outcome out = Read(writer.TakeImage().adt);
    ASSERT_EQ(out.cells.size(), 2u);
    // B comes out as the first three characters of A's text, with no 'Z' in it.
    EXPECT_EQ(out.cells[1].value, Variant::String("ABC"));
}

TEST(DamagedTable, FileShorterThanTheHeader) {
    // Every size is less than the 400 header bytes; the load still succeeds, with no records in
    // the file.
    for (size_t size : {size_t{0}, size_t{1}, size_t{100}, size_t{399}}) {
        const std::string bytes = Plain().adt.substr(0, size);
        const Outcome out = Read(bytes);
        EXPECT_EQ(out.error, "") << size;
        EXPECT_EQ(out.recordsInFile, 0) << size;
    }
}

TEST(DamagedTable, FileEndingInsideTheDescriptors) {
    // The 400-byte header, the first 200-byte descriptor whole and the first 100 bytes of the
    // second.
    const std::string bytes = Plain().adt.substr(0, 400 + 200 + 100);
    TMemoryStream stream(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    TADT reader;
    reader.LoadFromStream(stream);
    EXPECT_EQ(reader.FieldCount(), 2);
    EXPECT_EQ(reader.FieldName(0), "ID");
    EXPECT_EQ(reader.FieldType(0), aftInteger);
    EXPECT_EQ(reader.FieldName(1), "NAME");
    EXPECT_EQ(reader.FieldType(1), aftUnknow);  // its type bytes lie past the end
    EXPECT_EQ(reader.RecordsInFile(), 0);
}

TEST(DamagedTable, HugeMemoLengthsAllocateOnlyWhatTheMemoFileHolds) {
    TempDir dir;
    const std::string path = dir.File("memo.adt");
    TableOptions options;
    // Blocks of 8 bytes: block n begins at file position n x 8.
    options.memoBlockSize = 8;
    // Each MemoRef asks for 0x7FFFFFFF bytes; the block numbers range from 0 to one far beyond the
    // memo file.
    WriteTable(path, {{"M", aftMemo}, {"N", aftNMemo}, {"B", aftBinary}},
               {RecordSpec{{Cell::Memo("short memo"), Cell::MemoRef(1, 0x7FFFFFFF), Cell::MemoRef(2, 0x7FFFFFFF)}},
                RecordSpec{{Cell::MemoRef(0, 0x7FFFFFFF), Cell::MemoRef(0xFFFFFFFF, 0x7FFFFFFF), Cell::Null()}}},
               options);
    auto stream = TFileStream::OpenRead(path);
    const int64_t tableSize = stream->Size();
    const int64_t memoSize = TFileStream::OpenRead(dir.File("memo.adm"))->Size();
    TADT reader;
    reader.FileName = path;
    std::vector<std::string> texts;
    // Reserved before tracking starts so that the 6 texts never make the vector allocate during
    // the measured reads.
    texts.reserve(8);
    reader.OnCellValue = [&](TCustomSpreadSheetFile&, int32_t, int64_t, int32_t, int32_t, const Variant& value, TAlignment,
                             TQziCellType) {
        texts.push_back(value.Type() == varString ? value.StringValue() : std::string());
    };
    gLargest = 0;
    gTracking = true;
    reader.LoadFromStream(*stream);
    EXPECT_TRUE(reader.ReadRecord(0, 0));
    EXPECT_TRUE(reader.ReadRecord(1, 1));
    gTracking = false;
    // The bound is the larger of the two files plus 4 KiB, though the references ask for almost 2
    // GiB each.
    EXPECT_LE(gLargest.load(), static_cast<size_t>(std::max(tableSize, memoSize)) + 4096);
    // 2 records x 3 fields = 6 texts; a non-string value is kept as an empty text.
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0], "short memo");
    EXPECT_EQ(texts[2], "mo");  // from block 2 (file position 16) to the end of the memo file
    // Block 0 is file position 0, so the memo runs to the end of the memo file and is exactly as
    // long as that file.
    EXPECT_EQ(texts[3].size(), static_cast<size_t>(memoSize));
}

TEST(DamagedTable, RandomDamageNeverCrashes) {
    const std::string base =
        BuildTable({{"ID", aftAutoInc}, {"NAME", aftString, 12}, {"WHEN", aftTimeStamp}, {"AMOUNT", aftMoney},
                    {"NUM", aftNumeric, 8, 2}, {"NOTE", aftMemo}, {"W", aftNChar, 6}, {"OK", aftLogical}},
                   {RecordSpec{{Cell::Int(1), Cell::Text("x"), Cell::TimeStamp(2020, 2, 29, 1000), Cell::Money(5),
                                Cell::Double(1.25), Cell::MemoRef(1, 3), Cell::Wide(u"ab"), Cell::Logical(true)}},
                    RecordSpec{{Cell::Int(2)}, true}, RecordSpec{{Cell::Int(3)}}})
            .adt;
    // A fixed seed, so every run damages the file in the same 400 ways.
    uint64_t state = 12345;
    auto next = [&state] {
        // A 64-bit linear congruential step; its high bits are the ones returned below.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // Takes bits 33-63, a value below 2^31.
        return static_cast<uint32_t>(state >> 33);
    };
    for (int round = 0; round < 400; ++round) {
        std::string bytes = base;
        // Between 1 and 6 byte changes per round.
        const int edits = 1 + static_cast<int>(next() % 6);
        for (int e = 0; e < edits; ++e) {
            // Header values and descriptor bytes are where damage matters most.
            const uint32_t area = next() % 3;
            // Area 0 hits the 400 header bytes, area 1 the next 1600 bytes (8 descriptors of 200),
            // area 2 anywhere in the file.
            size_t position = area == 0 ? (next() % 400) : area == 1 ? 400 + next() % (8 * 200) : next() % bytes.size();
            // Keeps a position from area 0 or 1 inside the file.
            position = std::min(position, bytes.size() - 1);
            bytes[position] = static_cast<char>(next() & 0xFF);
        }
        // In about one round in five, the file is also cut to a random shorter length, possibly to
        // nothing.
        if (next() % 5 == 0) bytes.resize(next() % bytes.size());
        // Keeps no cells, since this test checks only the error text and the allocation bound.
        const Outcome out = Read(bytes, 0);
        if (!out.error.empty()) {
            // Any other message, or any other exception type escaping Read, fails the round.
            EXPECT_TRUE(out.error == "The table file is damaged." ||
                        out.error == "This file is encrypted but valid password is not specified.")
                << out.error;
        }
        ExpectJustified(out, bytes);
    }
}

}  // namespace
}  // namespace qz::tablebuilder
