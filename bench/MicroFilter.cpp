// The filter per record: (CITY=Paris)AND(PRICE>5000)AND(QTY<30000) evaluated over records held
// in row buffers (a few hundred, so that they stay in the cache as the converter's one row
// buffer does), and the same with each record read first and its fields decoded as the filter
// reads them.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchTable.h"
#include "MicroSupport.h"
#include "app/Converter.h"
#include "app/LazyRow.h"

namespace qz::bench {
namespace {

constexpr int64_t kRecords = 20000;
constexpr size_t kHeldRows = 512;

// The delivered records of the benchmark table, each decoded into its own row.
std::vector<std::unique_ptr<TSpreadSheetRow>> LoadRows(TADT& reader, TRunGlue& glue) {
    std::vector<std::unique_ptr<TSpreadSheetRow>> rows;
    reader.OnCellValue = [&glue](TCustomSpreadSheetFile& sender, int32_t sheetNo, int64_t row, int32_t column,
                                 int32_t formatIndex, const Variant& value, TAlignment alignment,
                                 TQziCellType cellType) {
        glue.HandleCellValue(sender, sheetNo, row, column, formatIndex, value, alignment, cellType);
    };
    for (int64_t r = 0; r < kRecords && rows.size() < kHeldRows; ++r) {
        auto row = std::make_unique<TSpreadSheetRow>();
        glue.RowBuffer = row.get();
        if (reader.ReadRecord(r, r)) rows.push_back(std::move(row));
    }
    reader.OnCellValue = nullptr;
    return rows;
}

void BM_FilterPerRecord(benchmark::State& state) {
    OpenTable t = OpenBenchTable(kRecords);
    TRunGlue glue;
    glue.Reader = t.reader.get();
    const auto rows = LoadRows(*t.reader, glue);
    const std::string filter = kBenchFilter;
    size_t i = 0;
    int64_t kept = 0;
    for (auto _ : state) {
        glue.RowBuffer = rows[i].get();
        if (++i == rows.size()) i = 0;
        kept += glue.FilterHolds(filter) ? 1 : 0;
    }
    glue.RowBuffer = nullptr;
    glue.Reader = nullptr;
    state.SetItemsProcessed(state.iterations());
    state.counters["kept%"] = 100.0 * static_cast<double>(kept) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FilterPerRecord);

// As the converter does it: each record read, its cells marked pending, and the filter decoding
// the fields it reads.
void BM_ReadAndFilterPerRecord(benchmark::State& state) {
    OpenTable t = OpenBenchTable(kRecords);
    TADT& reader = *t.reader;
    TRunGlue glue;
    glue.Reader = &reader;
    TSpreadSheetRow row;
    for (int32_t i = 0; i < reader.FieldCount(); ++i) row.Cells.push_back(std::make_unique<TQziCell>());
    glue.RowBuffer = &row;
    const std::string filter = kBenchFilter;
    int64_t r = 0;
    int64_t kept = 0;
    for (auto _ : state) {
        do {
            r = (r + 1) % kRecords;
        } while (reader.LoadRecord(r) != TAdtRecordState::Delivered);
        for (auto& cell : row.Cells) cell->FormatIndex = kCellPendingDecode;
        kept += glue.FilterHolds(filter) ? 1 : 0;
    }
    glue.RowBuffer = nullptr;
    glue.Reader = nullptr;
    state.SetItemsProcessed(state.iterations());
    state.counters["kept%"] = 100.0 * static_cast<double>(kept) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ReadAndFilterPerRecord);

}  // namespace
}  // namespace qz::bench

BENCHMARK_MAIN();
