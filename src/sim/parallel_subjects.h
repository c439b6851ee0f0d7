#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace korvanel::sim {

// Computes one result per subject on several threads and hands them back in subject order.
//
// `order` lists the subjects 0..N-1 in the order they are to be computed; it is cut into tasks
// of `perTask` consecutive entries, which the threads take in turn, so subjects near each other
// in `order` are usually computed by one thread one after the other. Each thread first makes
// its own worker with makeWorker() (a worker may hold what it reuses from subject to subject,
// and is never shared) and then sets results[k] = worker(k) for each subject k of its tasks.
// `threads` threads (at least one, at most one per task) run, the calling one among them.
// The first exception a worker throws stops the others at their next task and is thrown here.
template <class Result, class MakeWorker>
std::vector<Result> computeOnThreads(const std::vector<std::size_t>& order, std::size_t threads,
                                     std::size_t perTask, MakeWorker makeWorker) {
    const std::size_t subjects = order.size();
    std::vector<Result> results(subjects);
    const std::size_t each = std::max<std::size_t>(perTask, 1);
    const std::size_t tasks = (subjects + each - 1) / each;
    const std::size_t threadCount =
        std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(tasks, 1));
    std::atomic<std::size_t> nextTask{0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto run = [&] {
        try {
            auto worker = makeWorker();
            for (std::size_t task = nextTask++; task < tasks; task = nextTask++) {
                const std::size_t end = std::min(subjects, (task + 1) * each);
                for (std::size_t p = task * each; p < end; ++p)
                    results[order[p]] = worker(order[p]);
            }
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failureMutex);
            if (!failure) failure = std::current_exception();
            nextTask = tasks;  // the others stop at their next task
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threadCount; ++t)
        helpers.emplace_back(run);
    run();
    for (std::thread& helper : helpers)
        helper.join();
    if (failure) std::rethrow_exception(failure);
    return results;
}

}  // namespace korvanel::sim
