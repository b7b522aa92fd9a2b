// Rendering edged glyphs into the glyph cache (size, edge size), beside the
// same glyphs of the same font without edge in the same run. Processor time
// of the whole process, all threads. edged_vs_plain is the edged font's time
// over the plain one's; ms_per_glyph is the edged font's.
#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

#include "frame_floor.h"
#include "framework/text/font_handles.h"
#include "framework/text/glyph_cache.h"

namespace {

double ProcessSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Kanji with many strokes and a few Latin letters, as code points.
std::vector<uint32_t> Glyphs() {
    const char32_t text[] = U"漢繁鬱驚麗Wg@";
    return std::vector<uint32_t>(text, text + sizeof text / sizeof text[0] - 1);
}

double SecondsToRender(int font, const std::vector<uint32_t>& glyphs) {
    double start = ProcessSeconds();
    RenderGlyphs((int)glyphs.size(), glyphs.data(), font);
    return ProcessSeconds() - start;
}

// Anti-aliased (type 3, grey levels combined in order) or plain (type 1).
void BM_EdgedGlyphs(benchmark::State& state) {
    StartFrameBenchmark();
    int size = int(state.range(0)), edge = int(state.range(1)), antiAliased = int(state.range(2));
    int edged = CreateFontToHandle(nullptr, size, -1, antiAliased ? 3 : 1, -1, edge, 0, -1, -1);
    int plain = CreateFontToHandle(nullptr, size, -1, antiAliased ? 2 : 0, -1, -1, 0, -1, -1);
    if (edged < 0 || plain < 0) {
        state.SkipWithError("font not created");
        return;
    }
    std::vector<uint32_t> glyphs = Glyphs();
    double edgedSeconds = 0, plainSeconds = 0;
    for (auto _ : state) {
        double e = SecondsToRender(edged, glyphs);
        plainSeconds += SecondsToRender(plain, glyphs);
        edgedSeconds += e;
        state.SetIterationTime(e);
    }
    state.counters["edged_vs_plain"] = plainSeconds > 0 ? edgedSeconds / plainSeconds : 0;
    state.counters["ms_per_glyph"] = edgedSeconds * 1000 / double(state.iterations() * glyphs.size());
    DeleteFontHandle(edged);
    DeleteFontHandle(plain);
}

BENCHMARK(BM_EdgedGlyphs)
    ->ArgsProduct({{16}, {1, 2, 4}, {0, 1}})
    ->ArgsProduct({{32, 64}, {4, 8}, {0, 1}})
    ->ArgsProduct({{128, 256, 512}, {16, 64}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
