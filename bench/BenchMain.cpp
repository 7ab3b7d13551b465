// Runs the croputils benchmarks and, after the usual table, prints a summary: for every group the
// library's time per call and each baseline's ratio to it and the allocations per call; then the
// thread-scaling study.
//
//   croputils_bench [--smoke] [--no-thread-scaling] [benchmark flags]
//
// --smoke runs every benchmark for a token time, so CI keeps them building and their equality
// checks holding; its figures mean nothing. After the benchmarks the thread-scaling study runs
// (ThreadScaling.cpp), unless --no-thread-scaling is given.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "BenchRegistry.h"
#include "ThreadScaling.h"

namespace zyrcam::bench {
namespace {

// One row of the summary. The negative defaults keep "no such counter" apart from a measured 0,
// and Finalize prints a blank for them.
struct Figures {
    double nsPerCall = 0.0;
    double allocsPerCall = -1.0;  // negative: not counted
    double allocFloor = -1.0;
};

// A benchmark that set no counter of this name yields the fallback instead of an error.
double counterOr(const benchmark::BenchmarkReporter::Run& run, const char* name, double fallback) {
    const auto it = run.counters.find(name);
    return it == run.counters.end() ? fallback : static_cast<double>(it->second);
}

// Collects figures while the runs are reported and leaves the ratios to Finalize, because a
// baseline can be reported before the library entry it is divided by.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            // With --benchmark_repetitions the median stands for the benchmark.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // Mean, standard deviation and other aggregates stop here; otherwise they would
            // overwrite the row of the benchmark they belong to.
            if (run.run_type != Run::RT_Iteration && !median) continue;
            std::string name = run.run_name.function_name;
            // Runs of one function at different thread counts need separate rows.
            if (!run.run_name.threads.empty()) name += "/" + run.run_name.threads;
            Figures& figures = mFigures[name];
            // Without a median the latest iteration run wins; once a median is stored, later
            // iteration runs no longer replace it.
            if (median || !mHasMedian[name]) {
                // The adjusted time is in the run's own unit and the multiplier is that unit's
                // count per second: for microseconds, 1e9 / 1e6 gives 1000 ns.
                const double toNs = 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
                figures.nsPerCall = run.GetAdjustedRealTime() * toNs;
                figures.allocsPerCall = counterOr(run, "allocs", -1.0);
                figures.allocFloor = counterOr(run, "alloc_floor", -1.0);
            }
            if (median) mHasMedian[name] = true;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        print("\nSummary: ns per call (real time), ratio to the library's entry of the "
              "group, heap allocations per call\n");
        print("%-64s %10s %8s %8s %8s\n", "benchmark", "ns/call", "ratio", "allocs", "floor");
        for (const auto& [name, figures] : mFigures) {
            // Splits at the last slash, so "a/b/library" belongs to group "a/b". With no slash,
            // substr keeps the whole name.
            const std::size_t slash = name.rfind('/');
            const std::string group = name.substr(0, slash);
            char ratio[32] = "";
            // The library's own row finds itself and shows 1.00x. A group without a library entry,
            // or with a zero time there, keeps an empty ratio.
            const auto library = mFigures.find(group + "/library");
            if (library != mFigures.end() && library->second.nsPerCall > 0.0) {
                std::snprintf(ratio, sizeof(ratio), "%.2fx",
                              figures.nsPerCall / library->second.nsPerCall);
            }
            char allocs[16] = "";
            if (figures.allocsPerCall >= 0.0) {
                std::snprintf(allocs, sizeof(allocs), "%.3f", figures.allocsPerCall);
            }
            char floor[16] = "";
            if (figures.allocFloor >= 0.0) {
                std::snprintf(floor, sizeof(floor), "%.3f", figures.allocFloor);
            }
            print("%-64s %10.1f %8s %8s %8s\n", name.c_str(), figures.nsPerCall, ratio, allocs,
                  floor);
        }
        GetOutputStream().flush();
    }

private:
    // Writes to the reporter's stream, so the summary goes where the table went. Output past 511
    // characters is cut. The format attribute counts the implicit this as argument 1, hence 2 and
    // 3.
    [[gnu::format(printf, 2, 3)]] void print(const char* format, ...) {
        char line[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof(line), format, args);
        va_end(args);
        GetOutputStream() << line;
    }

    std::map<std::string, Figures> mFigures;
    std::map<std::string, bool> mHasMedian;
};

}  // namespace
}  // namespace zyrcam::bench

int main(int argc, char** argv) {
    // The arguments for the benchmark library, without this program's own flags, which it would
    // reject as unrecognized.
    std::vector<char*> args;
    // An array, not a literal, because args holds pointers to non-const char.
    static char smokeMinTime[] = "--benchmark_min_time=0.00001";
    bool smoke = false;
    bool threadScaling = true;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0) {
            smoke = true;
            args.push_back(smokeMinTime);
        } else if (std::strcmp(argv[i], "--no-thread-scaling") == 0) {
            threadScaling = false;
        } else {
            args.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(args.size());
    // Initialize takes out the flags it knows and lowers count, so whatever is left besides the
    // program name is a mistake.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

    // Registration has to come before RunSpecifiedBenchmarks, which runs only what is registered
    // by then.
    zyrcam::bench::registerTextFormBenchmarks();
    zyrcam::bench::registerCorrectionBenchmarks();

    zyrcam::bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (threadScaling) zyrcam::bench::runThreadScaling(smoke);
    return 0;
}
