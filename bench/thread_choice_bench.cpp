// Whether the worker threads ever cost more than they give: a frame of the simulation (update
// and collect) at 10,000, 100,000 and 1,000,000 live particles, on one thread, always split
// over the machine's threads, and with the adaptive choice between the two, on a quiet machine
// and with two busy processes beside it that the benchmark starts and stops itself. The three
// run the same effect side by side, a frame each in turn, so a change in the machine's load
// falls on all of them; one thread is the baseline: x_single is the speed relative to it.
// Times are wall-clock. The adaptive choice's first comparisons of each size cost most, and
// under load the pool's frames stretch the run while the adaptive side does little work, so
// real figures need long runs:
//
//   build/bench/bench/thread_choice_bench --benchmark_min_time=20

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/bench_support.h"
#include "bench/steady_particles.h"
#include "src/effect/particle_system.h"
#include "src/effect/particle_threads.h"

namespace brinmote {
namespace {

using bench_support::frame_dt;
using bench_support::wall_ns;

// Processes that spin until they are stopped: killed when this object goes, and by the kernel
// should the benchmark itself die first.
class BusyProcesses {
  public:
    explicit BusyProcesses(int count) {
        const pid_t parent = getpid();
        for (int k = 0; k < count; ++k) {
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (getppid() != parent) {
                    _exit(0);  // the parent went before the request took hold
                }
                volatile unsigned long spin = 0;
                for (;;) {
                    spin = spin + 1;
                }
            }
            if (pid > 0) {
                children_.push_back(pid);
            }
        }
    }
    ~BusyProcesses() {
        for (const pid_t pid : children_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    BusyProcesses(const BusyProcesses&) = delete;
    BusyProcesses& operator=(const BusyProcesses&) = delete;

    std::size_t started() const { return children_.size(); }

  private:
    std::vector<pid_t> children_;
};

// The one-minute load average, as the kernel reports it.
double load_average() {
    double load = -1.0;
    if (std::FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1) {
            load = -1.0;
        }
        std::fclose(file);
    }
    return load;
}

// One way of running the frame: its own system, threads and timings.
struct Runner {
    ParticleSystem system;
    ParticleThreads threads;
    std::vector<EffectDraw> draws;
    double ns = 0.0;

    Runner(std::int64_t live, std::size_t thread_count, bool adaptive) : threads(thread_count) {
        threads.adaptive = adaptive;
        bench_support::start_steady(system, live);
    }

    void frame() {
        system.update(frame_dt, threads);
        system.collect_into(draws, threads);
        benchmark::DoNotOptimize(draws.data());
    }
};

// Arguments: live particles, busy processes beside the benchmark.
void BM_ThreadChoice(benchmark::State& state) {
    const int busy = static_cast<int>(state.range(1));
    const std::size_t machine = hardware_threads();
    // Started first: the adaptive choice makes its first comparison under the load too.
    BusyProcesses load(busy);
    if (load.started() != static_cast<std::size_t>(busy)) {
        state.SkipWithError("could not start the busy processes");
        return;
    }
    std::array<Runner, 3> runners = {Runner(state.range(0), 1, false),
                                     Runner(state.range(0), machine, false),
                                     Runner(state.range(0), machine, true)};
    for (Runner& runner : runners) {
        for (int k = 0; k < 10; ++k) {  // the lists reach their size
            runner.frame();
        }
    }
    // A new order each round, so none always follows the same one (the pool's threads leave
    // the caches and the scheduler in another state than one thread does).
    std::array<std::size_t, 3> order = {0, 1, 2};
    std::minstd_rand random(11);
    for (auto _ : state) {
        std::shuffle(order.begin(), order.end(), random);
        for (const std::size_t k : order) {
            const double start = wall_ns();
            runners[k].frame();
            runners[k].ns += wall_ns() - start;
        }
    }
    const double frames = static_cast<double>(state.iterations());
    const double single = runners[0].ns / frames;
    const double pool = runners[1].ns / frames;
    const double adaptive = runners[2].ns / frames;
    state.counters["live"] = static_cast<double>(runners[0].system.live_particles());
    state.counters["threads"] = static_cast<double>(machine);
    state.counters["load1"] = load_average();
    state.counters["single_ms"] = single / 1e6;
    state.counters["pool_ms"] = pool / 1e6;
    state.counters["adaptive_ms"] = adaptive / 1e6;
    state.counters["pool_x_single"] = single / pool;
    state.counters["adaptive_x_single"] = single / adaptive;
}
BENCHMARK(BM_ThreadChoice)
    ->ArgNames({"live", "busy"})
    ->ArgsProduct({{10'000, 100'000, 1'000'000}, {0, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace brinmote
