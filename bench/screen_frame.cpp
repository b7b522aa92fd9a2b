// One frame of the screen: ClearDrawTarget, 20 textured 16 x 16 quads and
// PresentScreen without the vertical-blank wait, beside the memory floor of
// a frame (memset + memcpy of one 640 x 480 32-bit picture) in the same run,
// both in the process's processor time. The goal: the frame costs at most
// 1.2 times the floor.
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
    MeasureAgainstFloor(state, [] {
        ClearDrawTarget();
        for (int i = 0; i < 20; ++i) DrawGraphicPart(i * 24, 100, (i % 4) * 16, 0, 16, 16, g_graphic, 0, 0);
        PresentScreen();
    });
}

BENCHMARK(BM_ScreenFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
