// The simulator at full size: 25,000 virtual subjects, 50 steps, all four methods and the
// relative-frequency baseline, on every processor; wall time.
//
//   build/bench/bench/simulate_bench
// The same through the program: bench/time-simulate

#include <benchmark/benchmark.h>

#include "sim/simulate.h"

namespace korvanel::sim {
namespace {

void SimulateAllMethods(benchmark::State& state) {
    SimulateOptions options;
    options.subjects = static_cast<int>(state.range(0));
    options.steps = 50;
    options.threads = static_cast<int>(state.range(1));
    for (auto _ : state) {
        const SimulationTable table = simulate(options);
        benchmark::DoNotOptimize(table.baseline.medianError);
    }
    state.counters["steps/s"] = benchmark::Counter(
        static_cast<double>(options.subjects) * options.steps * 4, benchmark::Counter::kIsRate);
}
BENCHMARK(SimulateAllMethods)
    ->Args({25000, 1})
    ->Args({25000, 2})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace korvanel::sim

BENCHMARK_MAIN();
