"""Interleaved timing of the simulator against the engine's floor (run by bench/time-ratios).

Each round measures, one after the other: the floor (likelihood_bench FastOneNewTrial, CPU
per call), korvanel-sim simulate at full size on one thread, and on two threads (wall, CPU
and peak resident size of the process, from wait4). The medians over the rounds give the
ratios.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time

STEPS = 50
METHODS = 4


def load():
    return "load average %.2f %.2f %.2f" % os.getloadavg()


def floor_us(build):
    """CPU time of one estimate with one new trial, in microseconds."""
    out = subprocess.run(
        [os.path.join(build, "bench", "likelihood_bench"),
         "--benchmark_filter=^FastOneNewTrial$", "--benchmark_format=json",
         "--benchmark_min_time=1"],
        check=True, capture_output=True, text=True).stdout
    run = json.loads(out)["benchmarks"][0]
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[run["time_unit"]]
    return run["cpu_time"] * scale


def simulate(build, subjects, threads):
    """Wall seconds, CPU seconds and peak resident megabytes of one full simulation."""
    args = [os.path.join(build, "src", "sim", "korvanel-sim"), "simulate",
            "--subjects", str(subjects), "--steps", str(STEPS), "--method", "all",
            "--threads", str(threads)]
    start = time.monotonic()
    with open(os.devnull, "wb") as sink:
        child = subprocess.Popen(args, stdout=sink)
        _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    child.returncode = os.waitstatus_to_exitcode(status)  # reaped here, not by Popen
    if child.returncode != 0:
        sys.exit("korvanel-sim failed: %s" % " ".join(args))
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--subjects", type=int, default=25000)
    options = parser.parse_args()
    steps = options.subjects * STEPS * METHODS

    print("before: " + load(), flush=True)
    rows = []
    for r in range(1, options.rounds + 1):
        floor = floor_us(options.build)
        wall1, cpu1, mb1 = simulate(options.build, options.subjects, 1)
        wall2, cpu2, mb2 = simulate(options.build, options.subjects, 2)
        per_step = cpu1 / steps * 1e6
        row = {"floor": floor, "per_step": per_step, "ratio": per_step / floor,
               "threads": wall2 / wall1, "memory": mb2 - mb1, "wall2": wall2}
        rows.append(row)
        print("round %d: floor %.3f us/call; 1 thread %.2f s wall, %.2f s CPU, %.3f us/step, "
              "%.0f MB; 2 threads %.2f s wall, %.2f s CPU, %.0f MB; %s"
              % (r, floor, wall1, cpu1, per_step, mb1, wall2, cpu2, mb2, load()), flush=True)

    def median(key):
        return statistics.median(row[key] for row in rows)

    print("after: " + load())
    print("%d subjects x %d steps x %d methods + baseline, medians of %d rounds:"
          % (options.subjects, STEPS, METHODS, options.rounds))
    print("  per step on one thread  %.3f us CPU = %.2f x the floor (%.3f us; asked <= 1.3)"
          % (median("per_step"), median("ratio"), median("floor")))
    print("  two threads / one       %.2f of the wall time (asked <= 0.6 on two free cores)"
          % median("threads"))
    print("  second thread's memory  %.1f MB (asked < 10 MB)" % median("memory"))
    print("  two threads, wall       %.2f s (asked <= 2 s on two free cores)" % median("wall2"))


if __name__ == "__main__":
    main()
