// Record decoding: a record's 18 fields into values, and into the text of a data line.
#include <benchmark/benchmark.h>

#include <string>

#include "MicroSupport.h"
#include "output/FieldText.h"
#include "platform/Variant.h"

namespace qz::bench {
namespace {

constexpr int64_t kRecords = 100000;

// Each iteration reads the next record (deleted ones are skipped, as in the conversion) and
// decodes every field.
void BM_DecodeRecord(benchmark::State& state) {
    OpenTable t = OpenBenchTable(kRecords);
    TADT& reader = *t.reader;
    Variant value;
    TAlignment alignment = taLeftJustify;
    TQziCellType cellType = ictUnknown;
    int64_t r = 0;
    int64_t fields = 0;
    for (auto _ : state) {
        do {
            r = (r + 1) % kRecords;
        } while (reader.LoadRecord(r) != TAdtRecordState::Delivered);
        for (int32_t i = 0; i < reader.FieldCount(); ++i) {
            reader.DecodeField(i, value, alignment, cellType);
            benchmark::DoNotOptimize(value);
        }
        fields += reader.FieldCount();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["ns/field"] = benchmark::Counter(static_cast<double>(fields), benchmark::Counter::kIsRate |
                                                                                 benchmark::Counter::kInvert);
}
BENCHMARK(BM_DecodeRecord);

// Decoding and the value texts of a whole line (no qualifier), without the file writes.
void BM_DecodeRecordToText(benchmark::State& state) {
    OpenTable t = OpenBenchTable(kRecords);
    TADT& reader = *t.reader;
    Variant value;
    TAlignment alignment = taLeftJustify;
    TQziCellType cellType = ictUnknown;
    std::string line;
    line.reserve(1024);
    int64_t r = 0;
    for (auto _ : state) {
        do {
            r = (r + 1) % kRecords;
        } while (reader.LoadRecord(r) != TAdtRecordState::Delivered);
        line.clear();
        for (int32_t i = 0; i < reader.FieldCount(); ++i) {
            if (i > 0) line.push_back('\t');
            if (reader.DecodeField(i, value, alignment, cellType) &&
                !AppendFieldText(line, value, reader.FieldType(i))) {
                line.append("#error#");
            }
        }
        line.append("\r\n");
        benchmark::DoNotOptimize(line.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeRecordToText);

}  // namespace
}  // namespace qz::bench

BENCHMARK_MAIN();
