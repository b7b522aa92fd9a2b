// Filling a font's glyph cache with 2,000 distinct kanji (rendered through
// RenderGlyphs into the base image and uploaded into the cache texture)
// beside FreeType rendering the same glyphs bare (FT_Load_Char +
// FT_Render_Glyph), at 16 and 32 pixels, anti-aliased. cache_vs_bare is the
// cache's CPU time over the bare one; the goal is at most 1.5.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <iconv.h>
#include <stdlib.h>

#include <cstring>
#include <ctime>
#include <vector>

#include "framework/text/font_handles.h"
#include "framework/text/glyph_cache.h"
#include "platform/font/font.h"
#include "zavik/zavik.h"

namespace {

// 2,000 level-1 kanji of Shift-JIS, as their Unicode values.
void Kanji(std::vector<uint32_t>* unicode) {
    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    for (uint32_t lead = 0x89; lead <= 0x9F && unicode->size() < 2000; lead++) {
        for (uint32_t trail = 0x40; trail <= 0xFC && unicode->size() < 2000; trail++) {
            if (trail == 0x7F) continue;
            char in[2] = {char(lead), char(trail)};
            char out[4];
            char *ip = in, *op = out;
            size_t il = 2, ol = 4;
            if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1)) continue;
            uint32_t u;
            memcpy(&u, out, 4);
            unicode->push_back(u);
        }
    }
    iconv_close(cd);
}

double ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void StartOnce() {
    static int started;
    if (started) return;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ChangeWindowMode(1);
    if (InitLibrary() != 0) abort();
    started = 1;
}

void BM_CacheFillAgainstBareFreeType(benchmark::State& state) {
    StartOnce();
    int height = int(state.range(0));
    std::vector<uint32_t> unicode;
    Kanji(&unicode);
    // Weight 400: FreeType renders the face as it is, without synthetic bold.
    int font = CreateFontToHandle(nullptr, height, 4, 2, -1, -1, 0, -1, -1);
    FontRecord* f = GetFontRecord(font);
    OsFontSource source{};
    OsGetFontSource(f->font, &source);
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    FT_New_Face(library, source.file, source.faceIndex, &face);
    FT_Set_Char_Size(face, 0, source.charSize26_6, 72, 72);
    double cacheSeconds = 0, bareSeconds = 0;
    for (auto _ : state) {
        double start = ThreadSeconds();
        // In batches of at most the cell count, as strings precache them.
        for (size_t i = 0; i < unicode.size(); i += (size_t)f->cellCount) {
            int count = (int)std::min(unicode.size() - i, (size_t)f->cellCount);
            benchmark::DoNotOptimize(RenderGlyphs(count, &unicode[i], font));
        }
        double middle = ThreadSeconds();
        for (uint32_t u : unicode) {
            FT_Load_Char(face, u, FT_LOAD_NO_BITMAP);
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
        double end = ThreadSeconds();
        state.SetIterationTime(middle - start);
        cacheSeconds += middle - start;
        bareSeconds += end - middle;
    }
    state.counters["cache_vs_bare"] = bareSeconds > 0 ? cacheSeconds / bareSeconds : 0;
    state.counters["glyphs"] = double(unicode.size());
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    DeleteFontHandle(font);
}

BENCHMARK(BM_CacheFillAgainstBareFreeType)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
