// Thread scaling of the no-change pipeline, judged against a control.
//
// On a shared machine the rate one thread gets when seven others run beside it depends on what
// the host does with the other cores (shared physical cores, other guests, frequency), not only on
// the code. So every configuration runs twice, interleaved in the same run:
//   - library: the full refineTgCrop on a crop that needs no change;
//   - control: the same instruction mix, the library's entry tests copied here, without a call into
//     the library;
// each in N threads pinned to N distinct CPUs (thread CPU time measured beside wall time), and the
// library's loop also in N separate processes, pinned the same way. The figure that counts is the
// library's per-thread rate at 8 threads divided by the control's at 8 threads: a library that
// shared anything between threads (a lock, a counter, a cache line written by every call) would
// fall behind the control, whatever the machine does to both.
#include "ThreadScaling.h"

#include <croputils/CropUtils.h>
#include <pthread.h>
#include <sched.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "BenchScene.h"

namespace zyrcam::bench {
namespace {

using NSCam::MRect;
using NSCam::MRectF;
using NSCam::MSize;
namespace CropUtils = NSCam::Feature::CropUtils;

const char* const kCaller = "bench";

template <typename Rect>
[[gnu::noinline]] void libraryLoop(long iterations) {
    for (long i = 0; i < iterations; ++i) {
        Rect crop = kNoChange<Rect>;
        opaque(crop);
        CropUtils::refineTgCrop(kSensorId, kSensorMode, kMaxSize, kBinNum, kMinSize, crop, kCaller);
        opaque(crop);
    }
}

// The library's no-change tests, as the pipeline runs them on entry: the aspect deviation (two
// ratios, a difference, two comparisons), the maximum size, the frame and the minimum size.
template <typename Rect>
[[gnu::noinline]] bool controlNeedsWork(const MSize& maxSize, std::int32_t binNum, MSize minSize,
                                        const Rect& crop) {
    if (minSize.w == 0 || minSize.h == 0) return true;
    const float cropRatio = static_cast<float>(crop.w) / static_cast<float>(crop.h);
    const float referRatio = static_cast<float>(minSize.w) / static_cast<float>(minSize.h);
    const float deviation = cropRatio - referRatio;
    if (deviation < -0.1f || deviation > 0.1f) return true;
    using Field = decltype(crop.w);
    if (crop.w > static_cast<Field>(maxSize.w) || crop.h > static_cast<Field>(maxSize.h)) {
        return true;
    }
    if (crop.x < 0 || crop.y < 0 || crop.x + crop.w > static_cast<Field>(maxSize.w) ||
        crop.y + crop.h > static_cast<Field>(maxSize.h)) {
        return true;
    }
    if (binNum <= 0) return true;
    return crop.w < static_cast<Field>(minSize.w * binNum) ||
           crop.h < static_cast<Field>(minSize.h * binNum);
}

template <typename Rect>
[[gnu::noinline]] void controlLoop(long iterations) {
    for (long i = 0; i < iterations; ++i) {
        Rect crop = kNoChange<Rect>;
        opaque(crop);
        const bool work = controlNeedsWork(kMaxSize, kBinNum, kMinSize, crop);
        asm volatile("" : : "r"(work));
        opaque(crop);
    }
}

struct Workload {
    const char* name;
    void (*loop)(long iterations);
};

double seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The CPUs this process may run on, in order.
std::vector<int> allowedCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
    }
    return cpus;
}

bool pinCallingThread(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return pthread_setaffinity_np(pthread_self(), sizeof(set), &set) == 0;
}

struct Rates {
    double callsPerSecond = 0.0;  // per thread (or process), over its wall time
    double cpuShare = 0.0;        // its CPU time over its wall time
};

// One pinned worker: waits for the start, runs the loop, reports its rate.
Rates runPinned(const Workload& workload, long iterations, int cpu,
                const std::atomic<bool>* start) {
    pinCallingThread(cpu);
    if (start != nullptr) {
        while (!start->load(std::memory_order_acquire)) {
        }
    }
    const double wall0 = seconds(CLOCK_MONOTONIC);
    const double cpu0 = seconds(CLOCK_THREAD_CPUTIME_ID);
    workload.loop(iterations);
    const double wall = seconds(CLOCK_MONOTONIC) - wall0;
    const double cpuTime = seconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
    return Rates{static_cast<double>(iterations) / wall, cpuTime / wall};
}

Rates mean(const std::vector<Rates>& all) {
    Rates sum;
    for (const Rates& r : all) {
        sum.callsPerSecond += r.callsPerSecond;
        sum.cpuShare += r.cpuShare;
    }
    const auto n = static_cast<double>(all.size());
    return Rates{sum.callsPerSecond / n, sum.cpuShare / n};
}

Rates inThreads(const Workload& workload, long iterations, const std::vector<int>& cpus) {
    std::vector<Rates> results(cpus.size());
    std::atomic<bool> start{false};
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < cpus.size(); ++i) {
        threads.emplace_back([&, i] { results[i] = runPinned(workload, iterations, cpus[i], &start); });
    }
    start.store(true, std::memory_order_release);
    for (std::thread& thread : threads) thread.join();
    return mean(results);
}

// The same loop in one process per CPU; each child writes its rates into a pipe. The children
// start as they are forked: their loops are long against a fork.
Rates inProcesses(const Workload& workload, long iterations, const std::vector<int>& cpus) {
    int fds[2];
    if (pipe(fds) != 0) return Rates{};
    std::vector<pid_t> children;
    for (const int cpu : cpus) {
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const Rates rates = runPinned(workload, iterations, cpu, nullptr);
            const ssize_t written = write(fds[1], &rates, sizeof(rates));
            _exit(written == static_cast<ssize_t>(sizeof(rates)) ? 0 : 1);
        }
        if (pid > 0) children.push_back(pid);
    }
    close(fds[1]);
    std::vector<Rates> results;
    Rates rates;
    while (read(fds[0], &rates, sizeof(rates)) == static_cast<ssize_t>(sizeof(rates))) {
        results.push_back(rates);
    }
    close(fds[0]);
    for (const pid_t pid : children) waitpid(pid, nullptr, 0);
    return results.empty() ? Rates{} : mean(results);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Figures {
    double threadRate = 0.0;
    double threadCpuShare = 0.0;
    double processRate = 0.0;
};

}  // namespace

void runThreadScaling(bool smoke) {
    const std::vector<int> allowed = allowedCpus();
    const std::size_t maxThreads = std::min<std::size_t>(8, allowed.size());
    if (maxThreads == 0) return;
    const Workload workloads[] = {
            {"library MRect", libraryLoop<MRect>},
            {"control MRect", controlLoop<MRect>},
            {"library MRectF", libraryLoop<MRectF>},
            {"control MRectF", controlLoop<MRectF>},
    };
    constexpr std::size_t kWorkloads = sizeof(workloads) / sizeof(workloads[0]);
    // About 0.1 s a loop at one call per 6 ns; a token run with --smoke.
    const long iterations = smoke ? 1000 : 16000000;
    const int rounds = smoke ? 1 : 3;
    std::vector<std::size_t> counts = {1};
    for (std::size_t n = 2; n <= maxThreads; n *= 2) counts.push_back(n);
    if (counts.back() != maxThreads) counts.push_back(maxThreads);

    std::printf("\nThread scaling of the no-change full refineTgCrop (%d rounds, median; threads and "
                "processes pinned to CPUs", rounds);
    for (std::size_t i = 0; i < maxThreads; ++i) std::printf(" %d", allowed[i]);
    std::printf(")\n%-16s %7s %14s %9s %9s %14s %9s\n", "workload", "threads", "Mcalls/s/thread",
                "vs 1", "cpu/wall", "Mcalls/s/proc", "vs 1");

    std::vector<std::vector<Figures>> figures(kWorkloads, std::vector<Figures>(counts.size()));
    for (std::size_t c = 0; c < counts.size(); ++c) {
        const std::vector<int> cpus(allowed.begin(), allowed.begin() + counts[c]);
        std::vector<std::vector<double>> threadRates(kWorkloads), shares(kWorkloads),
                processRates(kWorkloads);
        // Interleaved, so that a change of the machine's load hits every workload alike.
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t w = 0; w < kWorkloads; ++w) {
                const Rates threads = inThreads(workloads[w], iterations, cpus);
                threadRates[w].push_back(threads.callsPerSecond);
                shares[w].push_back(threads.cpuShare);
                processRates[w].push_back(inProcesses(workloads[w], iterations, cpus).callsPerSecond);
            }
        }
        for (std::size_t w = 0; w < kWorkloads; ++w) {
            figures[w][c] = Figures{median(threadRates[w]), median(shares[w]),
                                    median(processRates[w])};
        }
    }
    for (std::size_t w = 0; w < kWorkloads; ++w) {
        for (std::size_t c = 0; c < counts.size(); ++c) {
            const Figures& f = figures[w][c];
            std::printf("%-16s %7zu %14.1f %8.2fx %9.2f %14.1f %8.2fx\n", workloads[w].name,
                        counts[c], f.threadRate * 1e-6, f.threadRate / figures[w][0].threadRate,
                        f.threadCpuShare, f.processRate * 1e-6,
                        f.processRate / figures[w][0].processRate);
        }
    }
    const std::size_t last = counts.size() - 1;
    for (std::size_t w = 0; w + 1 < kWorkloads; w += 2) {
        const double figure = figures[w][last].threadRate / figures[w + 1][last].threadRate;
        const double scaling = (figures[w][last].threadRate / figures[w][0].threadRate) /
                               (figures[w + 1][last].threadRate / figures[w + 1][0].threadRate);
        std::printf("%s at %zu threads: per-thread rate over the control's %.2fx; its scaling "
                    "(rate at %zu over rate at 1) over the control's %.2fx (limit 0.95: %s)\n",
                    workloads[w].name, counts[last], figure, counts[last], scaling,
                    smoke ? "not judged in a smoke run" : scaling >= 0.95 ? "ok" : "LOW");
    }
    std::fflush(stdout);
}

}  // namespace zyrcam::bench
