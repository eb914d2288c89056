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
    // Peak resident size (wait4's usage of the child alone). The kernel counts the spawning
    // process's memory at the exec into the child's peak, so this is an upper bound.
    long maxRssKiB = 0;
    double cpuSeconds = 0;  // user and system time of the child (wait4), whatever the load
};

// Runs the built quillex with the given arguments (argv[0] is added), in `workdir` when given.
// A run still going after killAfterSeconds is killed.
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
