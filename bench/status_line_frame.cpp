// The sound test's frame with its glyphs cached: ClearDrawTarget, the
// status line through DrawFormattedText and PresentScreen without the
// vertical-blank wait, beside the memory floor of a frame (memset + memcpy
// of one 640 x 480 32-bit picture) in the same run, both in the process's
// processor time. The goal: the frame costs at most 1.2 times the floor.
#include "bench/frame_floor.h"

namespace {

void BM_StatusLineFrame(benchmark::State& state) {
    StartFrameBenchmark();
    int position = 1000;
    MeasureAgainstFloor(state, [&] {
        ClearDrawTarget();
        DrawFormattedText(0, 0, MakeColor(255, 255, 255), "再生 > %d", position);
        PresentScreen();
        // The digits stay cached: 1000..1999 use the same glyphs.
        position = position == 1999 ? 1000 : position + 1;
    });
}

BENCHMARK(BM_StatusLineFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
