// Runs the quillex executable as a child process and collects what it prints.
#pragma once

#include <string>
#include <vector>

namespace qz::test {

struct RunResult {
    int exitStatus = -1;  // 128 + signal number when ended by a signal
    std::string out;      // standard output
    std::string err;      // standard error
    double seconds = 0;   // wall time
    // CPU time (user and system) of the child alone, from wait4's usage: unlike the wall time,
    // it does not grow when other processes share the machine.
    double cpuSeconds = 0;
    // Peak resident size (wait4's usage of the child alone). The kernel counts the spawning
    // process's memory at the exec into the child's peak, so this is an upper bound.
    long maxRssKiB = 0;
};

// The exit status the sanitizers end a run with (ASAN_OPTIONS, UBSAN_OPTIONS and TSAN_OPTIONS
// exitcode=),
// set for every run so that a sanitizer's abort is never taken for quillex's own exit status 1.
inline constexpr int kSanitizerExitCode = 86;

// The environment a run of quillex gets: the test's own, with the sanitizers' exit status set
// to kSanitizerExitCode (after any options already given, so that it is the one that counts).
std::vector<std::string> ChildEnvironment();

// True when text (a run's standard error) holds a report of the address, leak, thread or
// undefined-behaviour sanitizer.
bool HoldsSanitizerReport(const std::string& text);

// Runs the built quillex with the given arguments (argv[0] is added), in `workdir` when given.
// A run still going after killAfterSeconds is killed. The run's sanitizer options end it with
// kSanitizerExitCode on a finding; a run that ends so, or whose standard error holds a
// sanitizer report, fails the current test whatever the caller expects of it.
RunResult RunQuillex(const std::vector<std::string>& args, const std::string& workdir = {},
                     int killAfterSeconds = 300);
// Runs a bash command line in `workdir`, with the built quillex's path in the variable Q (use
// "$Q" in the command), killed after killAfterSeconds. For pipelines, redirections and limits.
RunResult RunShell(const std::string& command, const std::string& workdir = {}, int killAfterSeconds = 300);
// Reads a whole file; returns false when it does not exist.
bool ReadWholeFile(const std::string& path, std::string& out);
// A fresh empty folder under the system's temporary folder.
std::string MakeTempFolder();

}  // namespace qz::test
