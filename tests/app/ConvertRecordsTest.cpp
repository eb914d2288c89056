// Which records are written, and how the run ends when something is wrong.
#include <sys/stat.h>

#include "ConvertFixture.h"

namespace qz::test {
namespace {

using tablebuilder::Cell;
using tablebuilder::RecordSpec;
using tablebuilder::TableOptions;

// Every table here has an integer N and a memo M, so the memo file t.adm is written beside the
// table and read on each conversion.
class ConvertRecords : public ConvertFixture {
protected:
    std::string Numbers(std::vector<RecordSpec> records, TableOptions options = {}) {
        return Table({{"N", aftInteger}, {"M", aftMemo}}, records, options);
    }
};

// A true second member of a RecordSpec marks the record deleted; only records 1 and 3 reach the
// output, while the header line is still written.
TEST_F(ConvertRecords, DeletedRecordsAreNeverWritten) {
    const std::string t = Numbers({
        {{Cell::Int(1), Cell::Memo("a")}},
        {{Cell::Int(2), Cell::Memo("b")}, true},
        {{Cell::Int(3), Cell::Memo("c")}},
        {{Cell::Int(4), Cell::Memo("d")}, true},
    });
    EXPECT_EQ(Convert(t, {"/h"}), "N\tM\r\n1\ta\r\n3\tc\r\n");
}

TEST_F(ConvertRecords, NoRecords) {
    const std::string t = Numbers({});
    EXPECT_EQ(Convert(t), "");
    EXPECT_EQ(Convert(t, {"/h", "/f"}), "N\tM\r\nI\tM\r\n");
}

// The header claims 1000 records while only two are stored; the run stops at the end of the data
// and writes no empty lines for the rest.
TEST_F(ConvertRecords, RecordCountBeyondTheData) {
    TableOptions options;
    options.recordCount = 1000;
    const std::string t = Numbers({{{Cell::Int(1), Cell::Null()}}, {{Cell::Int(2), Cell::Null()}}}, options);
    EXPECT_EQ(Convert(t), "1\t\r\n2\t\r\n");
    // A last record cut short by the end of the file is not written either.
    std::filesystem::resize_file(t, std::filesystem::file_size(t) - 3);
    EXPECT_EQ(Convert(t), "1\t\r\n");
}

// A missing path and a folder both give the not-found message with exit status 0 and create no
// target.
TEST_F(ConvertRecords, MissingSourceAndFolderAsSource) {
    for (const std::string& source : {Path("missing.adt"), dir_}) {
        SCOPED_TRACE(source);
        std::string console;
        EXPECT_EQ(Convert(source, {"/h"}, 0, &console), "<none>");
        EXPECT_EQ(console, "Advantage file not found.\n");
    }
}

// Unlike a missing source, the refusal exits with 1 and leaves an empty target, so the target is
// created before the check fails.
TEST_F(ConvertRecords, EncryptedTableLeavesAnEmptyTarget) {
    TableOptions options;
    options.password = "secret";
    const std::string t = Numbers({{{Cell::Int(1), Cell::Null()}}}, options);
    std::string console;
    EXPECT_EQ(Convert(t, {"/h"}, 1, &console), "");
    EXPECT_EQ(console, "This file is encrypted but valid password is not specified.\n");
}

TEST_F(ConvertRecords, PasswordOptions) {
    TableOptions options;
    options.password = "Secret";
    // The second record is stored encrypted: byte 0 has the bit of value 2 (07, where records in
    // clear have 04).
    std::vector<tablebuilder::RecordSpec> records = {{{Cell::Int(1), Cell::Memo("a")}},
                                                     {{Cell::Int(2), Cell::Memo("b")}, false, {{0, "\x07"}}},
                                                     {{Cell::Int(3), Cell::Memo("c")}}};
    const std::string t = Numbers(records, options);
    const std::string refused = "This file is encrypted but valid password is not specified.\n";
    struct Case {
        const char* name;
        std::vector<std::string> options;
        int exitStatus;
        std::string console;
        std::string target;
    };
    // The password must match exactly, letter case included, while the option name itself is
    // matched in any case. Record 1 is written before record 2 ends the run. In the last case,
    // record 2 fails even though N<>2 would skip it.
    const Case cases[] = {
        {"no option", {}, 1, refused, ""},
        {"wrong letter case", {"/password=secret"}, 1, refused, ""},
        {"longer text", {"/password=Secret!"}, 1, refused, ""},
        // Nothing is decrypted: with the password or without it, the record stored encrypted
        // ends the run, lines kept.
        {"the password", {"/PASSWORD=Secret"}, 1, "Record 2 is stored encrypted.\n", "1\ta\r\n"},
        {"the password, JSON lines", {"/password=Secret", "/format=jsonl"}, 1, "Record 2 is stored encrypted.\n",
         "{\"N\":1,\"M\":\"a\"}\n"},
        {"ignored", {"/ignorepassword"}, 1, "Record 2 is stored encrypted.\n", "1\ta\r\n"},
        {"ignored, record filtered out first", {"/ignorepassword", "/filter=N<>2"}, 1,
         "Record 2 is stored encrypted.\n", "1\ta\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string console;
        EXPECT_EQ(Convert(t, c.options, c.exitStatus, &console), c.target);
        EXPECT_EQ(console, c.console);
    }
    // Without a password the flag byte is not looked at, even when one is offered.
    const std::string clear = Table({{"N", aftInteger}, {"M", aftMemo}}, records, {}, "clear");
    EXPECT_EQ(Convert(clear), "1\ta\r\n2\tb\r\n3\tc\r\n");
    EXPECT_EQ(Convert(clear, {"/password=Secret"}), "1\ta\r\n2\tb\r\n3\tc\r\n");
}

// /dev/full opens but fails each write with ENOSPC; the message adds the system's error text to
// the target name.
TEST_F(ConvertRecords, FullDiskEndsWithTheWriteError) {
    const std::string t = Numbers({{{Cell::Int(1), Cell::Null()}}});
    const RunResult r = RunQuillex({t, "/dev/full", "/h"}, dir_);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "Cannot write to file \"/dev/full\". No space left on device\n");
}

// Folders missing from the target path are not created; creating the file fails with ENOENT and
// exit status 1.
TEST_F(ConvertRecords, TargetInAMissingFolder) {
    const std::string t = Numbers({{{Cell::Int(1), Cell::Null()}}});
    const std::string target = Path("no/such/folder/out.txt");
    const RunResult r = RunQuillex({t, target}, dir_);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "Cannot create file \"" + target + "\". No such file or directory\n");
}

// The four targets are the same path, the memo under an upper-case name, a hard link and a "./"
// path. The hard link shares no name with the source, so comparing path text alone would not
// refuse it.
TEST_F(ConvertRecords, TargetThatIsTheSourceOrItsMemoIsRefused) {
    const std::string t = Numbers({{{Cell::Int(1), Cell::Memo("keep me")}}});
    std::string tableBefore, memoBefore;
    ASSERT_TRUE(ReadWholeFile(t, tableBefore));
    ASSERT_TRUE(ReadWholeFile(Path("t.adm"), memoBefore));
    ASSERT_EQ(link(t.c_str(), Path("hardlink.adt").c_str()), 0);
    std::filesystem::rename(Path("t.adm"), Path("T.ADM"));

    for (const std::string& target : {t, Path("T.ADM"), Path("hardlink.adt"), Path("./t.adt")}) {
        SCOPED_TRACE(target);
        const RunResult r = RunQuillex({t, target, "/h"}, dir_);
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.out, "The target file is the source table or its memo file.\n");
    }
    // The byte-for-byte comparisons show that neither file was truncated or rewritten before the
    // refusal.
    std::string tableAfter, memoAfter;
    ASSERT_TRUE(ReadWholeFile(t, tableAfter));
    ASSERT_TRUE(ReadWholeFile(Path("T.ADM"), memoAfter));
    EXPECT_EQ(tableAfter, tableBefore);
    EXPECT_EQ(memoAfter, memoBefore);
}

// 60,000 records with up to 40-character texts make an output many times larger than one write.
// Deleting each record with i % 9 == 4 puts skipped records at shifting places against any block
// boundary.
TEST_F(ConvertRecords, ManyRecordsCrossTheOutputBlocks) {
    // TableWriter adds records one at a time instead of taking a whole vector; Finish is called
    // before converting so the file is complete on disk.
    tablebuilder::TableWriter w(Path("big.adt"), {{"N", aftInteger}, {"S", aftString, 40}});
    std::string expected;
    for (int i = 0; i < 60000; ++i) {
        const std::string s = "value number " + std::to_string(i * 7);
        w.Add({Cell::Int(i), Cell::Text(s)}, i % 9 == 4);
        if (i % 9 != 4) expected += std::to_string(i) + "\t" + s + "\r\n";
    }
    w.Finish();
    EXPECT_EQ(Convert(Path("big.adt")), expected);
}

}  // namespace
}  // namespace qz::test
