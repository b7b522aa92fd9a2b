// Converting a 640 x 480 32-bit image into the texture layouts a graphic is
// filled with, beside memcpy of the same source bytes timed in alternation
// in the same run. convert_vs_memcpy is the conversion's time over memcpy's
// (the goal is at most 2).
#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "framework/image/color_format.h"

namespace {

enum { WIDTH = 640, HEIGHT = 480 };

struct Frame {
    std::vector<uint32_t> source = std::vector<uint32_t>(WIDTH * HEIGHT);
    std::vector<uint32_t> dest = std::vector<uint32_t>(WIDTH * HEIGHT);
    Frame() {
        std::mt19937 random(1);
        for (uint32_t& p : source) p = random();
    }
};

// The thread's own CPU time: on a shared machine other processes then do
// not enter either side of the ratio.
double Now() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// state.range(0): source format, state.range(1): texture format.
void BM_ConvertAgainstMemcpy(benchmark::State& state) {
    Frame f;
    const ColorFormat* sf = ColorFormatForD3dFormat(uint32_t(state.range(0)));
    const ColorFormat* df = ColorFormatForD3dFormat(uint32_t(state.range(1)));
    PixelSurface source{sf, f.source.data(), WIDTH * 4, WIDTH, HEIGHT};
    PixelSurface dest{df, f.dest.data(), WIDTH * df->pixelByteSize, WIDTH, HEIGHT};
    double convertSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        double start = Now();
        ConvertImageRect(&dest, 0, 0, &source, 0, 0, WIDTH, HEIGHT, nullptr);
        benchmark::ClobberMemory();
        double middle = Now();
        memcpy(f.dest.data(), f.source.data(), f.source.size() * 4);
        benchmark::ClobberMemory();
        double end = Now();
        state.SetIterationTime(middle - start);
        convertSeconds += middle - start;
        copySeconds += end - middle;
    }
    state.counters["convert_vs_memcpy"] = copySeconds > 0 ? convertSeconds / copySeconds : 0;
    state.SetLabel("32-bit image to texture layout, memcpy of the 32-bit bytes in alternation");
}

// A2R10G10B10 has no fast path: the general decode and encode, for scale.
BENCHMARK(BM_ConvertAgainstMemcpy)
    ->Args({22, 23})
    ->Args({22, 24})
    ->Args({21, 25})
    ->Args({21, 26})
    ->Args({22, 22})
    ->Args({21, 21})
    ->Args({22, 21})
    ->Args({21, 32})
    ->Args({22, 35})
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
