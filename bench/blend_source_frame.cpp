// One frame of a screen transition: ClearDrawTarget, a 640 x 480 picture
// drawn over the whole screen through a blend source graphic of the same
// size (a hard wipe: argument 0; a soft one, alpha-blended at 200:
// argument 1), and PresentScreen without the vertical-blank wait. Beside
// it the same frame drawing the picture plainly, and the memory floor of a
// frame (memset + memcpy of one 640 x 480 32-bit picture), all in the
// process's processor time.
#include "bench/frame_floor.h"
#include "bench/graphic_texels.h"
#include "framework/graphics/device_state.h"
#include "framework/graphics/graphic_draw.h"

namespace {

int g_picture = -1, g_source = -1;

void StartOnce() {
    if (g_picture != -1) return;
    StartFrameBenchmark();
    SetCreateGraphicColorBits(32);
    SetCreateGraphicColorKey(0);
    g_picture = CreateBlankGraphic(640, 480, 0);
    SetCreateGraphicAlphaChannel(1);
    g_source = CreateBlankGraphic(640, 480, 0);
    if (g_picture == -1 || g_source == -1) abort();
    FillTexels(g_picture, [](int x, int y) { return 0xFF000000u | (uint32_t)(x & 255) << 16 | (uint32_t)(y & 255); });
    // A diagonal ramp: the wipe runs from the top-left corner.
    FillTexels(g_source, [](int x, int y) { return (uint32_t)(255 - (x + y) * 255 / 1118) << 24; });
}

void BM_PlainFrame(benchmark::State& state) {
    StartOnce();
    MeasureAgainstFloor(state, [] {
        ClearDrawTarget();
        DrawGraphicAt(0, 0, g_picture, 0);
        PresentScreen();
    });
}

void BM_BlendSourceFrame(benchmark::State& state) {
    StartOnce();
    int soft = (int)state.range(0);
    SetBlendMode(soft ? ZV_BLEND_ALPHA : ZV_BLEND_NONE, 200);
    int step = 0;
    MeasureAgainstFloor(state, [&] {
        ClearDrawTarget();
        SetBlendSourceGraphic(g_source, step++ % 256, soft ? 0 : 127);
        DrawGraphicAt(0, 0, g_picture, soft);
        PresentScreen();
    });
    SetBlendSourceGraphic(-1, 0, 0);
    SetBlendMode(ZV_BLEND_NONE, 0);
    state.SetLabel(soft ? "soft wipe" : "hard wipe");
}

BENCHMARK(BM_PlainFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlendSourceFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
