/*
 * Tests computeOnThreads, which runs a per-subject function over a list of subject indices on
 * several threads and returns one result per subject, placed by subject number. The caller passes
 * the order in which subjects are taken, a thread count, how many subjects one task holds, and a
 * factory. Each thread calls the factory once to make its worker, then calls that worker with
 * subject indices. The tests check placement and the thread and worker counts for several shapes.
 * They also check that an exception thrown by a worker, or by the factory itself, reaches the
 * caller.
 */
#include "sim/parallel_subjects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/case_name.h"

namespace korvanel::sim {
namespace {

// One parameter set: how many subjects, how many threads are asked for, and how many subjects go
// into each task.
struct Shape {
    std::string name;
    std::size_t subjects;
    std::size_t threads;
    std::size_t perTask;
    friend void PrintTo(const Shape& c, std::ostream* out) { *out << c.name; }
};

class ComputeOnThreads : public ::testing::TestWithParam<Shape> {};

// Every subject gets its own result at its own place, whatever the order, the thread count and
// the task size; each thread makes one worker and keeps it for all its subjects.
TEST_P(ComputeOnThreads, EverySubjectOnceInItsPlace) {
    const Shape shape = GetParam();
    std::vector<std::size_t> order(shape.subjects);
    // Reverse iota fills the order as n-1 down to 0, so results must be placed by subject index
    // rather than in the order they were computed.
    std::iota(order.rbegin(), order.rend(), std::size_t{0});  // the last subject first
    std::mutex mutex;
    std::set<std::thread::id> threadIds;
    std::vector<std::unique_ptr<std::size_t>> subjectsPerWorker;
    const std::vector<std::string> results =
        computeOnThreads<std::string>(order, shape.threads, shape.perTask, [&] {
            // The factory runs on each worker thread, so the shared bookkeeping it touches is
            // guarded by the lock.
            const std::lock_guard<std::mutex> lock(mutex);
            threadIds.insert(std::this_thread::get_id());
            // Each counter sits behind its own unique_ptr, so the pointer a worker captures stays
            // valid when the vector grows.
            std::size_t* count = subjectsPerWorker.emplace_back(new std::size_t(0)).get();
            return [count](std::size_t k) {
                ++*count;
                return "subject " + std::to_string(k);
            };
        });
    ASSERT_EQ(results.size(), shape.subjects);
    for (std::size_t k = 0; k < shape.subjects; ++k)
        EXPECT_EQ(results[k], "subject " + std::to_string(k));
    // As many workers as distinct threads seen means no thread made a second worker.
    EXPECT_EQ(subjectsPerWorker.size(), threadIds.size()) << "one worker per thread";
    std::size_t computed = 0;
    for (const auto& count : subjectsPerWorker)
        computed += *count;
    EXPECT_EQ(computed, shape.subjects);
    // Task count by rounding up: 150 subjects at 32 per task gives 5 tasks, the last holding 22.
    const std::size_t tasks = (shape.subjects + shape.perTask - 1) / shape.perTask;
    // No more threads than tasks and no more than asked for; with 0 subjects or 0 threads the
    // bound is still 1.
    EXPECT_LE(threadIds.size(), std::max<std::size_t>(1, std::min(shape.threads, tasks)));
    // At least one worker is made, even when there are no subjects at all.
    EXPECT_GE(threadIds.size(), 1u);
}

// clang-format off
const Shape kShapes[] = {
    {.name = "none",                     .subjects = 0,   .threads = 2, .perTask = 32},
    {.name = "one_subject_many_threads", .subjects = 1,   .threads = 8, .perTask = 32},
    {.name = "partial_last_task",        .subjects = 150, .threads = 3, .perTask = 32},
    {.name = "task_of_one",              .subjects = 57,  .threads = 4, .perTask = 1},
    {.name = "one_thread",               .subjects = 100, .threads = 1, .perTask = 7},
    {.name = "zero_threads_means_one",   .subjects = 20,  .threads = 0, .perTask = 4},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Shapes, ComputeOnThreads, ::testing::ValuesIn(kShapes),
                         testing_support::CaseName());

// A worker's exception reaches the caller, and the other threads stop taking tasks.
TEST(ComputeOnThreadsFailure, TheFirstExceptionIsThrownToTheCaller) {
    std::vector<std::size_t> order(1000);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::atomic<int> calls{0};
    auto compute = [&] {
        // Two threads, one subject per task, subjects taken in order 0 to 999.
        return computeOnThreads<int>(order, 2, 1, [&] {
            return [&](std::size_t k) -> int {
                ++calls;
                if (k == 3) throw std::runtime_error("subject 3 failed");
                // The others are slow, so that the failure comes long before their end.
                if (k > 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return static_cast<int>(k);
            };
        });
    };
    try {
        compute();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "subject 3 failed");
    }
    // Fewer than 1000 calls shows that the threads stopped taking tasks after subject 3 failed.
    EXPECT_LT(calls.load(), 1000) << "the threads went on after the failure";
}

// Here the factory itself throws, so no worker exists; the exception must still reach the caller.
TEST(ComputeOnThreadsFailure, AWorkerThatCannotBeMadeIsAFailure) {
    const std::vector<std::size_t> order = {0, 1, 2};
    EXPECT_THROW(computeOnThreads<int>(order, 2, 1,
                                       []() -> std::function<int(std::size_t)> {
                                           throw std::runtime_error("no memory for the runs");
                                       }),
                 std::runtime_error);
}

}  // namespace
}  // namespace korvanel::sim
