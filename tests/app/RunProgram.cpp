/*
 * Starts a program as a child process with posix_spawn, its standard output and standard error on
 * two pipes that DrainPipes reads until both close, then reaps it with wait4 to record the exit
 * status, wall time, CPU time and peak memory. ChildEnvironment hands the child the test's own
 * environment with the sanitizers' exit status appended to their option variables. After each run,
 * RunProgram checks that status and HoldsSanitizerReport's scan of standard error, and either one
 * fails the current test. RunQuillex and RunShell are thin entries into RunProgram; ReadWholeFile
 * and MakeTempFolder are file helpers for the tests.
 */
#include "RunProgram.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

// POSIX leaves it to the program to declare environ; ChildEnvironment walks it.
extern char** environ;

namespace qz::test {

namespace {

// Collects both pipes until they close; kills the child once the deadline has passed.
void DrainPipes(int outFd, int errFd, pid_t pid, std::chrono::steady_clock::time_point deadline,
                RunResult& result) {
    // Index 0 is standard output and index 1 standard error; the read below picks result.out or
    // result.err by that index.
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    // Counts the pipes not yet at end of file; collection ends only when both have closed.
    int open = 2;
    bool killed = false;
    char buffer[65536];
    while (open > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The child is killed only once; after that poll waits with no timeout, because the killed
        // child's pipes close. Before the deadline each wait is at most 1000 ms, so the deadline
        // is checked at least once a second.
        if (left.count() <= 0 && !killed) {
            kill(pid, SIGKILL);
            killed = true;
        }
        // A failing poll ends collection with whatever has been read so far.
        if (poll(fds, 2, killed ? -1 : static_cast<int>(std::min<int64_t>(left.count(), 1000))) < 0) break;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP and POLLERR are included so that a closed pipe is read once more, gets 0 and
            // is retired; an fd of -1 makes poll skip that entry.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
            }
        }
    }
}

}  // namespace

std::vector<std::string> ChildEnvironment() {
    // Example: ASAN_OPTIONS=detect_leaks=1 becomes ASAN_OPTIONS=detect_leaks=1:exitcode=86, and an
    // absent variable becomes ASAN_OPTIONS=exitcode=86.
    const std::string exitCode = "exitcode=" + std::to_string(kSanitizerExitCode);
    std::string asan = "ASAN_OPTIONS=" + exitCode;
    std::string ubsan = "UBSAN_OPTIONS=" + exitCode;
    std::string tsan = "TSAN_OPTIONS=" + exitCode;
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // rfind with position 0 tests only whether the entry starts with the prefix.
        if (entry.rfind("ASAN_OPTIONS=", 0) == 0) {
            asan = entry + ":" + exitCode;
        } else if (entry.rfind("UBSAN_OPTIONS=", 0) == 0) {
            ubsan = entry + ":" + exitCode;
        } else if (entry.rfind("TSAN_OPTIONS=", 0) == 0) {
            tsan = entry + ":" + exitCode;
        } else {
            env.push_back(entry);
        }
    }
    // The original entries were left out above, so each sanitizer variable appears exactly once,
    // after all the others.
    env.push_back(asan);
    env.push_back(ubsan);
    env.push_back(tsan);
    return env;
}

bool HoldsSanitizerReport(const std::string& text) {
    // Each mark is searched as a substring anywhere in the text.
    for (const char* mark : {"runtime error:", "ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                             "SUMMARY: AddressSanitizer", "SUMMARY: UndefinedBehaviorSanitizer",
                             "WARNING: ThreadSanitizer", "SUMMARY: ThreadSanitizer"}) {
        if (text.find(mark) != std::string::npos) return true;
    }
    return false;
}

namespace {

// Runs program with argv (argv[0] included) and ChildEnvironment() plus `extra`.
RunResult RunProgram(const std::string& program, std::vector<std::string> argvText, const std::string& workdir,
                     int killAfterSeconds, const std::vector<std::string>& extra = {}) {
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's descriptors 1 and 2 become the pipes' write ends; the read ends are closed in
    // the child.
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    if (!workdir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workdir.c_str());

    std::vector<char*> argv;
    // argvText is a by-value copy, so these pointers stay valid until posix_spawn has used them.
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envText = ChildEnvironment();
    envText.insert(envText.end(), extra.begin(), extra.end());
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);

    // Taken before the spawn, so both the deadline and the wall time include starting the child.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its write ends, or the read ends would never reach end of file and
    // DrainPipes would never finish.
    close(outPipe[1]);
    close(errPipe[1]);
    if (rc != 0) throw std::runtime_error("cannot start " + program);

    RunResult result;
    DrainPipes(outPipe[0], errPipe[0], pid, start + std::chrono::seconds(killAfterSeconds), result);
    int status = 0;
    rusage usage{};
    // Waits only after draining; wait4 both reaps the child and reports its resource usage alone.
    wait4(pid, &status, 0, &usage);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.maxRssKiB = usage.ru_maxrss;
    // Example: user 1 s 600000 µs and system 0 s 500000 µs give 1 + 1.1 = 2.1 seconds.
    result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    // Example: a child ended by SIGKILL (9) gets 137.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The failure is added, but the result is still returned to the caller.
    if (result.exitStatus == kSanitizerExitCode || HoldsSanitizerReport(result.err)) {
        ADD_FAILURE() << program << " ended with exit status " << result.exitStatus
                      << " and a sanitizer report on standard error:\n"
                      << result.err;
    }
    return result;
}

}  // namespace

RunResult RunQuillex(const std::vector<std::string>& args, const std::string& workdir, int killAfterSeconds) {
    std::vector<std::string> argv{QUILLEX_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    // The binary's path serves both as the program started and as argv[0].
    return RunProgram(QUILLEX_BINARY, std::move(argv), workdir, killAfterSeconds);
}

RunResult RunShell(const std::string& command, const std::string& workdir, int killAfterSeconds) {
    // Q is appended after ChildEnvironment's entries, so the command line can run "$Q".
    return RunProgram("/bin/bash", {"bash", "-c", command}, workdir, killAfterSeconds,
                      {std::string("Q=") + QUILLEX_BINARY});
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    // Binary mode keeps every byte; a file that cannot be opened returns false and leaves out
    // untouched.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

std::string MakeTempFolder() {
    const char* base = std::getenv("TMPDIR");
    // TMPDIR is used only when set and non-empty; mkdtemp replaces the XXXXXX in place and creates
    // the folder.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/quillex-test-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

}  // namespace qz::test
