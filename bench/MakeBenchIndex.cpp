// Writes an index file for the benchmark table (bench/BenchTable.h), for timing a load whose
// script declares keys (/keys) against the same load without them:
//
//   qz_benchindex PATH.adi
//
// Tags: ID (F1, the AutoInc, unique), BYCITY (UPPER(F15);F16: city in any letter case, then
// name) and BYBORN (F9, descending). The key trees are left empty: a script reads only the tags'
// definitions.
#include <cstdio>

#include "IndexBuilder.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qz_benchindex PATH.adi\n");
        return 2;
    }
    qz::tablebuilder::BuildIndex({{"ID", "F1", 8, /*unique=*/true},
                                  {"BYCITY", "UPPER(F15);F16", 36},
                                  {"BYBORN", "F9", 8, false, /*descending=*/true}})
        .Save(argv[1]);
    return 0;
}
