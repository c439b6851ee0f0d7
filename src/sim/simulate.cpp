#include "sim/simulate.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>

#include "engine/likelihood_terms.h"
#include "format/rounding.h"
#include "run/methods.h"
#include "sim/random_stream.h"

namespace korvanel::sim {
namespace {

// The relative-frequency criterion: 5 MEPs out of at most 10 pulses.
constexpr int kCriterionMeps = 5;
constexpr int kCriterionPulses = 10;
constexpr int kLowestOutput = 0;
constexpr int kHighestOutput = 100;
constexpr double kWithin = 5;  // the "within +-5 %" share
constexpr double kHighPercentile = 0.9;
constexpr int kSubjectsPerTask = 32;

// Gives pulses at `output` until the criterion is settled either way.
bool meetsCriterion(const Subject& subject, int output, const SimulateOptions& options,
                    std::mt19937_64& stream, int& pulses) {
    int meps = 0;
    int without = 0;
    while (meps < kCriterionMeps && without <= kCriterionPulses - kCriterionMeps) {
        ++pulses;
        if (answerPulse(subject, output, options, stream) == 1) {
            ++meps;
        } else {
            ++without;
        }
    }
    return meps == kCriterionMeps;
}

double share(std::size_t count, std::size_t of) {
    return of == 0 ? 0 : static_cast<double>(count) / static_cast<double>(of);
}

}  // namespace

Subject drawSubject(const SimulateOptions& options, std::uint64_t index) {
    std::mt19937_64 stream = streamFor(options.seed, index, kSubjectStream);
    const Population& p = options.population;
    Subject subject;
    if (p.shape == Population::Shape::Normal) {
        subject.threshold = std::clamp(p.mean + p.sd * standardNormal(stream), p.lowest, p.highest);
    } else {
        subject.threshold = p.lowest + (p.highest - p.lowest) * uniform(stream);
    }
    subject.spread =
        options.spreadLow == options.spreadHigh
            ? options.spreadLow
            : options.spreadLow + (options.spreadHigh - options.spreadLow) * uniform(stream);
    const double error = options.rawErrorPercent / 100 * standardNormal(stream);
    subject.rawEstimate = roundHalfAwayFromZero(subject.threshold * (1 + error));
    return subject;
}

int answerPulse(const Subject& subject, double output, const SimulateOptions& options,
                std::mt19937_64& stream) {
    const double sigma = subject.threshold * subject.spread / 100;
    const bool mep = uniform(stream) < normalCdf((output - subject.threshold) / sigma);
    const double slip = uniform(stream);
    if (mep) return slip < options.missRate ? 0 : 1;
    return slip < options.falseMepRate ? 1 : 0;
}

RunTrace traceRun(PestRun& run, int method, const Subject& subject, int steps,
                  const SimulateOptions& options, std::mt19937_64& stream) {
    RunTrace trace;
    trace.estimates.reserve(static_cast<std::size_t>(steps));
    trace.intervals.reserve(static_cast<std::size_t>(steps));
    run.resetvariables();
    run.resetBells();
    const SeedRange seeds =
        fixedSeedRange(method).value_or(seedsFromMotorThreshold(method, subject.rawEstimate));
    run.start(seeds.lower, seeds.upper, kRunSpread);
    for (int step = 1; step <= steps; ++step) {
        const double output = roundHalfAwayFromZero(run.presentstim);
        const int response = answerPulse(subject, output, options, stream);
        const std::optional<StepNumbers> numbers = run.recordNumbers(response, method);
        if (!numbers) break;  // the run is full
        trace.estimates.push_back(numbers->estimate);
        trace.intervals.push_back(numbers->interval);
        for (std::size_t s = 0; s < trace.stageSteps.size(); ++s) {
            if (numbers->cue.bellsToRing[s]) trace.stageSteps[s] = step;
        }
    }
    return trace;
}

BaselineTrace traceBaseline(const Subject& subject, const SimulateOptions& options,
                            std::mt19937_64& stream) {
    BaselineTrace trace;
    const double start =
        std::ceil(subject.threshold + subject.threshold * options.rfStartPercent / 100);
    int output = static_cast<int>(std::clamp(start, double{kLowestOutput}, double{kHighestOutput}));
    if (meetsCriterion(subject, output, options, stream, trace.pulses)) {
        while (output > kLowestOutput &&
               meetsCriterion(subject, output - 1, options, stream, trace.pulses)) {
            --output;
        }
    } else {
        while (output < kHighestOutput) {
            ++output;
            if (meetsCriterion(subject, output, options, stream, trace.pulses)) break;
        }
    }
    trace.estimate = output;
    return trace;
}

double errorPercent(double estimate, double threshold) {
    return std::fabs(estimate - threshold) / threshold * 100;
}

double medianOf(std::vector<double> values) {
    if (values.empty()) return 0;
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle),
                     values.end());
    const double upper = values[middle];
    if (values.size() % 2 == 1) return upper;
    const double lower =
        *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
    return (lower + upper) / 2;
}

double nearestRankOf(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    const double rank = std::ceil(share * static_cast<double>(values.size()));
    const std::size_t at =
        static_cast<std::size_t>(std::clamp(rank, 1.0, static_cast<double>(values.size()))) - 1;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at),
                     values.end());
    return values[at];
}

SimulationTable simulate(const SimulateOptions& options) {
    const auto subjects = static_cast<std::size_t>(options.subjects);
    const auto steps = static_cast<std::size_t>(options.steps);
    const std::size_t methods = options.methods.size();

    // Per (method, step) the subjects' results lie side by side; each subject writes only its
    // own slots, so the threads never share an element.
    std::vector<double> errors(methods * steps * subjects, 0.0);
    std::vector<unsigned char> covered(methods * steps * subjects, 0);
    std::vector<double> baselineErrors(subjects, 0.0);
    std::vector<double> baselinePulses(subjects, 0.0);
    std::vector<std::array<int, 3>> stageSteps(methods);

    // The subjects are computed in the order of their thresholds, so that runs that follow
    // each other read the same part of the likelihood terms (while it is still in the
    // processor's cache). Each subject's results go to its own slots, whatever the order.
    std::vector<Subject> drawn;
    drawn.reserve(subjects);
    for (std::size_t i = 0; i < subjects; ++i)
        drawn.push_back(drawSubject(options, i));
    std::vector<std::size_t> order(subjects);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&drawn](std::size_t a, std::size_t b) {
        return drawn[a].threshold < drawn[b].threshold;
    });

    auto computeSubject = [&](std::vector<PestRun>& runs, std::size_t i) {
        const Subject& subject = drawn[i];
        for (std::size_t m = 0; m < methods; ++m) {
            const int method = options.methods[m];
            std::mt19937_64 stream = streamFor(options.seed, i, static_cast<std::uint64_t>(method));
            const RunTrace trace =
                traceRun(runs[m], method, subject, options.steps, options, stream);
            for (std::size_t s = 0; s < trace.estimates.size(); ++s) {
                const std::size_t at = (m * steps + s) * subjects + i;
                errors[at] = errorPercent(trace.estimates[s], subject.threshold);
                covered[at] = trace.intervals[s].lower <= subject.threshold &&
                              subject.threshold <= trace.intervals[s].upper;
            }
            if (i == 0) stageSteps[m] = trace.stageSteps;
        }
        std::mt19937_64 stream = streamFor(options.seed, i, kBaselineStream);
        const BaselineTrace baseline = traceBaseline(subject, options, stream);
        baselineErrors[i] = errorPercent(baseline.estimate, subject.threshold);
        baselinePulses[i] = baseline.pulses;
    };

    const std::size_t tasks = (subjects + kSubjectsPerTask - 1) / kSubjectsPerTask;
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threadCount = std::min<std::size_t>(
        options.threads > 0 ? static_cast<std::size_t>(options.threads) : processors, tasks);
    // One table of likelihood terms at the runs' spread, read by every thread's runs.
    const auto terms = std::make_shared<const LikelihoodTerms>(
        kRunSpread, static_cast<unsigned>(std::max<std::size_t>(threadCount, 1)));
    std::atomic<std::size_t> nextTask{0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto worker = [&] {
        try {
            std::vector<PestRun> runs(methods);
            for (PestRun& run : runs)
                run.likelihood = FastLikelihood(terms);
            for (std::size_t task = nextTask++; task < tasks; task = nextTask++) {
                const std::size_t end = std::min(subjects, (task + 1) * kSubjectsPerTask);
                for (std::size_t k = task * kSubjectsPerTask; k < end; ++k) {
                    computeSubject(runs, order[k]);
                }
            }
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failureMutex);
            if (!failure) failure = std::current_exception();
            nextTask = tasks;  // the others stop at their next task
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t t = 1; t < threadCount; ++t)
        threads.emplace_back(worker);
    worker();
    for (std::thread& thread : threads)
        thread.join();
    if (failure) std::rethrow_exception(failure);

    SimulationTable table;
    table.options = options;
    for (std::size_t m = 0; m < methods; ++m) {
        MethodTable method;
        method.method = options.methods[m];
        method.stageSteps = stageSteps[m];
        for (std::size_t s = 0; s < steps; ++s) {
            const auto first =
                errors.begin() + static_cast<std::ptrdiff_t>((m * steps + s) * subjects);
            const std::vector<double> values(first, first + static_cast<std::ptrdiff_t>(subjects));
            const auto coveredFirst =
                covered.begin() + static_cast<std::ptrdiff_t>((m * steps + s) * subjects);
            StepRow row;
            row.step = static_cast<int>(s) + 1;
            row.medianError = medianOf(values);
            row.p90Error = nearestRankOf(values, kHighPercentile);
            row.within5 =
                share(static_cast<std::size_t>(std::count_if(
                          values.begin(), values.end(), [](double e) { return e <= kWithin; })),
                      subjects);
            row.coverage =
                share(static_cast<std::size_t>(std::count(
                          coveredFirst, coveredFirst + static_cast<std::ptrdiff_t>(subjects), 1)),
                      subjects);
            for (int reached : method.stageSteps) {
                if (reached > 0 && reached <= row.step) ++row.stage;
            }
            method.rows.push_back(row);
        }
        table.methods.push_back(std::move(method));
    }

    BaselineRow& baseline = table.baseline;
    baseline.medianError = medianOf(baselineErrors);
    baseline.p90Error = nearestRankOf(baselineErrors, kHighPercentile);
    baseline.within5 =
        share(static_cast<std::size_t>(std::count_if(baselineErrors.begin(), baselineErrors.end(),
                                                     [](double e) { return e <= kWithin; })),
              subjects);
    double totalPulses = 0;
    for (double p : baselinePulses)
        totalPulses += p;
    baseline.meanPulses = totalPulses / static_cast<double>(subjects);
    baseline.medianPulses = medianOf(baselinePulses);
    baseline.p90Pulses = nearestRankOf(baselinePulses, kHighPercentile);
    return table;
}

}  // namespace korvanel::sim
