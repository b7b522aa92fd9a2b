// Filling a 640 x 480 graphic from a 32-bit picture, converted to the
// texture's format on the way, beside a memcpy of the picture's bytes in the
// same run. The goal: a transfer costs at most twice the memcpy.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <vector>

#include "framework/graphics/graphic_handles.h"
#include "framework/graphics/graphics_device.h"
#include "framework/image/color_format.h"
#include "zavik/zavik.h"

namespace {

ImageData g_picture;

// The framework starts once, windowed on the offscreen display.
void StartOnce() {
    if (g_picture.pixels != nullptr) return;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ChangeWindowMode(1);
    if (InitLibrary() != 0) abort();
    ColorFormat format;
    InitXrgb32ColorFormat(&format);
    if (CreateImageData(&g_picture, &format, 640, 480) != 0) abort();
    for (int y = 0; y < 480; ++y) {
        uint32_t* row = (uint32_t*)((unsigned char*)g_picture.pixels + (size_t)y * g_picture.pitch);
        for (int x = 0; x < 640; ++x) row[x] = 0xFF000000u | (uint32_t)(x * 2654435761u ^ y * 40503u) >> 8;
    }
}

// Arguments: texture bits (16 or 32) and whether the color key is on.
void BM_TransferToGraphic(benchmark::State& state) {
    StartOnce();
    SetCreateGraphicColorBits((int)state.range(0));
    SetCreateGraphicColorKey((int)state.range(1));
    int handle = CreateBlankGraphic(640, 480, 0);
    if (handle == -1) abort();
    for (auto _ : state) {
        if (TransferImageToGraphic(&g_picture, nullptr, 0, 0, 640, 480, 0, 0, handle) != 0) abort();
    }
    DeleteGraphic(handle);
    state.SetBytesProcessed(int64_t(state.iterations()) * 640 * 480 * 4);
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<uint32_t> from(640 * 480, 0x12345678), to(640 * 480);
    for (auto _ : state) {
        memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 640 * 480 * 4);
}

BENCHMARK(BM_Memcpy);
BENCHMARK(BM_TransferToGraphic)->Args({16, 0})->Args({16, 1})->Args({32, 0})->Args({32, 1});
BENCHMARK(BM_Memcpy);

}  // namespace

BENCHMARK_MAIN();
