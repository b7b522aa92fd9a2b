// One frame of the screen: ClearDrawTarget, 20 textured 16 x 16 quads and
// PresentScreen without the vertical-blank wait, beside the memory floor of
// a frame (memset + memcpy of one 640 x 480 32-bit picture) in the same run.
// The goal: the frame costs at most 1.2 times the floor.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <vector>

#include "framework/graphics/graphic_draw.h"
#include "framework/graphics/graphic_handles.h"
#include "framework/graphics/graphics_device.h"
#include "zavik/zavik.h"

namespace {

int g_graphic = -1;

// The framework starts once, windowed on the offscreen display, with the
// presentation's vertical-blank wait switched off.
void StartOnce() {
    if (g_graphic != -1) return;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SetPresentWait(0);
    ChangeWindowMode(1);
    if (InitLibrary() != 0) abort();
    SetDrawTarget(-2);
    g_graphic = CreateBlankGraphic(64, 64, 0);
}

void BM_ScreenFrame(benchmark::State& state) {
    StartOnce();
    for (auto _ : state) {
        ClearDrawTarget();
        for (int i = 0; i < 20; ++i) DrawGraphicPart(i * 24, 100, (i % 4) * 16, 0, 16, 16, g_graphic, 0, 0);
        PresentScreen();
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
BENCHMARK(BM_ScreenFrame);
BENCHMARK(BM_MemoryFloor);

}  // namespace

BENCHMARK_MAIN();
