/*
 * Builds the benchmark table once per process and per record count, in a folder under the
 * temporary directory that is removed when the process ends. It also opens a reader over that
 * table, loading only records whose status is normal, for the micro-benchmarks.
 */
#include "MicroSupport.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <unistd.h>

#include "BenchTable.h"

namespace qz::bench {

const std::string& BenchTablePath(int64_t records) {
    // Remembers each record count's path, so later calls skip the write.
    static std::map<int64_t, std::string> paths;
    auto found = paths.find(records);
    if (found != paths.end()) return found->second;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qz_micro_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / ("bench" + std::to_string(records) + ".adt")).string();
    WriteBenchTable(path, records);
    // The folder goes when the process ends.
    static const struct Cleanup {
        std::filesystem::path folder;
        ~Cleanup() {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } cleanup{folder};
    return paths.emplace(records, path).first->second;
}

OpenTable OpenBenchTable(int64_t records) {
    OpenTable t;
    const std::string& path = BenchTablePath(records);
    t.stream = TFileStream::OpenRead(path);
    t.reader = std::make_unique<TADT>();
    t.reader->LoadOnDemand = true;
    t.reader->FileName = path;
    t.reader->LoadRowStatuses = TQziRowStatuses{rsNormal};
    t.reader->LoadFromStream(*t.stream);
    return t;
}

}  // namespace qz::bench
