// The sound test's frame with its glyphs cached: ClearDrawTarget, the
// status line through DrawFormattedText and PresentScreen without the
// vertical-blank wait, beside the memory floor of a frame (memset + memcpy
// of one 640 x 480 32-bit picture) in the same run. The goal: the frame
// costs at most 1.2 times the floor.
#include "bench/frame_floor.h"

namespace {

void BM_StatusLineFrame(benchmark::State& state) {
    StartFrameBenchmark();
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

BENCHMARK(BM_MemoryFloor);
BENCHMARK(BM_StatusLineFrame);
BENCHMARK(BM_MemoryFloor);

}  // namespace

BENCHMARK_MAIN();
