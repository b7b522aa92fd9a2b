// The sound test's frame with its glyphs cached: ClearDrawTarget, the
// status line through DrawFormattedText and PresentScreen without the
// vertical-blank wait, beside the memory floor of a frame (memset + memcpy
// of one 640 x 480 32-bit picture) in the same run. The goal: the frame
// costs at most 1.2 times the floor.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <vector>

#include "framework/graphics/graphics_device.h"
#include "zavik/zavik.h"

namespace {

int g_started;

void StartOnce() {
    if (g_started) return;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SetPresentWait(0);
    ChangeWindowMode(1);
    if (InitLibrary() != 0) abort();
    SetDrawTarget(-2);
    g_started = 1;
}

void BM_StatusLineFrame(benchmark::State& state) {
    StartOnce();
    int position = 1000;
    for (auto _ : state) {
        ClearDrawTarget();
        DrawFormattedText(0, 0, MakeColor(255, 255, 255), "再生 > %d", position);
        PresentScreen();
        // The digits stay cached: 1000..1999 use the same glyphs.
        position = position == 1999 ? 1000 : position + 1;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 640 * 480 * 4);
}

void BM_MemoryFloor(benchmark::State& state) {
    std::vector<uint32_t> picture(640 * 480), shown(640 * 480);
    for (auto _ : state) {
        memset(picture.data(), 0, picture.size() * 4);
        memcpy(shown.data(), picture.data(), picture.size() * 4);
        benchmark::DoNotOptimize(shown.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 640 * 480 * 4);
}

BENCHMARK(BM_MemoryFloor);
BENCHMARK(BM_StatusLineFrame);
BENCHMARK(BM_MemoryFloor);

}  // namespace

BENCHMARK_MAIN();
