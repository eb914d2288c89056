// Runs the quillex executable as a child process and collects what it prints.
#pragma once

#include <string>
#include <vector>

namespace qz::test {

struct RunResult {
    int exitStatus = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs the built quillex with the given arguments (argv[0] is added), in `workdir` when given.
RunResult RunQuillex(const std::vector<std::string>& args, const std::string& workdir = {});
// Reads a whole file; returns false when it does not exist.
bool ReadWholeFile(const std::string& path, std::string& out);
// A fresh empty folder under the system's temporary folder.
std::string MakeTempFolder();

}  // namespace qz::test
