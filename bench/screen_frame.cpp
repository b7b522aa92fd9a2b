// One frame of the screen: ClearDrawTarget, 20 textured 16 x 16 quads and
// PresentScreen without the vertical-blank wait, beside the memory floor of
// a frame (memset + memcpy of one 640 x 480 32-bit picture) in the same run.
// The goal: the frame costs at most 1.2 times the floor.
#include "bench/frame_floor.h"
#include "framework/graphics/graphic_draw.h"
#include "framework/graphics/graphic_handles.h"

namespace {

int g_graphic = -1;

// The framework starts once, with one graphic to draw pieces of.
void StartOnce() {
    if (g_graphic != -1) return;
    StartFrameBenchmark();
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

BENCHMARK(BM_MemoryFloor);
BENCHMARK(BM_ScreenFrame);
BENCHMARK(BM_MemoryFloor);

}  // namespace

BENCHMARK_MAIN();
