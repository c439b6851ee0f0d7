// The simulator at the size researchers ask for: 25,000 virtual subjects, 50 steps.
//
//   build/bench/bench/simulate_bench
// The same through the program: bench/time-simulate, bench/time-simulate-model
//
// Our own population: all four methods and the relative-frequency baseline, on one and on two
// threads. The statistical MEP model's population: the population with its true thresholds
// alone (budget 5 s on 2 cores), the literature's method alone, and the whole run (the four
// methods, the baseline and the literature's method; budget 20 s on 2 cores).

#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

#include "sim/random_stream.h"
#include "sim/simulate.h"

namespace korvanel::sim {
namespace {

constexpr int kFullSize = 25000;
constexpr int kSteps = 50;

void SimulateAllMethods(benchmark::State& state) {
    SimulateOptions options;
    options.subjects = static_cast<int>(state.range(0));
    options.steps = kSteps;
    options.threads = static_cast<int>(state.range(1));
    for (auto _ : state) {
        const SimulationTable table = simulate(options);
        benchmark::DoNotOptimize(table.baseline.medianError);
    }
    state.counters["steps/s"] = benchmark::Counter(
        static_cast<double>(options.subjects) * options.steps * 4, benchmark::Counter::kIsRate);
}
BENCHMARK(SimulateAllMethods)
    ->Args({kFullSize, 1})
    ->Args({kFullSize, 2})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

SimulateOptions modelOptions(int threads) {
    SimulateOptions options;
    options.population.shape = Population::Shape::MepModel;
    options.subjects = kFullSize;
    options.steps = kSteps;
    options.threads = threads;
    return options;
}

// Runs `work(i)` for subjects 0..N-1 on `threads` threads, every thread taking every
// threads-th subject.
template <class Work>
void onThreads(int threads, int subjects, Work work) {
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([=] {
            for (int i = t; i < subjects; i += threads)
                work(i);
        });
    }
    for (std::thread& thread : pool)
        thread.join();
}

// The model population: every subject drawn (inclusion rules and all) with its true threshold
// and start output. Budget: 5 s on 2 cores.
void ModelPopulation(benchmark::State& state) {
    const SimulateOptions options = modelOptions(static_cast<int>(state.range(0)));
    std::vector<double> thresholds(kFullSize);
    for (auto _ : state) {
        onThreads(options.threads, kFullSize, [&](int i) {
            thresholds[static_cast<std::size_t>(i)] =
                drawSubject(options, static_cast<std::uint64_t>(i)).threshold;
        });
        benchmark::DoNotOptimize(thresholds.data());
    }
    state.counters["budget_s"] = 5;
}
BENCHMARK(ModelPopulation)->Arg(2)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The literature's method alone on drawn subjects, 50 pulses each.
void ModelLiteratureMethod(benchmark::State& state) {
    const SimulateOptions options = modelOptions(static_cast<int>(state.range(0)));
    std::vector<Subject> subjects(kFullSize);
    onThreads(options.threads, kFullSize, [&](int i) {
        subjects[static_cast<std::size_t>(i)] = drawSubject(options, static_cast<std::uint64_t>(i));
    });
    std::vector<double> last(kFullSize);
    for (auto _ : state) {
        onThreads(options.threads, kFullSize, [&](int i) {
            const auto at = static_cast<std::size_t>(i);
            RandomStream stream = streamFor(options.seed, at, kLiteratureStream);
            last[at] = traceLiteratureMl(subjects[at], kSteps, options, stream).back();
        });
        benchmark::DoNotOptimize(last.data());
    }
}
BENCHMARK(ModelLiteratureMethod)->Arg(2)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The whole run on the model population. Budget: 20 s on 2 cores.
void ModelFullRun(benchmark::State& state) {
    const SimulateOptions options = modelOptions(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const SimulationTable table = simulate(options);
        benchmark::DoNotOptimize(table.baseline.medianError);
    }
    state.counters["budget_s"] = 20;
}
BENCHMARK(ModelFullRun)->Arg(2)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace korvanel::sim

BENCHMARK_MAIN();
