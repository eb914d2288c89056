// /threads=N changes nothing that can be observed: generated tables (every field type, deleted
// records, memos, a memo written in pieces, Numeric texts that are no numbers, cut tables, a
// missing memo file, a record stored encrypted) converted with 1, 2 and 7 threads, in every
// format and with filters (NOW, RANDOM, one that fails at a chosen record), give the same target
// bytes, the same standard output and error and the same exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "ConvertFixture.h"
#include "RoundTripSupport.h"
#include "RoundTripTable.h"
#include "app/ParallelRecords.h"
#include "platform/Cores.h"

namespace qz::test {
namespace {

using namespace roundtrip;
using tablebuilder::TableOptions;

constexpr int kRecords = 4600;  // enough for the threaded loop, in batches of a few hundred

struct TableCase {
    const char* name;
    std::vector<std::vector<std::string>> optionSets;
};

class Threads : public ConvertFixture {
protected:
    // The round-trip table's fields and a long text field, so that a batch holds a few hundred
    // records; records made from the round-trip records, every seventh deleted.
    std::string MakeTable(const std::string& name, TableOptions options = {}, int encryptedAt = 0,
                          int recordCount = kRecords) {
        std::vector<FieldSpec> fields = Fields();
        fields.push_back({"PAD", aftString, 900});
        const auto base = Records();
        std::vector<RecordSpec> records;
        for (int i = 1; i <= recordCount; ++i) {
            RecordSpec r = base[static_cast<size_t>(i) % base.size()];
            r.values.resize(fields.size() - 1, Cell::Null());
            r.values[0] = Cell::Int(i);
            r.values.push_back(Cell::Text(std::string(static_cast<size_t>(i % 900), 'p')));
            r.deleted = i % 7 == 0;
            if (i % 1000 == 500) r.values[2] = Cell::Text("abc");  // a Numeric text that is no number
            if (i == 3000) r.values[7] = Cell::Memo("\"q\"" + std::string(1'000'000, 'm') + "\"q\"");
            if (i == encryptedAt) r.patches = {{0, "\x07"}};
            records.push_back(std::move(r));
        }
        return Table(fields, records, std::move(options), name);
    }

    // Standard output, standard error, exit status and target bytes of a run.
    std::string Outcome(const std::vector<std::string>& args) {
        std::filesystem::remove(Path("out.txt"));
        const RunResult r = RunQuillex(args, dir_);
        std::string target = "<none>";
        if (std::filesystem::exists(Path("out.txt"))) target = ReadFile(Path("out.txt"));
        // /summary's seconds differ from run to run.
        static const std::regex seconds(R"(, [0-9]+\.[0-9] s\n)");
        return "exit " + std::to_string(r.exitStatus) + "\nout:\n" + r.out +
               "err:\n" + std::regex_replace(r.err, seconds, ", S s\n") + "target:\n" + target;
    }

    void ExpectSameForEveryThreadCount(const std::string& table, const std::vector<std::vector<std::string>>& sets) {
        for (const auto& options : sets) {
            std::string trace = table;
            for (const std::string& o : options) trace += " " + o;
            SCOPED_TRACE(trace);
            std::vector<std::string> args = {table, "out.txt"};
            args.insert(args.end(), options.begin(), options.end());
            args.push_back("/threads=1");
            const std::string one = Outcome(args);
            for (const char* n : {"/threads=2", "/threads=7"}) {
                args.back() = n;
                const std::string many = Outcome(args);
                // Compared whole, but reported by their beginnings: a difference is shown there.
                EXPECT_TRUE(many == one) << n << "\n" << many.substr(0, 2000) << "\n--- with /threads=1:\n"
                                         << one.substr(0, 2000);
            }
        }
    }
};

TEST_F(Threads, EveryFormatAndFilter) {
    const std::string t = MakeTable("all");
    ExpectSameForEveryThreadCount(
        t, {{"/h", "/f"},
            {"/h", "/qualifier=\\34", "/utf8", "/exactnumbers", "/escape", "/binary=base64"},
            {"/format=jsonl"},
            {"/format=postgresql"},
            {"/format=sqlite", "/summary"},
            {"/format=parquet"},
            {"/format=parquet", "/compression=snappy", "/rowgroup=1"},
            {"/h", "/filter=(CITY<>'x')AND(ID>100)AND(ID<4000)"},
            {"/fields=ID;MEM;DBL", "/filter=NOW>0"},
            {"/filter=RANDOM(3)=1"},
            {"/where=RANDOM(10)>5"},
            {"/where=CITY<>\"RANDOM\""},
            // Fails at the record with ID 2500 (its line and the ones after it not written).
            {"/filter=1/(ID-2500)<>0"},
            {"/format=parquet", "/rowgroup=1", "/filter=1/(ID-2500)<>0"},
            // Under /strict the first Numeric text that is no number ends the run there.
            {"/format=jsonl", "/strict"},
            {"/format=postgresql", "/strict"},
            {"/format=parquet", "/strict"}});
}

// Every format in every way of running gives the target of the one table converted with one
// thread: /threads=N, the table's folder converted by /alltables into a target folder (with one
// thread and several) and, for the scripts, into the stream "-".
TEST_F(Threads, EveryFormatInEveryWayOfRunning) {
    std::filesystem::create_directory(Path("db"));
    MakeTable("db/t", {}, 0, 3100);  // the memo written in pieces included
    struct Format {
        std::vector<std::string> options;
        const char* file;  // in the target folder
        bool script;
    };
    const Format formats[] = {
        {{"/h", "/f"}, "t.txt", false},
        {{"/h", "/qualifier=\\34", "/utf8", "/exactnumbers", "/escape", "/binary=base64"}, "t.txt", false},
        {{"/format=jsonl"}, "t.jsonl", false},
        {{"/format=postgresql"}, "t.sql", true},
        {{"/format=sqlite"}, "t.sql", true},
        {{"/format=parquet", "/rowgroup=1"}, "t.parquet", false},
    };
    auto run = [&](std::vector<std::string> args, const Format& f, const char* way) {
        args.insert(args.end(), f.options.begin(), f.options.end());
        args.emplace_back(way);
        return RunQuillex(args, dir_);
    };
    for (const Format& f : formats) {
        std::string trace;
        for (const std::string& o : f.options) trace += " " + o;
        SCOPED_TRACE(trace);
        std::filesystem::remove(Path("one.out"));
        const RunResult one = run({"db/t.adt", "one.out"}, f, "/threads=1");
        ASSERT_EQ(one.exitStatus, 0) << one.out << one.err;
        const std::string wanted = ReadFile(Path("one.out"));
        ASSERT_FALSE(wanted.empty());

        std::filesystem::remove(Path("many.out"));
        const RunResult many = run({"db/t.adt", "many.out"}, f, "/threads=5");
        EXPECT_EQ(many.exitStatus, 0);
        EXPECT_EQ(many.out + many.err, one.out + one.err);
        EXPECT_TRUE(ReadFile(Path("many.out")) == wanted) << "/threads=5";
        for (const char* threads : {"/threads=1", "/threads=5"}) {
            std::filesystem::remove_all(Path("out"));
            const RunResult folder = run({"db", "out", "/alltables"}, f, threads);
            EXPECT_EQ(folder.exitStatus, 0) << folder.err;
            EXPECT_TRUE(ReadFile(Path(std::string("out/") + f.file)) == wanted)
                << "/alltables into a folder " << threads;
            if (!f.script) continue;
            // In the stream the table's script is a savepoint of the stream's one transaction.
            std::string streamed = wanted;
            const size_t begin = streamed.find("BEGIN;\n");
            ASSERT_NE(begin, std::string::npos);
            streamed.replace(begin, 7, "SAVEPOINT quillex_table;\n");
            ASSERT_EQ(streamed.substr(streamed.size() - 8), "COMMIT;\n");
            streamed.replace(streamed.size() - 8, 8, "RELEASE SAVEPOINT quillex_table;\n");
            const bool postgres = f.options[0] == "/format=postgresql";
            streamed = (postgres ? "\\set ON_ERROR_STOP on\nBEGIN;\n" : ".bail on\nBEGIN;\n") + streamed + "COMMIT;\n";
            const RunResult stream = run({"db", "-", "/alltables"}, f, threads);
            EXPECT_EQ(stream.exitStatus, 0) << stream.err;
            EXPECT_TRUE(stream.out == streamed) << "/alltables into - " << threads;
        }
    }
}

TEST_F(Threads, CutTablesAndMissingMemos) {
    // The header announces more records than the file holds; the last record is cut short.
    TableOptions more;
    more.recordCount = kRecords + 100;
    const std::string announced = MakeTable("announced", more);
    const std::string cut = MakeTable("cut");
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) - 500);
    const std::string memoless = MakeTable("memoless");
    std::filesystem::remove(Path("memoless.adm"));
    for (const std::string& t : {announced, cut}) {
        ExpectSameForEveryThreadCount(
            t, {{"/h"}, {"/format=sqlite"}, {"/strict"}, {"/summary", "/filter=ID>4000"}, {"/strict", "/summary"}});
    }
    ExpectSameForEveryThreadCount(memoless, {{"/h"}, {"/format=jsonl"}, {"/format=parquet"}, {"/strict"},
                                             {"/filter=ID>4500", "/strict"}});
}

TEST_F(Threads, RecordStoredEncrypted) {
    TableOptions locked;
    locked.password = "Secret";
    const std::string t = MakeTable("locked", locked, 2222);
    ExpectSameForEveryThreadCount(t, {{"/ignorepassword"},
                                      {"/ignorepassword", "/format=postgresql"},
                                      {"/password=Secret", "/summary"},
                                      {"/password=Secret", "/format=sqlite"},
                                      {"/password=Secret", "/format=parquet"},
                                      {}});
    // With the password as without it, the run ends at that record, the lines before it kept.
    const RunResult r = RunQuillex({t, "out.txt", "/password=Secret", "/threads=2"}, dir_);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "Record 2222 is stored encrypted.\n");
    std::string target;
    ASSERT_TRUE(ReadWholeFile(Path("out.txt"), target));
    EXPECT_EQ(target.substr(0, 2), "1\t");
    const size_t last = target.rfind('\n', target.size() - 2);
    EXPECT_EQ(target.substr(last + 1, 5), "2221\t") << "the last line is not that of record 2221";
}

// Threads beyond a few per core are not started: /threads=1024 converts as the most threads that
// help do, with the same bytes and no more memory (each thread would hold a batch and a reader
// of its own).
TEST_F(Threads, ThreadsBeyondAFewPerCoreCostNothing) {
    const std::string t = MakeTable("many");
    const std::string useful = "/threads=" + std::to_string(kThreadsPerCore * UsableCores());
    const std::string one = Outcome({t, "out.txt", "/h", "/threads=1"});
    long peak[2] = {};
    int i = 0;
    for (const std::string& threads : {useful, std::string("/threads=1024")}) {
        SCOPED_TRACE(threads);
        EXPECT_EQ(Outcome({t, "out.txt", "/h", threads}), one);
        std::filesystem::remove(Path("out.txt"));
        // The kernel counts the spawning process's memory into a child's peak: quillex is started
        // from a small process that reports the peak of quillex alone.
        const RunResult r = RunShell(
            "python3 -c 'import os, sys\npid = os.fork()\nif pid == 0: os.execv(sys.argv[1], sys.argv[1:])\n"
            "print(os.wait4(pid, 0)[2].ru_maxrss)' \"$Q\" '" + t + "' out.txt /h " + threads,
            dir_);
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        peak[i++] = std::stol(r.out);
    }
    EXPECT_LE(peak[1], peak[0] + 4 * 1024) << "peak memory in KiB, " << useful << ": " << peak[0]
                                           << ", /threads=1024: " << peak[1];
}

}  // namespace
}  // namespace qz::test
