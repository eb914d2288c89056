// Writes the benchmark table (see BenchTable.h), or the same records as a dBase III file:
//   qz_benchtable PATH.adt RECORDS
//   qz_benchtable --dbf PATH.dbf RECORDS
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "BenchTable.h"

int main(int argc, char** argv) {
    const bool dbf = argc > 1 && std::strcmp(argv[1], "--dbf") == 0;
    if (argc < (dbf ? 4 : 3)) {
        std::fprintf(stderr, "usage: qz_benchtable PATH.adt RECORDS\n       qz_benchtable --dbf PATH.dbf RECORDS\n");
        return 2;
    }
    try {
        if (dbf) {
            qz::bench::WriteBenchDbf(argv[2], std::atoll(argv[3]));
        } else {
            qz::bench::WriteBenchTable(argv[1], std::atoll(argv[2]));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
