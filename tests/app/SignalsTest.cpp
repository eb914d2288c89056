// A signal that stops a run (interrupt, terminate, hang-up, a broken pipe when the run writes
// files of its own) leaves every target on its last whole line, says "The run was interrupted."
// and ends with 128 plus the signal's number: runs on a large table, on one thread and on two,
// and a whole folder, each stopped once output has appeared, at different points
// to catch the moment a block is being written; and a run blocked on a pipe nobody reads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "ConvertFixture.h"
#include "NeedProgram.h"
#include "RoundTripSupport.h"

namespace qz::test {
namespace {

using tablebuilder::Cell;
using tablebuilder::FieldSpec;
using tablebuilder::TableWriter;

constexpr int kRecords = 200'000;

// The NAME of record i, and the line the default options write for it.
std::string NameOf(int i) { return "name " + std::to_string(i) + std::string(static_cast<size_t>(40 + i % 17), 'x'); }
std::string LineOf(int i) { return std::to_string(i) + "\t" + NameOf(i) + "\r\n"; }

// A filter that every record passes, slow enough that a run lasts a few seconds: the signal
// always comes while records are still being converted.
std::string SlowFilter() {
    std::string filter = "(ID>0)";
    for (int i = 0; i < 120; ++i) filter += "AND(NAME<>'nobody " + std::to_string(i) + "')";
    return "/filter=" + filter;
}

// A quillex started in the background, its standard output and error in files (or standard
// output into a pipe).
class Background {
public:
    Background(const std::vector<std::string>& args, const std::string& workdir, int standardOutput = -1) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (standardOutput >= 0) {
            posix_spawn_file_actions_adddup2(&actions, standardOutput, 1);
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, (workdir + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0644);
        }
        posix_spawn_file_actions_addopen(&actions, 2, (workdir + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addchdir_np(&actions, workdir.c_str());
        std::vector<std::string> argvText{QUILLEX_BINARY};
        argvText.insert(argvText.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : argvText) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envText = ChildEnvironment();
        std::vector<char*> envp;
        for (std::string& e : envText) envp.push_back(e.data());
        envp.push_back(nullptr);
        const int rc = posix_spawn(&pid_, QUILLEX_BINARY, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) throw std::runtime_error("cannot start quillex");
        workdir_ = workdir;
    }
    ~Background() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // Waits until the file holds at least `bytes` bytes; false when the run ended first or 30
    // seconds passed.
    bool WaitForOutput(const std::string& file, uintmax_t bytes) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            std::error_code ec;
            if (std::filesystem::file_size(file, ec) >= bytes && !ec) return true;
            if (waitpid(pid_, &status_, WNOHANG) == pid_) {
                pid_ = 0;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }
    // Sends the signal and waits for the end (killed after 30 seconds); the exit status, 128 plus
    // the signal's number when a signal ended it.
    int Stop(int signal) {
        if (pid_ > 0) kill(pid_, signal);
        return Wait();
    }
    int Wait() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (pid_ > 0) {
            if (waitpid(pid_, &status_, WNOHANG) == pid_) {
                pid_ = 0;
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the run did not end within 30 seconds of the signal";
                kill(pid_, SIGKILL);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    }
    std::string Out() const { return Read("stdout"); }
    std::string Err() const { return Read("stderr"); }

private:
    std::string Read(const std::string& name) const {
        std::string text;
        ReadWholeFile(workdir_ + "/" + name, text);
        return text;
    }
    pid_t pid_ = 0;
    int status_ = 0;
    std::string workdir_;
};

class Signals : public ConvertFixture {
protected:
    // A table of kRecords records: ID and a NAME that LineOf writes.
    std::string BigTable(const std::string& name) {
        const std::string path = Path(name + ".adt");
        TableWriter w(path, {{"ID", aftInteger}, {"NAME", aftString, 72}});
        for (int i = 1; i <= kRecords; ++i) w.Add({Cell::Int(i), Cell::Text(NameOf(i))});
        w.Finish();
        return path;
    }

    // The target holds the lines of the first records and nothing else: a whole number of lines,
    // each the line of its record, fewer than the table's.
    static void ExpectWholeLines(const std::string& target) {
        SCOPED_TRACE(target);
        std::string text;
        ASSERT_TRUE(ReadWholeFile(target, text));
        ASSERT_FALSE(text.empty());
        size_t at = 0;
        int record = 0;
        while (at < text.size()) {
            const std::string expected = LineOf(++record);
            ASSERT_EQ(text.compare(at, expected.size(), expected), 0)
                << "line " << record << " differs or is cut: \"" << text.substr(at, 120) << "\"";
            at += expected.size();
        }
        EXPECT_LT(record, kRecords);  // the run was stopped before its end
    }
};

struct StopCase {
    const char* name;
    int signal;
    std::vector<std::string> options;
};

TEST_F(Signals, TargetEndsOnItsLastWholeLine) {
    const std::string table = BigTable("big");
    const StopCase cases[] = {
        {"terminate", SIGTERM, {}},
        {"interrupt", SIGINT, {}},
        {"hang-up", SIGHUP, {}},
        {"broken pipe", SIGPIPE, {}},
        {"terminate, two threads", SIGTERM, {"/threads=2"}},
        {"interrupt, two threads", SIGINT, {"/threads=2"}},
    };
    for (const StopCase& c : cases) {
        // Stopped at different points: once the first block has been written, and the second.
        for (const uintmax_t after : {uintmax_t{1}, (uintmax_t{1} << 20) + 1}) {
            SCOPED_TRACE(std::string(c.name) + ", after " + std::to_string(after) + " bytes");
            std::filesystem::remove(Path("out.txt"));
            std::vector<std::string> args = {table, "out.txt", SlowFilter()};
            args.insert(args.end(), c.options.begin(), c.options.end());
            Background run(args, dir_);
            ASSERT_TRUE(run.WaitForOutput(Path("out.txt"), after)) << run.Out() << run.Err();
            EXPECT_EQ(run.Stop(c.signal), 128 + c.signal) << run.Err();
            EXPECT_EQ(run.Out(), "The run was interrupted.\n");
            ExpectWholeLines(Path("out.txt"));
        }
    }
}

// The tables of a folder, two side by side: each file begun is cut back to whole lines and
// reported failed, the tables not begun get no file, and the run ends as interrupted.
TEST_F(Signals, FolderRunReportsUnfinishedTablesFailed) {
    std::filesystem::create_directory(Path("db"));
    const std::string made = BigTable("big");
    for (const char* name : {"a", "b", "c"}) std::filesystem::copy_file(made, Path(std::string("db/") + name + ".adt"));
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        std::filesystem::remove_all(Path("out"));
        Background run({"db", "out", "/alltables", "/jobs=2", "/threads=1", SlowFilter()}, dir_);
        ASSERT_TRUE(run.WaitForOutput(Path("out/a.txt"), 1) && run.WaitForOutput(Path("out/b.txt"), 1))
            << run.Out() << run.Err();
        EXPECT_EQ(run.Stop(signal), 128 + signal) << run.Err();
        EXPECT_EQ(run.Out(), "The run was interrupted.\n");
        ExpectWholeLines(Path("out/a.txt"));
        ExpectWholeLines(Path("out/b.txt"));
        EXPECT_FALSE(std::filesystem::exists(Path("out/c.txt")));
        const std::string err = run.Err();
        for (const char* table : {"a.adt", "b.adt", "c.adt"}) {
            EXPECT_NE(err.find(std::string(table) + ": failed: The run was interrupted.\n"), std::string::npos)
                << err;
        }
        EXPECT_NE(err.find("3 tables, 3 failed: "), std::string::npos) << err;
    }
}

// A whole database's stream stopped by a signal commits nothing: its COMMIT is never written, the
// table done is reported not committed, the one stopped interrupted; sqlite3 keeps no table.
TEST_F(Signals, StoppedStreamCommitsNothing) {
    if (roundtrip::Shell("command -v sqlite3 >/dev/null 2>&1") != 0) QZ_SKIP_OR_FAIL_IN_CI("sqlite3 is not installed");
    std::filesystem::create_directory(Path("db"));
    std::filesystem::copy_file(BigTable("big"), Path("db/b.adt"));
    tablebuilder::WriteTable(Path("db/a.adt"), {{"ID", aftInteger}}, {{{Cell::Int(1)}}});
    Background run({"db", "-", "/alltables", "/format=sqlite", "/jobs=1", "/threads=1", SlowFilter()}, dir_);
    ASSERT_TRUE(run.WaitForOutput(Path("stdout"), 60)) << run.Err();  // the small table's part
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(run.Stop(SIGTERM), 128 + SIGTERM) << run.Err();
    const std::string stream = run.Out();
    EXPECT_NE(stream.find("RELEASE SAVEPOINT quillex_table;\n"), std::string::npos) << stream.substr(0, 300);
    EXPECT_EQ(stream.find("COMMIT;"), std::string::npos);
    const std::string err = run.Err();
    EXPECT_NE(err.find("a.adt: failed: The stream ended before its COMMIT: nothing of the run is committed.\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("b.adt: failed: The run was interrupted.\n"), std::string::npos) << err;
    roundtrip::WriteFile(Path("stream.sql"), stream);
    EXPECT_EQ(roundtrip::Shell("sqlite3 '" + Path("s.db") + "' < '" + Path("stream.sql") + "' > /dev/null 2>&1"), 0);
    roundtrip::WriteFile(Path("q.sql"), "SELECT count(*) FROM sqlite_master;\n");
    roundtrip::Shell("sqlite3 '" + Path("s.db") + "' < '" + Path("q.sql") + "' > '" + Path("q.out") + "'");
    EXPECT_EQ(roundtrip::ReadFile(Path("q.out")), "0\n");
}

// A run whose standard output is a pipe that nobody reads waits in a write: a signal still ends
// it, at once.
TEST_F(Signals, EndsAWriteThatWaitsOnAFullPipe) {
    const std::string table = BigTable("big");
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    Background run({table, "-"}, dir_, pipeEnds[1]);
    close(pipeEnds[1]);
    // The pipe is full (64 KiB) long before the table is written; give the run time to get there.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(run.Stop(SIGTERM), 128 + SIGTERM);
    close(pipeEnds[0]);
    EXPECT_EQ(run.Err(), "The run was interrupted.\n");
}

}  // namespace
}  // namespace qz::test
