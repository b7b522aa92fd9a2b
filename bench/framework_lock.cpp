// Uncontended cost of the framework lock against std::recursive_mutex.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <mutex>

#include "framework/core/framework_lock.h"
#include "platform/os/clock.h"
#include "platform/os/thread.h"

static void BM_FrameworkLock(benchmark::State& state) {
    for (auto _ : state) {
        AcquireFrameworkLock();
        ReleaseFrameworkLock();
    }
}
BENCHMARK(BM_FrameworkLock);

static void BM_RecursiveMutex(benchmark::State& state) {
    static std::recursive_mutex mutex;
    for (auto _ : state) {
        mutex.lock();
        mutex.unlock();
    }
}
BENCHMARK(BM_RecursiveMutex);

// Nanoseconds per pair, measured the same way for both, for the ratio line.
template <typename F>
static double NanosecondsPerPair(F pair) {
    const int rounds = 5000000;
    int64_t start = OsPerformanceCounter();
    for (int i = 0; i < rounds; ++i) pair();
    return static_cast<double>(OsPerformanceCounter() - start) / rounds;
}

static void PrintRatio(const char* when) {
    std::recursive_mutex mutex;
    double lock = NanosecondsPerPair([] {
        AcquireFrameworkLock();
        ReleaseFrameworkLock();
    });
    double reference = NanosecondsPerPair([&] {
        mutex.lock();
        mutex.unlock();
    });
    std::printf("%s: framework lock %.1f ns, recursive_mutex %.1f ns, ratio %.2f (goal: within 2x)\n", when, lock,
                reference, lock / reference);
}

static unsigned int DoNothing(void*) { return 0; }

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    PrintRatio("single-threaded process");
    // The C library drops the atomic instructions of its mutexes while a
    // process has never had a second thread. A running framework always has
    // one (I/O threads, the audio thread), so the ratio that applies to it is
    // the one measured after a thread has run.
    OsJoinThread(OsCreateThread(DoNothing, nullptr));
    PrintRatio("after a second thread has run");
    DestroyFrameworkLock();
    return 0;
}
