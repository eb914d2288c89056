// What the fuzz targets that read files share: how they report a finding, and the scratch
// folder where each input's memo file is written for the reader to open by name.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzInput.h"

namespace qz::fuzz {

// A finding of a target's own checks: said on standard error, then the process aborts, so that
// libFuzzer keeps the input.
[[noreturn]] inline void Finding(const char* what, const std::string& detail) {
    std::fprintf(stderr, "FINDING: %s: %s\n", what, detail.c_str());
    std::abort();
}

// The scratch folder and the path of the memo file in it (empty until MakeScratchFolder).
inline std::string& ScratchFolder() {
    static std::string folder;
    return folder;
}
inline std::string& ScratchMemoPath() {
    static std::string path;
    return path;
}

// Makes a new folder for the target (in /dev/shm when it can be written, else /tmp), whose memo
// file is named memoName; both are removed when the process ends.
inline void MakeScratchFolder(const char* target, const char* memoName) {
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/qz-fuzz-" + target + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) Finding("mkdtemp failed", pattern);
    ScratchFolder() = pattern;
    ScratchMemoPath() = pattern + "/" + memoName;
    std::atexit([] {
        ::unlink(ScratchMemoPath().c_str());
        ::rmdir(ScratchFolder().c_str());
    });
}

// Writes the input's memo file into the scratch folder, or removes it when the input has none.
inline void WriteScratchMemo(const TableInput& in) {
    const std::string& path = ScratchMemoPath();
    if (!in.hasMemo) {
        ::unlink(path.c_str());
        return;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) Finding("cannot write the memo file", path);
    if (!in.memo.empty()) std::fwrite(in.memo.data(), 1, in.memo.size(), f);
    std::fclose(f);
}

}  // namespace qz::fuzz
