// What the frame benchmarks share: the framework started once, windowed on
// the offscreen display with the vertical-blank wait off, and the memory
// floor of one frame (memset + memcpy of a 640 x 480 32-bit picture) that
// each frame is measured beside, in alternation.
//
// Times are the process's processor time: part of a frame may run on other
// threads (the window system's, the framework's own), and all of it counts.
// Other processes on a shared machine weigh less than in wall time.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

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
    // The device takes the wait when it is created.
    SetPresentWait(0);
    ChangeWindowMode(1);
    if (InitLibrary() != 0) abort();
    SetDrawTarget(ZV_SCREEN_BACK);
    started = 1;
}

// Seconds of processor time the whole process has used.
inline double ProcessSeconds() {
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct MemoryFloor {
    std::vector<uint32_t> picture = std::vector<uint32_t>(640 * 480), shown = std::vector<uint32_t>(640 * 480);
    void Run() {
        memset(picture.data(), 0, picture.size() * 4);
        memcpy(shown.data(), picture.data(), picture.size() * 4);
        benchmark::DoNotOptimize(shown.data());
        benchmark::ClobberMemory();
    }
};

// Runs frame() and the floor in turn; the benchmark's time is the frame's
// processor time (register it with UseManualTime), and the counters give
// the floor's, and frame_vs_floor the ratio.
template <typename Frame>
void MeasureAgainstFloor(benchmark::State& state, Frame frame) {
    MemoryFloor floor;
    double frameSeconds = 0, floorSeconds = 0;
    for (auto _ : state) {
        double start = ProcessSeconds();
        frame();
        double middle = ProcessSeconds();
        floor.Run();
        double end = ProcessSeconds();
        state.SetIterationTime(middle - start);
        frameSeconds += middle - start;
        floorSeconds += end - middle;
    }
    state.counters["frame_vs_floor"] = floorSeconds > 0 ? frameSeconds / floorSeconds : 0;
    state.counters["floor_us"] = 1e6 * floorSeconds / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * 640 * 480 * 4);
}
