// TrackedAlloc + TrackedFree pairs against malloc + free of the same sizes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "framework/diag/tracked_memory.h"
#include "platform/os/thread.h"

static void BM_MallocFree(benchmark::State& state) {
    size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* p = std::malloc(size);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}

static void BM_TrackedAllocFree(benchmark::State& state) {
    int size = static_cast<int>(state.range(0));
    for (auto _ : state) {
        void* p = TrackedAlloc(size, "", 0);
        benchmark::DoNotOptimize(p);
        TrackedFree(p);
    }
}

BENCHMARK(BM_MallocFree)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536);
BENCHMARK(BM_TrackedAllocFree)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536);

namespace {

// Keeps the console output and remembers each run's processor time per pair
// (steadier than wall time on a shared machine), so the ratios can be
// printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }
    void PrintRatios(const char* when) const {
        std::printf("\nTrackedAlloc+TrackedFree / malloc+free, processor time, %s (goal: within 2x)\n", when);
        for (const char* size : {"16", "256", "4096", "65536"}) {
            auto tracked = times_.find(std::string("BM_TrackedAllocFree/") + size);
            auto plain = times_.find(std::string("BM_MallocFree/") + size);
            if (tracked == times_.end() || plain == times_.end() || plain->second <= 0) continue;
            std::printf("  %6s bytes: %.2fx\n", size, tracked->second / plain->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

static unsigned int DoNothing(void*) { return 0; }

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios("single-threaded process");
    // The C library drops the atomic instructions of its locks while a
    // process has never had a second thread. A running framework always has
    // one (I/O threads, the audio thread), so the ratios that apply to it are
    // the ones measured after a thread has run.
    OsJoinThread(OsCreateThread(DoNothing, nullptr));
    RatioReporter threaded;
    benchmark::RunSpecifiedBenchmarks(&threaded);
    threaded.PrintRatios("after a second thread has run");
    benchmark::Shutdown();
    return 0;
}
