// Writes the benchmark table (see BenchTable.h):
//   qz_benchtable PATH.adt RECORDS
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "BenchTable.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: qz_benchtable PATH.adt RECORDS\n");
        return 2;
    }
    try {
        qz::bench::WriteBenchTable(argv[1], std::atoll(argv[2]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
