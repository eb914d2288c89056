// The memo file: finding it, block sizes, and memos that the file does not hold whole.
#include <gtest/gtest.h>

#include <cstdio>

#include "AdtTestSupport.h"

namespace qz::tablebuilder {
namespace {

// Produces size bytes that include NULs and 0xFF, so a memo can only round-trip if it is read by
// length. The i / 251 term shifts the sequence every 251 bytes, so it does not repeat every 256:
// byte 1 is 7, and byte 251 is (1757 + 1) & 0xFF = 222.
std::string Pattern(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

// Loads the table at path and returns the cells of every record, by record.
std::vector<std::vector<CapturedCell>> ReadAll(const std::string& path, TADT& reader) {
    // The stream has to outlive every ReadRecord call, so it stays alive until the function
    // returns.
    auto stream = TFileStream::OpenRead(path);
    reader.FileName = path;
    EventLog log;
    log.Attach(reader);
    reader.LoadFromStream(*stream);
    std::vector<std::vector<CapturedCell>> records;
    for (int64_t n = 0; n < reader.RecordCount(); ++n) {
        // Cleared per record, so each entry holds only the cells of that one record.
        log.cells.clear();
        EXPECT_TRUE(reader.ReadRecord(n, n));
        records.push_back(log.cells);
    }
    return records;
}

// A fresh reader for tests that never inspect the reader after loading.
std::vector<std::vector<CapturedCell>> ReadAll(const std::string& path) {
    TADT reader;
    return ReadAll(path, reader);
}

// Only the extension of the last path component is replaced. Dots in directory names count for
// nothing under either separator, an upper-case extension still becomes lower-case ".adm", and
// "x.tar.adt" loses only its final extension.
TEST(MemoFileName, ExtensionIsReplacedOrAppended) {
    EXPECT_EQ(MemoFileNameFor("C:\\data\\parts.adt"), "C:\\data\\parts.adm");
    EXPECT_EQ(MemoFileNameFor("parts"), "parts.adm");
    EXPECT_EQ(MemoFileNameFor("C:\\old.files\\parts"), "C:\\old.files\\parts.adm");
    EXPECT_EQ(MemoFileNameFor("/srv/a.b/parts"), "/srv/a.b/parts.adm");
    EXPECT_EQ(MemoFileNameFor("/srv/data/PARTS.ADT"), "/srv/data/PARTS.adm");
    EXPECT_EQ(MemoFileNameFor("x.tar.adt"), "x.tar.adm");
}

class MemoBlockSize : public testing::TestWithParam<uint32_t> {};

TEST_P(MemoBlockSize, EveryMemoTypeReadsBackWhole) {
    TempDir dir;
    const std::string path = dir.File("memos.adt");
    TableOptions options;
    options.memoBlockSize = GetParam();
    const std::string big = Pattern(100000);
    // Embedded NULs and 0xFF: the length has to come from the stored memo length, not from a
    // terminator.
    const std::string binary("a\0b\xFF\0", 5);
    WriteTable(path,
               {{"ID", aftInteger}, {"M", aftMemo}, {"B", aftBinary}, {"I", aftImage}, {"V", aftVarChar}, {"N", aftNMemo}},
               {RecordSpec{{Cell::Int(1), Cell::Memo("hello"), Cell::Memo(binary), Cell::Memo(big), Cell::Text("v"),
                            Cell::WideMemo(u"Gr\u00FC\u00DFe")}},
                RecordSpec{{Cell::Int(2), Cell::Null(), Cell::Memo(std::string(GetParam() + 1, 'x')), Cell::Null(),
                            Cell::Memo("  spaces kept  "), Cell::Null()}},
                RecordSpec{{Cell::Int(3), Cell::Memo("last\r\nline"), Cell::Null(), Cell::Memo("z"), Cell::Null(),
                            Cell::WideMemo(u"\u4E2D")}}},
               options);
    TADT reader;
    const auto records = ReadAll(path, reader);
    // The block size the reader reports must be the one that was written, even for odd sizes such
    // as 1.
    EXPECT_EQ(reader.MemoFile().BlockSize(), GetParam());
    ASSERT_EQ(records.size(), 3u);
    ASSERT_EQ(records[0].size(), 6u);
    EXPECT_EQ(records[0][1].value, Variant::String("hello"));
    EXPECT_EQ(records[0][1].cellType, ictMemo);
    EXPECT_EQ(records[0][1].alignment, taLeftJustify);
    EXPECT_EQ(records[0][2].value, Variant::String(binary));
    EXPECT_EQ(records[0][3].value, Variant::String(big));
    EXPECT_EQ(records[0][4].value, Variant::String("v"));
    EXPECT_EQ(records[0][5].value, Variant::Wide(u"Gr\u00FC\u00DFe"));
    EXPECT_EQ(records[0][5].cellType, ictMemo);
    // A null memo reference gives a null value with cell type ictEmpty, unlike an absent memo
    // file, which gives empty text.
    EXPECT_EQ(records[1][1].value, Variant::Null());
    EXPECT_EQ(records[1][1].cellType, ictEmpty);
    EXPECT_EQ(records[1][2].value, Variant::String(std::string(GetParam() + 1, 'x')));
    // VarChar text keeps its leading and trailing blanks.
    EXPECT_EQ(records[1][4].value, Variant::String("  spaces kept  "));
    EXPECT_EQ(records[2][1].value, Variant::String("last\r\nline"));
    EXPECT_EQ(records[2][3].value, Variant::String("z"));
    EXPECT_EQ(records[2][5].value, Variant::Wide(u"\u4E2D"));
    // The first memo lies in the first block after the 8-byte memo header.
    const uint32_t firstBlock = (8 + GetParam() - 1) / GetParam();
    EXPECT_EQ(reader.ReadMemoText(firstBlock, 5), "hello");
}

// The test names come out as "Block8", "Block64" and so on, so a failing size is visible in the
// name.
INSTANTIATE_TEST_SUITE_P(Sizes, MemoBlockSize, testing::Values(8u, 64u, 256u, 1u, 4096u),
                         [](const testing::TestParamInfo<uint32_t>& info) { return "Block" + std::to_string(info.param); });

TEST(MemoFile, AbsentMemoFileGivesEmptyTexts) {
    TempDir dir;
    const std::string path = dir.File("nomemo.adt");
    TableOptions options;
    // MemoMode::Never writes the table but no memo file.
    options.memo = MemoMode::Never;
    WriteTable(path, {{"M", aftMemo}, {"N", aftNMemo}}, {RecordSpec{{Cell::Memo("lost"), Cell::WideMemo(u"lost")}}},
               options);
    TADT reader;
    const auto records = ReadAll(path, reader);
    ASSERT_EQ(records[0].size(), 2u);
    EXPECT_EQ(records[0][0].value, Variant::String(""));
    // The cell is still typed as a memo, with empty text.
    EXPECT_EQ(records[0][0].cellType, ictMemo);
    EXPECT_EQ(records[0][1].value, Variant::Wide(u""));
    // LookedUp shows that the search ran; Present shows that it found nothing.
    EXPECT_TRUE(reader.MemoFile().LookedUp());
    EXPECT_FALSE(reader.MemoFile().Present());
}

TEST(MemoFile, BlockSizeZeroCountsAsNoMemoFile) {
    TempDir dir;
    const std::string path = dir.File("zero.adt");
    TableOptions options;
    // A header that declares block size 0 is treated like a missing memo file.
    options.memoBlockSize = 0;
    WriteTable(path, {{"M", aftMemo}}, {RecordSpec{{Cell::Memo("text")}}}, options);
    TADT reader;
    const auto records = ReadAll(path, reader);
    EXPECT_EQ(records[0][0].value, Variant::String(""));
    EXPECT_FALSE(reader.MemoFile().Present());
}

TEST(MemoFile, MemoCutByTheEndOfTheFileHoldsTheBytesThatExist) {
    TempDir dir;
    const std::string path = dir.File("cut.adt");
    WriteTable(path, {{"M", aftMemo}}, {RecordSpec{{Cell::Memo("0123456789")}}});
    const std::string memoPath = dir.File("cut.adm");
    // Keeps the 8-byte memo header and the first four bytes of the text. The read must stop at the
    // end of the file.
    ASSERT_EQ(truncate(memoPath.c_str(), 8 + 4), 0);
    EXPECT_EQ(ReadAll(path)[0][0].value, Variant::String("0123"));
}

TEST(MemoFile, HugeLengthReadsOnlyToTheEndOfTheFile) {
    TempDir dir;
    const std::string path = dir.File("huge.adt");
    WriteTable(path, {{"M", aftMemo}, {"N", aftNMemo}, {"R", aftMemo}},
               {RecordSpec{{Cell::Memo("abcdef"), Cell::MemoRef(1, 0x7FFFFFFF), Cell::MemoRef(1, 0x7FFFFFFF)}}});
    const auto records = ReadAll(path);
    EXPECT_EQ(records[0][2].value, Variant::String("abcdef"));
    // The same bytes read as an NMemo pair up little-endian: "ab" gives U+6261, "cd" gives U+6463
    // and "ef" gives U+6665.
    EXPECT_EQ(records[0][1].value, Variant::Wide(u"\u6261\u6463\u6665"));
}

TEST(MemoFile, BlockBeyondTheFileIsEmpty) {
    TempDir dir;
    const std::string path = dir.File("beyond.adt");
    WriteTable(path, {{"M", aftMemo}, {"N", aftNMemo}},
               {RecordSpec{{Cell::MemoRef(0xFFFFFFFF, 10), Cell::MemoRef(0xFFFFFFFF, 10)}}});
    const auto records = ReadAll(path);
    EXPECT_EQ(records[0][0].value, Variant::String(""));
    EXPECT_EQ(records[0][1].value, Variant::Wide(u""));
}

TEST(MemoFile, NMemoOfOddLengthDropsTheLastByte) {
    TempDir dir;
    const std::string path = dir.File("odd.adt");
    // Seven bytes hold three whole UTF-16LE units, "ABC". The trailing 'D' is dropped.
    WriteTable(path, {{"N", aftNMemo}}, {RecordSpec{{Cell::Memo(std::string("A\0B\0C\0D", 7))}}});
    const auto records = ReadAll(path);
    EXPECT_EQ(records[0][0].value, Variant::Wide(u"ABC"));
    TempDir dir2;
    const std::string one = dir2.File("one.adt");
    WriteTable(one, {{"N", aftNMemo}}, {RecordSpec{{Cell::Memo("A")}}});
    // A one-byte NMemo has no whole unit, so it reads as empty.
    EXPECT_EQ(ReadAll(one)[0][0].value, Variant::Wide(u""));
}

TEST(MemoFile, NameDifferingOnlyInLetterCaseIsFound) {
    TempDir dir;
    const std::string path = dir.File("data.adt");
    TableOptions options;
    // The memo file is given an upper-case name, which differs from the one MemoFileNameFor gives
    // on a case-sensitive file system.
    options.memoPath = dir.File("DATA.ADM");
    WriteTable(path, {{"M", aftMemo}}, {RecordSpec{{Cell::Memo("found")}}}, options);
    EXPECT_EQ(ReadAll(path)[0][0].value, Variant::String("found"));
    // FindMemoFile returns the name as it exists on disk.
    EXPECT_EQ(FindMemoFile(path), dir.File("DATA.ADM"));
}

TEST(MemoFile, FirstCandidateInByteOrderWins) {
    TempDir dir;
    const std::string path = dir.File("data.adt");
    TableOptions first;
    first.memoPath = dir.File("Data.adm");
    WriteTable(path, {{"M", aftMemo}}, {RecordSpec{{Cell::Memo("lower")}}}, first);
    TableOptions second;
    second.memoPath = dir.File("DATA.ADM");
    // The second WriteTable overwrites the table, but both memo files stay in the directory.
    WriteTable(path, {{"M", aftMemo}}, {RecordSpec{{Cell::Memo("upper")}}}, second);
    // 'A' (0x41) sorts before 'a' (0x61), so the upper-case candidate is taken.
    EXPECT_EQ(ReadAll(path)[0][0].value, Variant::String("upper"));  // "DATA.ADM" sorts before "Data.adm"
}

TEST(MemoFile, ExactNameIsPreferred) {
    TempDir dir;
    const std::string path = dir.File("t.adt");
    TableOptions other;
    other.memoPath = dir.File("T.ADM");
    // "T.ADM" would come first in byte order ('T' 0x54 before 't' 0x74), so the test shows that an
    // exact match beats sorting.
    WriteTable(path, {{"M", aftMemo}}, {RecordSpec{{Cell::Memo("other")}}}, other);
    WriteTable(path, {{"M", aftMemo}}, {RecordSpec{{Cell::Memo("exact")}}});
    EXPECT_EQ(ReadAll(path)[0][0].value, Variant::String("exact"));
}

TEST(MemoFile, NameWithoutExtensionGetsOne) {
    TempDir dir;
    const std::string path = dir.File("parts");
    WriteTable(path, {{"M", aftMemo}}, {RecordSpec{{Cell::Memo("no extension")}}});
    EXPECT_EQ(ReadAll(path)[0][0].value, Variant::String("no extension"));
}

TEST(MemoFile, LookedForOncePerLoad) {
    TempDir dir;
    const std::string path = dir.File("late.adt");
    TableOptions withoutMemo;
    withoutMemo.memo = MemoMode::Never;
    // Two records, so one can be read before the memo file appears and one after.
    WriteTable(path, {{"M", aftMemo}}, {RecordSpec{{Cell::Memo("late")}}, RecordSpec{{Cell::Memo("late")}}}, withoutMemo);
    auto stream = TFileStream::OpenRead(path);
    TADT reader;
    reader.FileName = path;
    EventLog log;
    log.Attach(reader);
    reader.LoadFromStream(*stream);
    // Reading the first record makes the reader search, and it finds no memo file.
    ASSERT_TRUE(reader.ReadRecord(0, 0));
    // The memo file appears during the load: this load keeps its empty memos.
    WriteTable(dir.File("late2.adt"), {{"M", aftMemo}}, {RecordSpec{{Cell::Memo("late")}}});
    ASSERT_EQ(std::rename(dir.File("late2.adm").c_str(), dir.File("late.adm").c_str()), 0);
    ASSERT_TRUE(reader.ReadRecord(1, 1));
    // The log was not cleared, so it holds the cells of both records, and both are empty.
    ASSERT_EQ(log.cells.size(), 2u);
    EXPECT_EQ(log.cells[0].value, Variant::String(""));
    EXPECT_EQ(log.cells[1].value, Variant::String(""));
    // The next load finds it.
    log.Clear();
    // Reloading repeats the search, and this time the file is there.
    reader.LoadFromStream(*stream);
    ASSERT_TRUE(reader.ReadRecord(0, 0));
    EXPECT_EQ(log.cells[0].value, Variant::String("late"));
}

TEST(MemoFile, DeletedBetweenLoadsGivesEmptyTextsWithoutError) {
    TempDir dir;
    const std::string path = dir.File("gone.adt");
    WriteTable(path, {{"M", aftMemo}}, {RecordSpec{{Cell::Memo("here")}}});
    TADT reader;
    EXPECT_EQ(ReadAll(path, reader)[0][0].value, Variant::String("here"));
    ASSERT_EQ(std::remove(dir.File("gone.adm").c_str()), 0);
    // The same reader is reused, and the missing file now yields empty text instead of an
    // exception.
    EXPECT_EQ(ReadAll(path, reader)[0][0].value, Variant::String(""));
}

TEST(MemoFile, ShortHeaderTakesTheBytesPresent) {
    TempDir dir;
    const std::string path = dir.File("short.adt");
    WriteTable(path, {{"M", aftMemo}}, {RecordSpec{{Cell::MemoRef(0, 3)}}});
    // Six bytes, fewer than the memo header needs. The absent bytes count as zero, so the block
    // size is 0 and the memo is empty.
    WriteBytes(dir.File("short.adm"), std::string("\0\0\0\0\0\0", 6));
    TADT reader;
    EXPECT_EQ(ReadAll(path, reader)[0][0].value, Variant::String(""));
    EXPECT_EQ(reader.MemoFile().BlockSize(), 0u);

    // One more byte, 0x01 at offset 6, gives block size 256. Block 0 with length 3 then reads the
    // first three header bytes, all NUL.
    WriteBytes(dir.File("short.adm"), std::string("\0\0\0\0\0\0\x01", 7));
    TADT reader2;
    EXPECT_EQ(ReadAll(path, reader2)[0][0].value, Variant::String(std::string("\0\0\0", 3)));
    EXPECT_EQ(reader2.MemoFile().BlockSize(), 256u);
}

TEST(MemoFile, FullLoadReadsMemosIntoTheSheet) {
    TempDir dir;
    const std::string path = dir.File("full.adt");
    WriteTable(path, {{"ID", aftInteger}, {"M", aftMemo}},
               {RecordSpec{{Cell::Int(1), Cell::Memo("first memo")}}, RecordSpec{{Cell::Int(2), Cell::Memo("second")}}});
    TADT reader;
    // LoadOnDemand false makes the load copy every record into Sheets instead of waiting for
    // ReadRecord.
    reader.LoadOnDemand = false;
    reader.LoadFromFile(path);
    // Row 1, column 1 is the M field of the second record.
    EXPECT_EQ(reader.Sheets.SheetAt(0).Cells.GetCell(1, 1), Variant::String("second"));
    // After a full load the memo file no longer counts as present.
    EXPECT_FALSE(reader.MemoFile().Present());  // closed at the end of the load
}

}  // namespace
}  // namespace qz::tablebuilder
