/*
 * Simulates a population of virtual subjects and reduces it to per-step accuracy tables.
 * simulateSubjects computes each subject's outcome on worker threads. Each outcome holds the
 * signed percent errors of every chosen method's run, the literature's maximum-likelihood method
 * (model population only) and a relative-frequency baseline, each fed from its own random stream
 * keyed by seed and subject index. All threads read one shared likelihood-terms table, while each
 * worker owns a PestRun per method that it reuses from subject to subject. tabulate then reads the
 * outcomes in blocks of steps to give per-step medians, 90th percentiles, within-5 % shares,
 * coverage and stages, plus baseline and population rows.
 */
#include "sim/simulate.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <thread>

#include "engine/likelihood_terms.h"
#include "engine/methods.h"
#include "format/rounding.h"
#include "sim/literature_ml.h"
#include "sim/parallel_subjects.h"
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
// Subjects handed out together as one unit of parallel work; the task count also caps the thread
// count.
constexpr int kSubjectsPerTask = 32;
// The tables copy at most this many errors at a time (16 MB), and at least a cache line's
// worth (8 steps) of each subject.
constexpr std::size_t kErrorsPerBlock = std::size_t{1} << 21;
// For example, 100000 subjects give 2097152 / 100000 = 20 steps per block, while 1000000 subjects
// would give 2 and are raised to 8.
constexpr std::size_t kFewestStepsPerBlock = 8;

// Gives pulses at `output` until the criterion is settled either way.
bool meetsCriterion(const Subject& subject, int output, const SimulateOptions& options,
                    RandomStream& stream, int& pulses) {
    // `pulses` is added to rather than reset, so the caller's count sums every level tested.
    int meps = 0;
    int without = 0;
    // Stops at the fifth MEP, or at the sixth pulse without one, when 5 of 10 can no longer be
    // reached; so 5 to 10 pulses are given, e.g. 4 MEPs and 6 misses end at the tenth.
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

// An empty denominator gives 0 rather than dividing by zero.
double share(std::size_t count, std::size_t of) {
    return of == 0 ? 0 : static_cast<double>(count) / static_cast<double>(of);
}

}  // namespace

Subject drawSubject(const SimulateOptions& options, std::uint64_t index) {
    // The stream depends only on seed and index, so a subject is the same whichever thread or
    // shard draws it.
    RandomStream stream = streamFor(options.seed, index, kSubjectStream);
    const Population& p = options.population;
    Subject subject;
    if (p.shape == Population::Shape::MepModel) {
        const mep::AcceptedSubject accepted = mep::drawAcceptedSubject(stream);
        const mep::TrueValues values = mep::trueValues(accepted.parameters);
        subject.model = accepted.parameters;
        subject.candidates = accepted.candidates;
        subject.threshold = values.threshold;
        subject.startOutput = values.startOutput;
        // Model subjects decide MEPs through their parameters, so the spread is not used for them.
        subject.spread = 0;
    } else {
        if (p.shape == Population::Shape::Normal) {
            // Normal thresholds are clamped into [lowest, highest]; the other shape draws
            // uniformly in that range.
            subject.threshold =
                std::clamp(p.mean + p.sd * standardNormal(stream), p.lowest, p.highest);
        } else {
            subject.threshold = p.lowest + (p.highest - p.lowest) * uniform(stream);
        }
        // When both spread bounds are equal no uniform draw is taken, so the following error draw
        // comes one value earlier in the stream.
        subject.spread =
            options.spreadLow == options.spreadHigh
                ? options.spreadLow
                : options.spreadLow + (options.spreadHigh - options.spreadLow) * uniform(stream);
    }
    // Example: threshold 50, rawErrorPercent 10 and a normal draw of 1.2 give error 0.12 and
    // rawEstimate 56.
    const double error = options.rawErrorPercent / 100 * standardNormal(stream);
    subject.rawEstimate = roundHalfAwayFromZero(subject.threshold * (1 + error));
    return subject;
}

int answerPulse(const Subject& subject, double output, const SimulateOptions& options,
                RandomStream& stream) {
    bool mep = false;
    if (subject.model) {
        mep = mep::pulseGivesMep(*subject.model, output, stream);
    } else {
        // Example: threshold 40 and spread 7 give sigma 2.8; a pulse at 43 then gives an MEP with
        // probability Phi(1.07), about 0.86.
        const double sigma = subject.threshold * subject.spread / 100;
        mep = uniform(stream) < normalCdf((output - subject.threshold) / sigma);
    }
    // The slip value is drawn for every pulse, whether or not an MEP occurred.
    const double slip = uniform(stream);
    if (mep) return slip < options.missRate ? 0 : 1;
    return slip < options.falseMepRate ? 1 : 0;
}

RunTrace traceRun(PestRun& run, int method, const Subject& subject, int steps,
                  const SimulateOptions& options, RandomStream& stream) {
    RunTrace trace;
    trace.estimates.reserve(static_cast<std::size_t>(steps));
    trace.intervals.reserve(static_cast<std::size_t>(steps));
    // The run object is reused across subjects, so its step count and bells are cleared before
    // starting.
    run.resetStepCount();
    run.resetBells();
    // A method with a fixed seed range ignores the operator's raw estimate; otherwise the range is
    // derived from it.
    const SeedRange seeds =
        fixedSeedRange(method).value_or(seedsFromMotorThreshold(method, subject.rawEstimate));
    run.start(seeds.lower, seeds.upper, kRunSpread);
    for (int step = 1; step <= steps; ++step) {
        // The run's suggested output is rounded to a whole percent before the subject answers it.
        const double output = roundHalfAwayFromZero(run.outputToTry);
        const int response = answerPulse(subject, output, options, stream);
        const std::optional<StepNumbers> numbers = run.recordNumbers(response, method);
        // A shorter trace leaves later steps absent; tabulate counts absent steps as error 0.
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
                            RandomStream& stream) {
    BaselineTrace trace;
    // Example: threshold 42.3 and rfStartPercent 20 give ceil(50.76) = 51, then clamped into
    // 0..100.
    const double start =
        std::ceil(subject.threshold + subject.threshold * options.rfStartPercent / 100);
    int output = static_cast<int>(std::clamp(start, double{kLowestOutput}, double{kHighestOutput}));
    // Meeting the criterion at the start steps down while the next lower level also meets it;
    // failing steps up until a level meets it, stopping at 100 even if that level fails.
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

std::vector<double> traceLiteratureMl(const Subject& subject, int pulses,
                                      const SimulateOptions& options, RandomStream& stream) {
    std::vector<double> estimates;
    estimates.reserve(static_cast<std::size_t>(pulses));
    LiteratureMl method;
    // Every pulse after the first is given at the method's current estimate, unrounded.
    double output = subject.startOutput;
    for (int pulse = 0; pulse < pulses; ++pulse) {
        method.add(output, answerPulse(subject, output, options, stream) == 1);
        output = method.estimate();
        estimates.push_back(output);
    }
    return estimates;
}

double errorPercent(double estimate, double threshold) {
    // The threshold must be nonzero; e.g. estimate 52 on threshold 50 gives 4, and
    // signedErrorPercent of 48 gives -4.
    return std::fabs(estimate - threshold) / threshold * 100;
}

double signedErrorPercent(double estimate, double threshold) {
    return (estimate - threshold) / threshold * 100;
}

// Takes a copy, so the caller's order is kept.
double medianOf(std::vector<double> values) {
    if (values.empty()) return 0;
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle),
                     values.end());
    const double upper = values[middle];
    if (values.size() % 2 == 1) return upper;
    // After nth_element every value before the middle is no larger, so their maximum is the lower
    // middle value; e.g. {4,1,3,2} gives 3 and 2, median 2.5.
    const double lower =
        *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
    return (lower + upper) / 2;
}

double nearestRankOf(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    // Example: 10 values and share 0.9 give rank 9, index 8; share 0 is clamped up to rank 1.
    const double rank = std::ceil(share * static_cast<double>(values.size()));
    const std::size_t at =
        static_cast<std::size_t>(std::clamp(rank, 1.0, static_cast<double>(values.size()))) - 1;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at),
                     values.end());
    return values[at];
}

// Reorders the caller's vector in place, saving a copy per call in tabulate's per-step loop.
MedianAndRank medianAndRankOf(std::vector<double>& values, double share) {
    if (values.empty()) return {};
    const auto at = [&values](std::size_t k) {
        return values.begin() + static_cast<std::ptrdiff_t>(k);
    };
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), at(middle), values.end());
    MedianAndRank result;
    const double upper = values[middle];
    result.median = values.size() % 2 == 1
                        ? upper
                        : (*std::max_element(values.begin(), at(middle)) + upper) / 2;
    const double rank = std::ceil(share * static_cast<double>(values.size()));
    const std::size_t k =
        static_cast<std::size_t>(std::clamp(rank, 1.0, static_cast<double>(values.size()))) - 1;
    // The values are split at the middle now: the rank's value lies on its side.
    if (k > middle) {
        std::nth_element(at(middle + 1), at(k), values.end());
    } else if (k < middle) {
        std::nth_element(values.begin(), at(k), at(middle));
    }
    result.atRank = values[k];
    return result;
}

std::vector<Series> seriesOf(const SimulateOptions& options) {
    std::vector<Series> series;
    // Method runs are capped at the run's maximum length; the literature series always gets the
    // full step count.
    for (int method : options.methods)
        series.push_back({method, std::min(options.steps, PestRun::kMaxSteps)});
    // The literature series comes last; outcomeOf and tabulate rely on this order and fill it
    // through errors.back().
    if (options.population.shape == Population::Shape::MepModel)
        series.push_back({0, options.steps});
    return series;
}

namespace {

// Everything the tables need of one subject: each chosen method's run (on `runs`, one per
// method, reused from subject to subject), the literature's method on a model subject and the
// baseline, each from its own stream.
SubjectOutcome outcomeOf(const Subject& subject, std::uint64_t index,
                         const SimulateOptions& options, const std::vector<Series>& series,
                         std::vector<PestRun>& runs) {
    // errors gets one extra slot for the literature series on the model population, while covered
    // and stageSteps get one per chosen method.
    const std::size_t methods = options.methods.size();
    SubjectOutcome outcome;
    outcome.threshold = subject.threshold;
    outcome.startOutput = subject.startOutput;
    outcome.candidates = subject.candidates;
    outcome.errors.resize(series.size());
    outcome.covered.resize(methods);
    outcome.stageSteps.resize(methods);
    for (std::size_t m = 0; m < methods; ++m) {
        const int method = options.methods[m];
        // Each method draws from its own stream, so its answers do not depend on which other
        // methods were chosen.
        RandomStream stream = streamFor(options.seed, index, methodRow(method)->randomStream);
        const RunTrace trace = traceRun(runs[m], method, subject, series[m].steps, options, stream);
        outcome.errors[m].reserve(trace.estimates.size());
        outcome.covered[m].reserve(trace.estimates.size());
        for (std::size_t s = 0; s < trace.estimates.size(); ++s) {
            outcome.errors[m].push_back(signedErrorPercent(trace.estimates[s], subject.threshold));
            outcome.covered[m].push_back(trace.intervals[s].lower <= subject.threshold &&
                                         subject.threshold <= trace.intervals[s].upper);
        }
        outcome.stageSteps[m] = trace.stageSteps;
    }
    // Only model-population subjects carry parameters, matching seriesOf's extra series.
    if (subject.model) {
        RandomStream stream = streamFor(options.seed, index, kLiteratureStream);
        outcome.errors.back().reserve(static_cast<std::size_t>(options.steps));
        for (double estimate : traceLiteratureMl(subject, options.steps, options, stream))
            outcome.errors.back().push_back(signedErrorPercent(estimate, subject.threshold));
    }
    RandomStream stream = streamFor(options.seed, index, kBaselineStream);
    const BaselineTrace baseline = traceBaseline(subject, options, stream);
    outcome.baselineError = signedErrorPercent(baseline.estimate, subject.threshold);
    outcome.baselinePulses = baseline.pulses;
    return outcome;
}

}  // namespace

std::vector<SubjectOutcome> simulateSubjects(const SimulateOptions& options) {
    const std::vector<Series> series = seriesOf(options);
    // A shard count of 0 is treated as 1, meaning every subject.
    const auto stride = static_cast<std::size_t>(std::max(options.shardCount, 1));
    const auto first = static_cast<std::size_t>(options.shardIndex);
    const auto population = static_cast<std::size_t>(options.subjects);
    // Example: 10 subjects, shard index 2 and shard count 3 give subjects 2, 5 and 8: (10 - 2 - 1)
    // / 3 + 1 = 3. An index past the population gives none.
    const std::size_t subjects = first < population ? (population - first - 1) / stride + 1 : 0;

    // Our own population's subjects are cheap to draw: they are drawn first and computed in the
    // order of their thresholds, so that runs that follow each other read the same part of the
    // likelihood terms (while it is still in the processor's cache). The model population's
    // subjects are costly (their true thresholds), so each is drawn by the thread that computes
    // it.
    const bool drawnFirst = options.population.shape != Population::Shape::MepModel;
    std::vector<Subject> drawn;
    std::vector<std::size_t> order(subjects);
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (drawnFirst) {
        drawn.reserve(subjects);
        for (std::size_t k = 0; k < subjects; ++k)
            drawn.push_back(drawSubject(options, first + k * stride));
        // The sort changes only which positions are handed out first; each position k still maps
        // to subject first + k * stride. Equal thresholds keep their index order.
        std::stable_sort(order.begin(), order.end(), [&drawn](std::size_t a, std::size_t b) {
            return drawn[a].threshold < drawn[b].threshold;
        });
    }

    // Example: 100 subjects give 4 tasks, so no more than 4 threads are used.
    const std::size_t tasks = (subjects + kSubjectsPerTask - 1) / kSubjectsPerTask;
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    // With no subjects this is 0 threads, hence the floor of 1 for the terms table below.
    const std::size_t threads = std::min<std::size_t>(
        options.threads > 0 ? static_cast<std::size_t>(options.threads) : processors, tasks);
    // One table of likelihood terms at the runs' spread, read by every thread's runs.
    const auto terms = std::make_shared<const LikelihoodTerms>(
        kRunSpread, static_cast<unsigned>(std::max<std::size_t>(threads, 1)));
    // Each worker made here owns its own run per method, all sharing the one terms table, so runs
    // are reused across a worker's subjects.
    auto makeWorker = [&] {
        std::vector<PestRun> runs(options.methods.size());
        for (PestRun& run : runs)
            run.likelihood = FastLikelihood(terms);
        return [&, runs = std::move(runs)](std::size_t k) mutable {
            const std::size_t i = first + k * stride;
            const Subject subject = drawnFirst ? drawn[k] : drawSubject(options, i);
            return outcomeOf(subject, i, options, series, runs);
        };
    };
    return computeOnThreads<SubjectOutcome>(order, threads, kSubjectsPerTask, makeWorker);
}

SimulationTable tabulate(const SimulateOptions& options,
                         const std::vector<SubjectOutcome>& outcomes) {
    const std::vector<Series> series = seriesOf(options);
    const std::size_t subjects = outcomes.size();
    SimulationTable table;
    table.options = options;
    std::vector<double> absolute(subjects);
    std::vector<double> signedErrors(subjects);
    // Each series is read in blocks of steps: every subject's errors of the block are copied
    // side by side first (one pass over the subjects), so a step's statistics read one row.
    const std::size_t stepsPerBlock =
        std::max(kFewestStepsPerBlock, kErrorsPerBlock / std::max<std::size_t>(subjects, 1));
    std::vector<double> block;
    std::vector<std::size_t> coveredInBlock;
    for (std::size_t m = 0; m < series.size(); ++m) {
        const bool ours = series[m].method > 0;
        MethodTable method;
        method.method = series[m].method;
        // Stage steps are taken from subject 0 alone and used for every row of the method.
        if (ours && subjects > 0) method.stageSteps = outcomes[0].stageSteps[m];
        const auto steps = static_cast<std::size_t>(series[m].steps);
        for (std::size_t from = 0; from < steps; from += stepsPerBlock) {
            const std::size_t width = std::min(stepsPerBlock, steps - from);
            // Zero-filling means a step beyond a subject's trace counts as an error of 0.
            block.assign(width * subjects, 0.0);
            coveredInBlock.assign(width, 0);
            for (std::size_t i = 0; i < subjects; ++i) {
                const std::vector<double>& errors = outcomes[i].errors[m];
                for (std::size_t s = from; s < std::min(from + width, errors.size()); ++s)
                    block[(s - from) * subjects + i] = errors[s];
                if (!ours) continue;
                const std::vector<unsigned char>& covered = outcomes[i].covered[m];
                for (std::size_t s = from; s < std::min(from + width, covered.size()); ++s)
                    coveredInBlock[s - from] += covered[s];
            }
            for (std::size_t s = from; s < from + width; ++s) {
                const double* row = block.data() + (s - from) * subjects;
                signedErrors.assign(row, row + subjects);
                for (std::size_t i = 0; i < subjects; ++i)
                    absolute[i] = std::fabs(row[i]);
                StepRow step;
                step.step = static_cast<int>(s) + 1;
                // Counted before medianAndRankOf reorders `absolute`.
                step.within5 = share(
                    static_cast<std::size_t>(std::count_if(absolute.begin(), absolute.end(),
                                                           [](double e) { return e <= kWithin; })),
                    subjects);
                const MedianAndRank errors = medianAndRankOf(absolute, kHighPercentile);
                step.medianError = errors.median;
                step.p90Error = errors.atRank;
                // The literature series never adds to coveredInBlock, so its coverage stays 0.
                step.coverage = share(coveredInBlock[s - from], subjects);
                step.medianSignedError = medianOf(signedErrors);
                // The stage is how many bells had rung by this step; the literature series has no
                // stage steps and stays at stage 0.
                for (int reached : method.stageSteps) {
                    if (reached > 0 && reached <= step.step) ++step.stage;
                }
                method.rows.push_back(step);
            }
        }
        table.methods.push_back(std::move(method));
    }

    std::vector<double> baselinePulses(subjects);
    double totalPulses = 0;
    for (std::size_t i = 0; i < subjects; ++i) {
        // The per-step buffers are reused here, still sized to the subject count.
        signedErrors[i] = outcomes[i].baselineError;
        absolute[i] = std::fabs(signedErrors[i]);
        baselinePulses[i] = outcomes[i].baselinePulses;
        totalPulses += baselinePulses[i];
    }
    BaselineRow& baseline = table.baseline;
    baseline.medianError = medianOf(absolute);
    baseline.p90Error = nearestRankOf(absolute, kHighPercentile);
    baseline.within5 =
        share(static_cast<std::size_t>(std::count_if(absolute.begin(), absolute.end(),
                                                     [](double e) { return e <= kWithin; })),
              subjects);
    baseline.medianSignedError = medianOf(signedErrors);
    baseline.meanPulses = subjects == 0 ? 0 : totalPulses / static_cast<double>(subjects);
    baseline.medianPulses = medianOf(baselinePulses);
    baseline.p90Pulses = nearestRankOf(baselinePulses, kHighPercentile);

    PopulationRow& population = table.population;
    for (const SubjectOutcome& outcome : outcomes) {
        table.thresholds.push_back(outcome.threshold);
        table.startOutputs.push_back(outcome.startOutput);
        population.candidates += outcome.candidates;
    }
    for (std::size_t q = 0; q < kThresholdShares.size(); ++q) {
        population.thresholdPercentiles[q] =
            kThresholdShares[q] == 0.5 ? medianOf(table.thresholds)
                                       : nearestRankOf(table.thresholds, kThresholdShares[q]);
    }
    // Example: 1000 subjects accepted from 4000 candidates give 0.25; own-population subjects
    // count one candidate each, giving 1.
    population.acceptance =
        population.candidates == 0
            ? 1
            : static_cast<double>(subjects) / static_cast<double>(population.candidates);
    return table;
}

SimulationTable simulate(const SimulateOptions& options) {
    // Only the copy has its shard fields cleared, so every subject is computed while the table
    // keeps the caller's options.
    SimulateOptions whole = options;
    whole.shardIndex = 0;
    whole.shardCount = 0;
    return tabulate(options, simulateSubjects(whole));
}

}  // namespace korvanel::sim
