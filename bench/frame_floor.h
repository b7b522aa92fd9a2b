// What the frame benchmarks share: the framework started once, windowed on
// the offscreen display with the vertical-blank wait off, and the memory
// floor of one frame (memset + memcpy of a 640 x 480 32-bit picture) that
// each frame is measured beside.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/graphics/graphics_device.h"
#include "zavik/zavik.h"

inline void StartFrameBenchmark() {
    static int started;
    if (started) return;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SetPresentWait(0);
    ChangeWindowMode(1);
    if (InitLibrary() != 0) abort();
    SetDrawTarget(-2);
    started = 1;
}

inline void BM_MemoryFloor(benchmark::State& state) {
    std::vector<uint32_t> picture(640 * 480), shown(640 * 480);
    for (auto _ : state) {
        memset(picture.data(), 0, picture.size() * 4);
        memcpy(shown.data(), picture.data(), picture.size() * 4);
        benchmark::DoNotOptimize(shown.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 640 * 480 * 4);
}
