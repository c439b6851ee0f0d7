// finalThreshold at step 50 of a run (a log of 52 trials): the engine's straightforward
// search, which evaluates the whole log for each of its 301 candidates, against
// FastLikelihood, which gives the same estimate bit for bit.
//
//   build/bench/bench/likelihood_bench

#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/fast_likelihood.h"
#include "engine/pest_engine.h"

namespace korvanel {
namespace {

constexpr double kSpread = 7;
constexpr int kSteps = 50;

// A method-2 run of 50 responses by a subject with threshold 47: MEP when the rounded output
// lies above the threshold, except every seventh answer, which goes the other way.
PestEngine runAtStepFifty() {
    PestEngine engine;
    engine.startBestPest(20, 80);
    double next = engine.finalThreshold(kSpread);
    for (int step = 1; step <= kSteps; ++step) {
        const bool above = std::round(next) > 47;
        const int response = (step % 7 == 0) != above ? 1 : 0;
        engine.insertstimulus(next, response);
        next = engine.finalThreshold(kSpread);
    }
    return engine;
}

void ReferenceAtStepFifty(benchmark::State& state) {
    PestEngine engine = runAtStepFifty();
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.finalThreshold(kSpread));
}
BENCHMARK(ReferenceAtStepFifty)->Unit(benchmark::kMicrosecond);

// The call of a real run: the previous 51 trials were summed at the previous call, one trial
// is new. (Its response alternates so that every call sees a changed last trial.)
void FastOneNewTrial(benchmark::State& state) {
    PestEngine engine = runAtStepFifty();
    FastLikelihood fast;
    const auto last = static_cast<std::size_t>(engine.nrstimulus);
    fast.finalThreshold(engine, kSpread);
    for (auto _ : state) {
        engine.thevariable1[last] = 1 - engine.thevariable1[last];
        benchmark::DoNotOptimize(fast.finalThreshold(engine, kSpread));
    }
}
BENCHMARK(FastOneNewTrial)->Unit(benchmark::kMicrosecond);

// The whole log summed again (its first trial changes every call); the terms are cached.
void FastWholeLog(benchmark::State& state) {
    PestEngine engine = runAtStepFifty();
    FastLikelihood fast;
    fast.finalThreshold(engine, kSpread);
    for (auto _ : state) {
        engine.thevariable2[1] = engine.thevariable2[1] == 20 ? 21 : 20;
        benchmark::DoNotOptimize(fast.finalThreshold(engine, kSpread));
    }
}
BENCHMARK(FastWholeLog)->Unit(benchmark::kMicrosecond);

// A new object every call: every term is computed first (the first call of a program).
void FastColdCache(benchmark::State& state) {
    PestEngine engine = runAtStepFifty();
    for (auto _ : state) {
        FastLikelihood fast;
        benchmark::DoNotOptimize(fast.finalThreshold(engine, kSpread));
    }
}
BENCHMARK(FastColdCache)->Unit(benchmark::kMicrosecond);

// A whole run of 50 responses (START and every response), as the window and the simulator
// make it.
void ReferenceWholeRun(benchmark::State& state) {
    const PestEngine full = runAtStepFifty();
    for (auto _ : state) {
        PestEngine engine;
        engine.startBestPest(20, 80);
        double e = engine.finalThreshold(kSpread);
        for (int i = 3; i <= full.nrstimulus; ++i) {
            engine.insertstimulus(full.thevariable2[static_cast<std::size_t>(i)],
                                  static_cast<int>(full.thevariable1[static_cast<std::size_t>(i)]));
            e = engine.finalThreshold(kSpread);
        }
        benchmark::DoNotOptimize(e);
    }
}
BENCHMARK(ReferenceWholeRun)->Unit(benchmark::kMillisecond);

void FastWholeRun(benchmark::State& state) {
    const PestEngine full = runAtStepFifty();
    FastLikelihood fast;  // kept between runs, as a simulator thread keeps it
    for (auto _ : state) {
        PestEngine engine;
        engine.startBestPest(20, 80);
        double e = fast.finalThreshold(engine, kSpread);
        for (int i = 3; i <= full.nrstimulus; ++i) {
            engine.insertstimulus(full.thevariable2[static_cast<std::size_t>(i)],
                                  static_cast<int>(full.thevariable1[static_cast<std::size_t>(i)]));
            e = fast.finalThreshold(engine, kSpread);
        }
        benchmark::DoNotOptimize(e);
    }
}
BENCHMARK(FastWholeRun)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvanel

BENCHMARK_MAIN();
