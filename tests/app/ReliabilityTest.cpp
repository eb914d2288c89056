// The conversion under a hostile environment, end to end: pipes and FIFOs whose reader goes
// away, a table that shrinks while it is read, targets that would become the memo file,
// standard output pointed into the table, a FIFO as memo file, long and endless filter files,
// a full disk or a file-size limit, two runs into one target, and closed standard streams.
// Every run is bounded in time: a hang fails the test instead of stalling the suite.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "ConvertFixture.h"

namespace qz::test {
namespace {

using tablebuilder::Cell;
using tablebuilder::TableWriter;

// A run that has not ended after this long counts as a hang.
constexpr int kHangSeconds = 60;

const char* const kTargetIsSource = "The target file is the source table or its memo file.\n";

class Reliability : public ConvertFixture {
protected:
    // A table of `records` numbered lines of some 60 bytes each, as t.adt (or name.adt).
    std::string Lines(int records, const std::string& name = "t") {
        TableWriter w(Path(name + ".adt"), {{"N", aftInteger}, {"S", aftString, 50}});
        for (int i = 0; i < records; ++i) w.Add({Cell::Int(i), Cell::Text("line " + std::to_string(i * 31))});
        w.Finish();
        return Path(name + ".adt");
    }
    // A small table with a memo field.
    std::string WithMemo(const std::string& name = "t") {
        return Table({{"N", aftInteger}, {"M", aftMemo}},
                     {{{Cell::Int(1), Cell::Memo("first memo")}}, {{Cell::Int(2), Cell::Memo("second memo")}}}, {},
                     name);
    }
    std::string Read(const std::string& path) {
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
        return bytes;
    }
    RunResult Shell(const std::string& command) { return RunShell(command, dir_, kHangSeconds); }
};

// ---- Pipes and FIFOs as target ----

TEST_F(Reliability, PipeTargetWhoseReaderGoesAwayEndsTheRun) {
    Lines(40000);  // far more than a pipe holds
    struct Case {
        const char* name;
        const char* command;
    };
    const Case cases[] = {
        {"/dev/stdout into head", R"("$Q" t.adt /dev/stdout /h | head -1 > first.txt; echo "${PIPESTATUS[0]}" > rc)"},
        {"process substitution", R"("$Q" t.adt >(head -c 100 > /dev/null); echo $? > rc)"},
        {"named FIFO", R"(mkfifo f; head -c 100 f > /dev/null & "$Q" t.adt f; echo $? > rc; wait)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Path("f"));
        const RunResult r = Shell(c.command);
        ASSERT_EQ(r.exitStatus, 0) << "the run hung or failed: " << r.err;
        // Ended by the broken pipe, as a run into "-" is.
        EXPECT_EQ(Read(Path("rc")), std::to_string(128 + SIGPIPE) + "\n");
    }
    EXPECT_EQ(Read(Path("first.txt")), "N\tS\r\n");
}

// ---- A table that shrinks while it is read ----

TEST_F(Reliability, TableCutWhileItIsReadEndsAsATableCutBefore) {
    const int records = 200000;
    const std::string table = Lines(records);
    const int64_t size = static_cast<int64_t>(std::filesystem::file_size(table));
    // Cut well past what the reader can have read ahead while its first output block waits in
    // the FIFO, in the middle of a record.
    const int64_t cut = size * 3 / 4 + 7;
    ASSERT_EQ(mkfifo(Path("out.fifo").c_str(), 0600), 0);

    RunResult run;
    std::thread converter([&] { run = RunQuillex({table, Path("out.fifo")}, dir_, kHangSeconds); });
    std::string output;
    {
        std::ifstream in(Path("out.fifo"), std::ios::binary);  // waits for the converter
        char c = 0;
        ASSERT_TRUE(in.get(c));  // the first block is being written: the converter waits on us
        output.push_back(c);
        ASSERT_EQ(truncate(table.c_str(), cut), 0);
        output.append(std::istreambuf_iterator<char>(in), {});
    }
    converter.join();
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;

    // The same table cut before the run.
    std::filesystem::copy_file(table, Path("cut.adt"));
    ASSERT_EQ(truncate(Path("cut.adt").c_str(), cut), 0);
    const std::string expected = Convert(Path("cut.adt"));
    EXPECT_EQ(output.size(), expected.size());
    EXPECT_TRUE(output == expected) << "the output differs from the table cut before the run";
    // No invented record: the last line is the last record that lay wholly in the file.
    EXPECT_EQ(output.find("0\t\r\n"), std::string::npos);
}

// ---- Targets that would become the memo file ----

TEST_F(Reliability, TargetThatWouldBeFoundAsTheMemoFileIsRefused) {
    WithMemo("T");
    const std::string table = Path("T.ADT");
    std::filesystem::rename(Path("T.adt"), table);
    std::filesystem::rename(Path("T.adm"), Path("t.adm"));
    const std::string memo = Read(Path("t.adm"));
    const std::string expected = Convert(table);
    ASSERT_EQ(expected, "1\tfirst memo\r\n2\tsecond memo\r\n");

    ASSERT_EQ(symlink("T.Adm", Path("dangling.txt").c_str()), 0);
    ASSERT_EQ(symlink((dir_ + "/t.adm").c_str(), Path("memo-link.txt").c_str()), 0);
    std::filesystem::create_directory(Path("sub"));
    ASSERT_EQ(symlink("../T.ADM", Path("sub/up.txt").c_str()), 0);
    for (const std::string target : {"T.ADM", "t.ADM", "dangling.txt", "memo-link.txt", "sub/up.txt"}) {
        SCOPED_TRACE(target);
        const RunResult r = RunQuillex({"T.ADT", target, "/h"}, dir_, kHangSeconds);
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.out, kTargetIsSource);
        EXPECT_FALSE(std::filesystem::exists(Path("T.ADM")));
        EXPECT_FALSE(std::filesystem::exists(Path("T.Adm")));
        EXPECT_EQ(Read(Path("t.adm")), memo);
    }
    // The memos are still found afterwards, and a memo-like name elsewhere is an ordinary target.
    EXPECT_EQ(Convert(table), expected);
    const RunResult elsewhere = RunQuillex({"T.ADT", "sub/T.ADM"}, dir_, kHangSeconds);
    EXPECT_EQ(elsewhere.exitStatus, 0) << elsewhere.out;
    EXPECT_EQ(Read(Path("sub/T.ADM")), expected);
}

// ---- Standard output pointed into the table ----

TEST_F(Reliability, MessageNeverGoesIntoTheTableOnStandardOutput) {
    WithMemo();
    const std::string table = Read(Path("t.adt"));
    const std::string memo = Read(Path("t.adm"));
    for (const std::string command : {R"("$Q" t.adt /dev/stdout >> t.adt)", R"("$Q" t.adt /dev/stdout >> t.adm)",
                                      R"("$Q" t.adt - >> t.adt)", R"("$Q" t.adt out.txt "/delimiter=\x" >> t.adm)"}) {
        SCOPED_TRACE(command);
        const RunResult r = Shell(command);
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_NE(r.err, "");
        EXPECT_EQ(Read(Path("t.adt")), table);
        EXPECT_EQ(Read(Path("t.adm")), memo);
    }
    EXPECT_EQ(Shell(R"("$Q" t.adt /dev/stdout >> t.adt)").err, kTargetIsSource);
    // A conversion into another target goes on as usual; nothing of it reaches the memo file.
    const RunResult other = Shell(R"("$Q" t.adt out.txt >> t.adm)");
    EXPECT_EQ(other.exitStatus, 0);
    EXPECT_EQ(Read(Path("out.txt")), "1\tfirst memo\r\n2\tsecond memo\r\n");
    EXPECT_EQ(Read(Path("t.adm")), memo);
}

// ---- Memo files that are no regular file ----

TEST_F(Reliability, MemoFileThatIsNoRegularFileEndsTheRunBeforeTheTarget) {
    WithMemo();
    std::filesystem::remove(Path("t.adm"));
    ASSERT_EQ(mkfifo(Path("t.adm").c_str(), 0600), 0);
    RunResult r = RunQuillex({"t.adt", "out.txt"}, dir_, kHangSeconds);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "The memo file must be a regular file.\n");
    EXPECT_FALSE(std::filesystem::exists(Path("out.txt")));

    std::filesystem::remove(Path("t.adm"));
    ASSERT_EQ(symlink("/dev/zero", Path("t.adm").c_str()), 0);
    r = RunQuillex({"t.adt", "out.txt"}, dir_, kHangSeconds);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "The memo file must be a regular file.\n");
    EXPECT_FALSE(std::filesystem::exists(Path("out.txt")));

    // A folder of that name is no memo file: the memos are empty, as without one.
    std::filesystem::remove(Path("t.adm"));
    std::filesystem::create_directory(Path("t.adm"));
    EXPECT_EQ(Convert(Path("t.adt")), "1\t\r\n2\t\r\n");
}

// ---- Filter files ----

TEST_F(Reliability, LongFilterTextCostsNothingPerRecord) {
    Lines(50000);
    // The same filter, plain and after 4 MiB of blanks; the record loop must not look at the
    // text again: the padded run may cost its parse, not 50,000 times the text.
    std::ofstream(Path("plain.flt")) << "N>49990";
    std::ofstream(Path("padded.flt")) << std::string(4 << 20, ' ') << "N>49990";
    const RunResult plain = RunQuillex({"t.adt", "plain.txt", "/filterfile=plain.flt"}, dir_, kHangSeconds);
    const RunResult padded = RunQuillex({"t.adt", "padded.txt", "/filterfile=padded.flt"}, dir_, kHangSeconds);
    ASSERT_EQ(plain.exitStatus, 0) << plain.out;
    ASSERT_EQ(padded.exitStatus, 0) << padded.out;
    const std::string kept = Read(Path("plain.txt"));
    EXPECT_EQ(std::count(kept.begin(), kept.end(), '\n'), 9);
    EXPECT_EQ(Read(Path("padded.txt")), kept);
    // Comparing 4 MiB per record took minutes; reading and parsing them takes milliseconds.
    EXPECT_LT(padded.cpuSeconds, plain.cpuSeconds + 5.0);
}

TEST_F(Reliability, FilterFileBeyondTheLimitIsRefusedBeforeTheTarget) {
    Lines(10);
    {
        std::ofstream big(Path("big.flt"));
        big << "N>1";
    }
    ASSERT_EQ(truncate(Path("big.flt").c_str(), (int64_t{64} << 20) + 1), 0);

    const RunResult tooBig = RunQuillex({"t.adt", "out.txt", "/filterfile=big.flt"}, dir_, kHangSeconds);
    EXPECT_EQ(tooBig.exitStatus, 1);
    EXPECT_EQ(tooBig.out, "The filter file \"big.flt\" is larger than 64 MiB.\n");
    EXPECT_FALSE(std::filesystem::exists(Path("out.txt")));

    const RunResult endless = RunQuillex({"t.adt", "out.txt", "/filterfile=/dev/zero"}, dir_, kHangSeconds);
    EXPECT_EQ(endless.exitStatus, 1);
    EXPECT_EQ(endless.out, "The filter file \"/dev/zero\" is larger than 64 MiB.\n");
    EXPECT_FALSE(std::filesystem::exists(Path("out.txt")));
    EXPECT_LT(endless.maxRssKiB, 512 * 1024);
}

// ---- Failed writes ----

TEST_F(Reliability, FileSizeLimitLeavesOnlyWholeLines) {
    const std::string table = Lines(30000);
    const std::string full = Convert(table);
    ASSERT_GT(full.size(), 512u * 1024);
    // bash counts the limit in blocks of 1024 bytes; 300 KiB ends inside the first output block.
    const RunResult r = Shell(R"(ulimit -f 300; exec "$Q" t.adt out.txt)");
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "Cannot write to file \"out.txt\". File too large\n");
    const std::string cut = Read(Path("out.txt"));
    ASSERT_FALSE(cut.empty());
    EXPECT_LE(cut.size(), 300u * 1024);
    EXPECT_EQ(full.compare(0, cut.size(), cut), 0) << "the target is no beginning of the full text";
    EXPECT_EQ(cut.substr(cut.size() - 2), "\r\n") << "the last line is cut";
    // Every whole line that reached the file stays: at most one line is missing before the limit.
    EXPECT_GT(cut.size(), 300u * 1024 - 100);
}

// The cut-back after a failed write, in both loops (the one-thread loop writes its blocks of
// lines, the threaded one its batches) and with the limit inside the first 1 MiB block or after
// several: the target is a beginning of the full text, ends at the end of a line, and keeps every
// whole line that fitted under the limit.
TEST_F(Reliability, FileSizeLimitCutBackInEitherLoopAndAnyBlock) {
    {
        TableWriter w(Path("t.adt"), {{"N", aftInteger}, {"S", aftString, 90}});
        for (int i = 0; i < 64000; ++i) {
            const std::string dashes(static_cast<size_t>(i % 78), '-');
            w.Add({Cell::Int(i), Cell::Text("line " + std::to_string(i * 31) + dashes)});
        }
        w.Finish();
    }
    const std::string full = Convert(Path("t.adt"));
    ASSERT_GT(full.size(), 3400u * 1024);
    for (const int limitKiB : {300, 3300}) {  // in the first block; in the fourth
        for (const char* threads : {"/threads=1", "/threads=3"}) {
            SCOPED_TRACE(std::to_string(limitKiB) + " KiB " + threads);
            std::filesystem::remove(Path("out.txt"));
            const RunResult r =
                Shell("ulimit -f " + std::to_string(limitKiB) + R"(; exec "$Q" t.adt out.txt )" + threads);
            EXPECT_EQ(r.exitStatus, 1);
            EXPECT_EQ(r.out, "Cannot write to file \"out.txt\". File too large\n");
            const std::string cut = Read(Path("out.txt"));
            const size_t limit = static_cast<size_t>(limitKiB) * 1024;
            ASSERT_GE(cut.size(), 2u);
            EXPECT_LE(cut.size(), limit);
            EXPECT_EQ(full.compare(0, cut.size(), cut), 0) << "the target is no beginning of the full text";
            EXPECT_EQ(cut.substr(cut.size() - 2), "\r\n") << "the last line is cut";
            // The line after the last one kept did not fit.
            const size_t next = full.find("\r\n", cut.size());
            ASSERT_NE(next, std::string::npos);
            EXPECT_GT(next + 2, limit) << "a whole line that fitted is missing";
        }
    }
}

// After a failed write, /summary counts the records before the first one whose line did not
// reach the target whole: the lines the target holds, and the records skipped by the filter and
// deleted before that one. The same for every /threads=, whether the lines reach the output one
// by one (SQLite's rows, framed in order) or a batch at a time.
TEST_F(Reliability, FileSizeLimitSummaryCountsWhatTheTargetHolds) {
    // Record i holds N = i; it is deleted when i % 7 == 3, skipped by the filter when i % 5 == 0.
    constexpr int kRecords = 30000;
    auto deleted = [](int i) { return i % 7 == 3; };
    auto skipped = [&](int i) { return !deleted(i) && i % 5 == 0; };
    {
        TableWriter w(Path("t.adt"), {{"N", aftInteger}, {"KEEP", aftInteger}, {"S", aftString, 40}});
        for (int i = 0; i < kRecords; ++i) {
            w.Add({Cell::Int(i), Cell::Int(i % 5 == 0 ? 0 : 1), Cell::Text("line " + std::to_string(i * 31) + " of t")},
                  deleted(i));
        }
        w.Finish();
    }
    const std::regex summary(R"(([0-9]+ written, [0-9]+ skipped by the filter, [0-9]+ deleted), [0-9]+\.[0-9] s\n)");
    struct Case {
        const char* format;
        const char* lineOfRecord;  // where the target holds a record's line, N its group
    };
    const Case cases[] = {
        {"/format=text", "\n([0-9]+)\t"},
        {"/format=jsonl", "\\{\"N\":([0-9]+),"},
        {"/format=sqlite", "\n\\(([0-9]+),"},
    };
    for (const Case& c : cases) {
        std::string first;
        for (const char* threads : {"/threads=1", "/threads=2", "/threads=8"}) {
            SCOPED_TRACE(std::string(c.format) + " " + threads);
            const RunResult r = Shell(std::string(R"(ulimit -f 300; exec "$Q" t.adt out.txt /summary /filter=KEEP=1 )") +
                                      c.format + " " + threads);
            EXPECT_EQ(r.exitStatus, 1);
            EXPECT_EQ(r.out, "Cannot write to file \"out.txt\". File too large\n");
            const std::string target = Read(Path("out.txt"));
            // The records whose lines the target holds, in order.
            const std::string text = "\n" + target;
            const std::regex line(c.lineOfRecord);
            std::vector<int> held;
            for (auto m = std::sregex_iterator(text.begin(), text.end(), line); m != std::sregex_iterator(); ++m) {
                held.push_back(std::stoi((*m)[1]));
            }
            ASSERT_FALSE(held.empty());
            // The first record whose line is missing, and what came before it.
            int lost = held.back() + 1;
            while (deleted(lost) || skipped(lost)) ++lost;
            ASSERT_LT(lost, kRecords) << "the limit was not reached";
            int written = 0, filtered = 0, gone = 0;
            for (int i = 0; i < lost; ++i) {
                if (deleted(i)) {
                    ++gone;
                } else if (skipped(i)) {
                    ++filtered;
                } else {
                    ++written;
                }
            }
            EXPECT_EQ(static_cast<int>(held.size()), written) << "the target misses a line before its last";
            std::smatch m;
            ASSERT_TRUE(std::regex_search(r.err, m, summary)) << r.err;
            EXPECT_EQ(m[1], std::to_string(written) + " written, " + std::to_string(filtered) +
                                " skipped by the filter, " + std::to_string(gone) + " deleted");
            if (first.empty()) first = target;
            EXPECT_TRUE(target == first) << "the target differs from that of /threads=1";
        }
    }
}

TEST_F(Reliability, TargetLockedByAnotherConversionIsLeftAlone) {
    Lines(5);
    const std::string before = "another conversion's lines\r\n";
    std::ofstream(Path("out.txt"), std::ios::binary) << before;
    const int fd = open(Path("out.txt").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    const RunResult r = RunQuillex({"t.adt", "out.txt"}, dir_, kHangSeconds);
    close(fd);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "The target file is in use by another conversion.\n");
    EXPECT_EQ(Read(Path("out.txt")), before);

    // Unlocked, the same target is simply replaced.
    const RunResult again = RunQuillex({"t.adt", "out.txt"}, dir_, kHangSeconds);
    EXPECT_EQ(again.exitStatus, 0);
    EXPECT_EQ(Read(Path("out.txt")).substr(0, 9), "0\tline 0\r");
}

// ---- Closed standard streams, paths the system cannot examine ----

TEST_F(Reliability, ClosedStandardOutputIsSaidSo) {
    WithMemo();
    const RunResult r = Shell(R"("$Q" t.adt - >&-)");
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, "Standard output is closed.\n");

    // With standard error closed as well, no file the program opens takes its place.
    const std::string table = Read(Path("t.adt"));
    const RunResult quiet = Shell(R"("$Q" t.adt - >&- 2>&-; echo $? > rc)");
    EXPECT_EQ(Read(Path("rc")), "1\n");
    EXPECT_EQ(Read(Path("t.adt")), table);
}

TEST_F(Reliability, SourcePathTheSystemRefusesIsAnErrorNotAMissingFile) {
    std::string longPath;
    while (longPath.size() < 5000) longPath += "folder/";
    longPath += "t.adt";
    const RunResult r = RunQuillex({longPath, "out.txt"}, dir_, kHangSeconds);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "Cannot open file \"" + longPath + "\". File name too long\n");
    EXPECT_FALSE(std::filesystem::exists(Path("out.txt")));

    // A source that is simply not there is still reported as before.
    const RunResult missing = RunQuillex({"nothing.adt", "out.txt"}, dir_, kHangSeconds);
    EXPECT_EQ(missing.exitStatus, 0);
    EXPECT_EQ(missing.out, "Advantage file not found.\n");
}

// ---- A memo too long to hold ----

namespace longmemo {

constexpr int64_t kLength = int64_t{400} << 20;  // 400 MiB, in a sparse memo file
constexpr int64_t kPiece = int64_t{3} << 18;      // the line writer's piece size

// A table of two records: a short memo, then one of kLength bytes at block 1 (block size 8)
// whose memo file holds `held` of them: zeros but for the given bytes.
void Write(const std::string& dir, int64_t held, const std::vector<std::pair<int64_t, char>>& bytes) {
    tablebuilder::TableOptions options;
    options.memo = tablebuilder::MemoMode::Never;
    tablebuilder::WriteTable(dir + "/t.adt", {{"N", aftInteger}, {"M", aftMemo}},
                             {{{Cell::Int(1), Cell::MemoRef(2, 5)}},
                              {{Cell::Int(2), Cell::MemoRef(1, static_cast<int32_t>(kLength))}}},
                             options);
    const std::string memo = dir + "/t.adm";
    {
        std::ofstream out(memo, std::ios::binary);
        out.write("\0\0\0\0\0\0\0\x08", 8);  // the block size, big-endian
    }
    ASSERT_EQ(truncate(memo.c_str(), 8 + held), 0);
    std::fstream out(memo, std::ios::in | std::ios::out | std::ios::binary);
    for (const auto& [at, c] : bytes) {
        out.seekp(8 + at);
        out.put(c);
    }
    // The short memo at block 2 lies inside the long one's bytes: "short" over its zeros.
    out.seekp(16);
    out.write("short", 5);
}

char ByteAt(const std::string& path, int64_t at) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(at);
    return static_cast<char>(in.get());
}

}  // namespace longmemo

TEST_F(Reliability, LongMemoIsWrittenInBoundedPieces) {
    using namespace longmemo;
    // Qualifiers at the start, on both sides of a piece boundary and at the end: each doubled.
    Write(dir_, kLength, {{0, '"'}, {kPiece - 1, '"'}, {kPiece, '"'}, {kLength - 1, '"'}});
    const RunResult r = RunQuillex({"t.adt", "out.txt", "/qualifier=\\34"}, dir_, kHangSeconds);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    // A held value would take the memo's size two or three times over.
    EXPECT_LT(r.maxRssKiB, 256 * 1024) << "peak resident size in KiB";

    const std::string target = Path("out.txt");
    const std::string first = "\"1\"\t\"short\"\r\n";
    const int64_t size = static_cast<int64_t>(std::filesystem::file_size(target));
    // The first line, "2" qualified, TAB, the opening quote, the memo with four quotes doubled,
    // the closing quote and the line's end.
    EXPECT_EQ(size, static_cast<int64_t>(first.size()) + 5 + kLength + 4 + 1 + 2);
    std::string head(first.size() + 7, '\0');
    std::ifstream(target, std::ios::binary).read(head.data(), static_cast<std::streamsize>(head.size()));
    EXPECT_EQ(head, first + "\"2\"\t\"\"\"");
    const int64_t memoStart = static_cast<int64_t>(first.size()) + 5;
    // The quotes of the piece boundary: at kPiece - 1 (+1 for the first doubled quote).
    EXPECT_EQ(ByteAt(target, memoStart + kPiece - 1 + 1), '"');
    EXPECT_EQ(ByteAt(target, memoStart + kPiece - 1 + 2), '"');
    EXPECT_EQ(ByteAt(target, memoStart + kPiece + 2), '"');
    EXPECT_EQ(ByteAt(target, memoStart + kPiece + 3), '"');
    EXPECT_EQ(ByteAt(target, memoStart + kPiece + 4), '\0');
    EXPECT_EQ(ByteAt(target, size - 6), '\0');
    EXPECT_EQ(ByteAt(target, size - 5), '"');
    EXPECT_EQ(ByteAt(target, size - 4), '"');
    EXPECT_EQ(ByteAt(target, size - 3), '"');
    EXPECT_EQ(ByteAt(target, size - 2), '\r');
    std::filesystem::remove(target);
}

TEST_F(Reliability, LongMemoCutUnderStrictLeavesNoPartOfItsLine) {
    using namespace longmemo;
    // The memo file holds 300 MiB of the 400: without /strict the line has them and a warning.
    Write(dir_, int64_t{300} << 20, {{0, 'A'}});
    RunResult r = RunQuillex({"t.adt", "out.txt", "/strict"}, dir_, kHangSeconds);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "1 memo value reaches past the end of memo file \"t.adm\" and was cut.\n");
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(Path("out.txt"), bytes));
    EXPECT_EQ(bytes, "1\tshort\r\n");  // the long line, written in pieces, was taken back

    r = RunQuillex({"t.adt", "out.txt"}, dir_, kHangSeconds);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.err, "Warning: 1 memo value reaches past the end of memo file \"t.adm\" and was cut.\n");
    EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(Path("out.txt"))),
              9 + 2 + (int64_t{300} << 20) + 2);
    std::filesystem::remove(Path("out.txt"));
}

}  // namespace
}  // namespace qz::test
