#pragma once

// Helpers every benchmark shares.

#include <time.h>

namespace bench_support {

// CPU time of the calling thread in nanoseconds. Benchmarks time their work and its baseline
// with it, so other processes on a shared machine count for neither.
inline double thread_ns() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// Wall-clock time in nanoseconds, for work shared among threads: their CPU times add up to more
// than the frame takes.
inline double wall_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

}  // namespace bench_support
