// Value texts: doubles (15 significant digits), currency amounts, dates, times and timestamps.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "output/FieldText.h"
#include "platform/Convert.h"
#include "platform/FloatText.h"
#include "platform/Variant.h"

namespace qz::bench {
namespace {

constexpr size_t kValues = 4096;  // a power of two: the index wraps with a mask

// Doubles as the benchmark table holds them: prices with two places, measures with 17 digits.
std::vector<double> TableDoubles() {
    std::mt19937_64 random(1);
    std::vector<double> v(kValues);
    for (size_t i = 0; i < kValues; ++i) {
        v[i] = i % 2 == 0 ? static_cast<double>(random() % 1000000) / 100.0
                          : static_cast<double>(random() % 2000000000) / 2147483648.0 * 1e6 - 3e5;
    }
    return v;
}

// Any double of the binades from 1E-20 to 1E+20.
std::vector<double> WideDoubles() {
    std::mt19937_64 random(2);
    std::vector<double> v(kValues);
    for (double& x : v) {
        const uint64_t bits = ((uint64_t{1023 - 66} + random() % 133) << 52) | (random() >> 12);
        x = std::bit_cast<double>(bits);
    }
    return v;
}

void DoubleText(benchmark::State& state, const std::vector<double>& values) {
    std::string out;
    out.reserve(64);
    size_t i = 0;
    for (auto _ : state) {
        out.clear();
        AppendFloatText(out, values[i++ & (kValues - 1)]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_DoubleText_TableValues(benchmark::State& state) { DoubleText(state, TableDoubles()); }
void BM_DoubleText_AnyValues(benchmark::State& state) { DoubleText(state, WideDoubles()); }
BENCHMARK(BM_DoubleText_TableValues);
BENCHMARK(BM_DoubleText_AnyValues);

// The exact conversion alone, for comparison with the fast way above.
void BM_DoubleTextExact_TableValues(benchmark::State& state) {
    const std::vector<double> values = TableDoubles();
    char buf[kGeneralTextCapacity];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatGeneralExact(buf, values[i++ & (kValues - 1)], 15));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DoubleTextExact_TableValues);

void BM_CurrencyText(benchmark::State& state) {
    std::mt19937_64 random(3);
    std::vector<int64_t> units(kValues);
    for (int64_t& u : units) u = static_cast<int64_t>(random() % 200000000000) - 50000000000;
    std::string out;
    out.reserve(64);
    size_t i = 0;
    for (auto _ : state) {
        out.clear();
        AppendCurrencyText(out, units[i++ & (kValues - 1)]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurrencyText);

// Date values: whole days (Date fields), times of day alone (Time fields), and timestamps
// written as a TimeStamp field writes them (a time always shown).
std::vector<Variant> DateValues(int kind) {
    std::mt19937_64 random(4);
    std::vector<Variant> v(kValues);
    for (Variant& x : v) {
        const double day = static_cast<double>(random() % 40000);
        const double time = static_cast<double>(random() % 86400) / 86400.0;
        x.SetDate(kind == 0 ? day : kind == 1 ? time : day + time);
    }
    return v;
}

void DateText(benchmark::State& state, int kind, int fieldType) {
    const std::vector<Variant> values = DateValues(kind);
    std::string out;
    out.reserve(64);
    size_t i = 0;
    for (auto _ : state) {
        out.clear();
        AppendFieldText(out, values[i++ & (kValues - 1)], fieldType);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_DateText(benchmark::State& state) { DateText(state, 0, 3); }
void BM_TimeText(benchmark::State& state) { DateText(state, 1, 13); }
void BM_TimeStampText(benchmark::State& state) { DateText(state, 2, aftTimeStamp); }
BENCHMARK(BM_DateText);
BENCHMARK(BM_TimeText);
BENCHMARK(BM_TimeStampText);

}  // namespace
}  // namespace qz::bench

BENCHMARK_MAIN();
