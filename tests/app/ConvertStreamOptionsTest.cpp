// End-to-end tests of the target "-" (standard output), the checks of the source, /filterfile=
// and /progress.
#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>

#include "ConvertFixture.h"

namespace qz::test {
namespace {

using tablebuilder::Cell;
using tablebuilder::FieldSpec;
using tablebuilder::RecordSpec;

// The fixture adds one four-record table shared by the stream, filter and progress tests.
class ConvertStreamOptions : public ConvertFixture {
protected:
    // Two Paris rows, one Rome row and a deleted Oslo row give /progress one count of each kind.
    // The Null memo of record 2 checks that a missing memo still writes an empty field.
    std::string Sample() {
        return Table({{"ID", aftInteger}, {"CITY", aftString, 10}, {"NOTE", aftMemo}},
                     {
                         {{Cell::Int(1), Cell::Text("Paris"), Cell::Memo("first")}},
                         {{Cell::Int(2), Cell::Text("Rome"), Cell::Null()}},
                         {{Cell::Int(3), Cell::Text("Oslo"), Cell::Memo("gone")}, true},
                         {{Cell::Int(4), Cell::Text("Paris"), Cell::Memo("last")}},
                     });
    }
};

// Runs quillex with its standard output and standard error on the given descriptors; returns
// the exit status (128 + the signal when a signal ended it; kSanitizerExitCode after a
// sanitizer's finding).
int RunOn(const std::vector<std::string>& args, int outFd, int errFd, const std::string& workdir) {
    // The file actions run in the child between fork and exec, so the test's own descriptors 1 and
    // 2 are left alone.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Any descriptor can become the child's standard output or error this way: a memo file, a file
    // or a pseudo-terminal.
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    // addchdir_np, a glibc extension, sets the child's working folder, so relative paths in the
    // arguments resolve against the test folder.
    posix_spawn_file_actions_addchdir_np(&actions, workdir.c_str());
    // The arguments are copied into strings of their own because exec takes non-const char*;
    // argv[0] is the binary path.
    std::vector<std::string> argvText = {QUILLEX_BINARY};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText = ChildEnvironment();
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns an error number rather than setting errno; -1 is no exit status a waited
    // child can give.
    const int rc = posix_spawn(&pid, QUILLEX_BINARY, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // For a child ended by a signal this gives 128 + the signal number, the same value bash
    // reports.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The script is wrapped in single quotes for bash -c, so it must not itself contain a single
// quote. Only bash's standard output is collected; its exit status is not.
std::string Bash(const std::string& script) {
    std::string out;
    FILE* p = popen(("bash -c '" + script + "'").c_str(), "r");
    if (!p) return "<no bash>";
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    pclose(p);
    return out;
}

// The file target and "-" must give the same bytes; no file named "-" appears, and standard error
// stays empty.
TEST_F(ConvertStreamOptions, DashWritesTheTextToStandardOutput) {
    const std::string t = Sample();
    const std::string expected = "ID\tCITY\tNOTE\r\n1\tParis\tfirst\r\n2\tRome\t\r\n4\tParis\tlast\r\n";
    EXPECT_EQ(Convert(t, {"/h"}), expected);
    const RunResult r = RunQuillex({t, "-", "/h"}, dir_);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(std::filesystem::exists(Path("-")));
}

// With "-" as the target, standard output carries only table text, so every message moves to
// standard error. A missing source still exits with 0.
TEST_F(ConvertStreamOptions, DashSendsEveryMessageToStandardError) {
    const std::string t = Sample();
    RunResult r = RunQuillex({Path("missing.adt"), "-"}, dir_);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Advantage file not found.\n");

    // An error after lines were written: the lines stay on standard output, the message goes apart.
    r = RunQuillex({t, "-", "/h", "/where=(ID=1"}, dir_);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "ID\tCITY\tNOTE\r\n");
    // "(" is never closed: no operator stands outside parentheses and the text is no call.
    EXPECT_EQ(r.err, "Compile error: syntax fault.\n");

    // The code page is checked before anything is written, so standard output stays empty.
    r = RunQuillex({t, "-", "/codepage=7"}, dir_);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Unknown code page 7.\n");
}

// Standard output is the memo file itself, opened for appending. The refusal shows that "-" is
// checked by the file behind descriptor 1, not by its name, and the memo is left unchanged.
TEST_F(ConvertStreamOptions, DashIsCheckedAgainstTheSourceAndItsMemoFile) {
    const std::string t = Sample();
    std::string memoBefore;
    ASSERT_TRUE(ReadWholeFile(Path("t.adm"), memoBefore));
    const int memo = open(Path("t.adm").c_str(), O_WRONLY | O_APPEND);
    const int err = open(Path("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(memo, 0);
    ASSERT_GE(err, 0);
    EXPECT_EQ(RunOn({t, "-"}, memo, err, dir_), 1);
    close(memo);
    close(err);
    std::string memoAfter, message;
    ASSERT_TRUE(ReadWholeFile(Path("t.adm"), memoAfter));
    ASSERT_TRUE(ReadWholeFile(Path("err.txt"), message));
    EXPECT_EQ(memoAfter, memoBefore);
    EXPECT_EQ(message, "The target file is the source table or its memo file.\n");
}

// "-" as the source is not read as standard input. A FIFO and the character device /dev/null are
// refused as well, with exit status 1 and no target.
TEST_F(ConvertStreamOptions, ASourceThatIsNoRegularFile) {
    const std::string t = Sample();
    RunResult r = RunQuillex({"-", Path("out.txt")}, dir_);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "The source table must be a regular file.\n");
    EXPECT_FALSE(std::filesystem::exists(Path("out.txt")));

    ASSERT_EQ(mkfifo(Path("pipe.adt").c_str(), 0644), 0);
    r = RunQuillex({Path("pipe.adt"), Path("out.txt")}, dir_);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "The source table must be a regular file.\n");
    EXPECT_FALSE(std::filesystem::exists(Path("out.txt")));

    r = RunQuillex({"/dev/null", "-"}, dir_);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, "The source table must be a regular file.\n");

    // A folder and a missing file are still not found.
    std::filesystem::create_directory(Path("folder.adt"));
    r = RunQuillex({Path("folder.adt"), Path("out.txt")}, dir_);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, "Advantage file not found.\n");
    EXPECT_FALSE(std::filesystem::exists(Path("out.txt")));
}

// 20,000 records overfill the pipe buffers, so the converter is still writing when head exits
// after 10 bytes. PIPESTATUS[0] is the converter's status, and 141 is 128 + SIGPIPE (13).
TEST_F(ConvertStreamOptions, AClosedPipeEndsTheRunAsTheBrokenPipeSignalDoes) {
    std::vector<RecordSpec> records;
    for (int i = 0; i < 20000; ++i) records.push_back({{Cell::Int(i), Cell::Text("some text to fill pipes")}});
    const std::string t = Table({{"ID", aftInteger}, {"S", aftString, 30}}, records);
    const std::string run = std::string(QUILLEX_BINARY) + " " + t + " - | head -c 10 >/dev/null; echo ${PIPESTATUS[0]}";
    EXPECT_EQ(Bash(run), "141\n");
    // Also when the caller had the signal ignored.
    EXPECT_EQ(Bash("trap \"\" PIPE; " + run), "141\n");
}

// One filter file ends in CR LF and the other in LF, and both work; the second is named relative
// to the working folder, in an upper-case option.
TEST_F(ConvertStreamOptions, FilterFile) {
    const std::string t = Sample();
    std::ofstream(Path("paris.flt"), std::ios::binary) << "CITY=Paris\r\n";
    std::ofstream(Path("rome.flt"), std::ios::binary) << "CITY=Rome\n";
    const std::string paris = "1\tParis\tfirst\r\n4\tParis\tlast\r\n";
    const std::string rome = "2\tRome\t\r\n";
    EXPECT_EQ(Convert(t, {"/filterfile=" + Path("paris.flt")}), paris);
    EXPECT_EQ(Convert(t, {"/FILTERFILE=rome.flt"}), rome);
    // The latest of /filter=, /where= and /filterfile= wins.
    EXPECT_EQ(Convert(t, {"/where=CITY=Rome", "/filterfile=paris.flt"}), paris);
    EXPECT_EQ(Convert(t, {"/filterfile=paris.flt", "/where=CITY=Rome"}), rome);
    EXPECT_EQ(Convert(t, {"/filterfile=paris.flt", "/filter=CITY=Rome"}), rome);
    // A file that is overridden is not read.
    EXPECT_EQ(Convert(t, {"/filterfile=missing.flt", "/filter=CITY=Rome"}), rome);
}

// Ten records with IDs 0 to 9; the 8,500 alternatives use IDs from 1000000000 up, so only ID=3 and
// ID=7 can match.
TEST_F(ConvertStreamOptions, FilterFileLongerThanAnArgumentMayBe) {
    std::vector<RecordSpec> records;
    for (int i = 0; i < 10; ++i) records.push_back({{Cell::Int(i)}});
    const std::string t = Table({{"ID", aftInteger}}, records);
    // 8,500 alternatives, about 141 KiB: more than Linux passes in one argument.
    std::string filter = "(ID=3)";
    for (int i = 0; i < 8500; ++i) filter += "OR(ID=" + std::to_string(1000000000 + i) + ")";
    filter += "OR(ID=7)";
    // Linux limits one argument to 128 KiB, so this size shows that the filter could not have been
    // given as /filter=.
    ASSERT_GT(filter.size(), 128u * 1024u);
    std::ofstream(Path("long.flt"), std::ios::binary) << filter << "\n";
    EXPECT_EQ(Convert(t, {"/filterfile=long.flt"}), "3\r\n7\r\n");
}

// Both failures exit with 1 before the target is created; the message quotes the name as given and
// adds the system's error text.
TEST_F(ConvertStreamOptions, FilterFileThatCannotBeRead) {
    const std::string t = Sample();
    std::string console;
    EXPECT_EQ(Convert(t, {"/filterfile=missing.flt"}, 1, &console), "<none>");
    EXPECT_EQ(console, "Cannot open file \"missing.flt\". No such file or directory\n");
    std::filesystem::create_directory(Path("folder.flt"));
    EXPECT_EQ(Convert(t, {"/filterfile=folder.flt"}, 1, &console), "<none>");
    EXPECT_EQ(console, "Cannot open file \"folder.flt\". Is a directory\n");
}

// Standard error is a pipe here, so /progress is silent and the filtered output is unchanged.
TEST_F(ConvertStreamOptions, ProgressWritesNothingWhenStandardErrorIsNoTerminal) {
    const std::string t = Sample();
    const RunResult r = RunQuillex({t, Path("out.txt"), "/progress", "/where=CITY=Paris"}, dir_);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    std::string text;
    ASSERT_TRUE(ReadWholeFile(Path("out.txt"), text));
    EXPECT_EQ(text, "1\tParis\tfirst\r\n4\tParis\tlast\r\n");
}

// openpty makes the slave side the child's standard error, so the converter sees a terminal there.
TEST_F(ConvertStreamOptions, ProgressOnATerminalEndsWithTheCounts) {
    const std::string t = Sample();
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const int out = open(Path("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_EQ(RunOn({t, "-", "/progress", "/where=CITY=Paris"}, out, slave, dir_), 0);
    close(out);
    // The slave is closed in the parent so that the master reports end of data once the child has
    // exited; otherwise the read loop would block.
    close(slave);
    std::string err;
    char buffer[4096];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) err.append(buffer, static_cast<size_t>(n));
    close(master);
    // The terminal turns LF into CR LF.
    EXPECT_TRUE(std::regex_match(err, std::regex("2 written, 1 skipped by the filter, 1 deleted, [0-9]+\\.[0-9] s\r\n")))
        << err;
    std::string text;
    ASSERT_TRUE(ReadWholeFile(Path("out.txt"), text));
    EXPECT_EQ(text, "1\tParis\tfirst\r\n4\tParis\tlast\r\n");
}

}  // namespace
}  // namespace qz::test
