// Shared by the micro-benchmarks: the benchmark table written once per process into a
// temporary folder, and a reader over it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "adt/QzADT.h"
#include "platform/Streams.h"

namespace qz::bench {

// The path of a benchmark table of `records` records, written at the first call.
const std::string& BenchTablePath(int64_t records);

// A reader over the benchmark table, loaded as the converter loads it (normal records only).
struct OpenTable {
    std::unique_ptr<TFileStream> stream;
    std::unique_ptr<TADT> reader;
};
OpenTable OpenBenchTable(int64_t records);

}  // namespace qz::bench
