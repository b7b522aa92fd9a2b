// Rendering 2,000 distinct kanji through the GDI-like glyph call (a size
// query, then the fetch, as the glyph cache asks) beside FreeType rendering
// the same glyphs bare (FT_Load_Char + FT_Render_Glyph), at 16 and 32
// pixels. glyph_call_vs_bare is the glyph call's CPU time over the bare one.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <iconv.h>

#include <cstring>
#include <ctime>
#include <vector>

#include "platform/font/font.h"

namespace {

// The size query and the fetch get the same matrix, so the size from the first fits the bitmap the
// second writes.
const OsMat2 kIdentity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};

// The first 2,000 codes of the level-1 kanji rows of Shift-JIS, with their
// Unicode values.
void KanjiCodes(std::vector<uint32_t>* codes, std::vector<uint32_t>* unicode) {
    // A code and its Unicode value are pushed together, only after a successful conversion, so
    // both vectors keep the same length and order.
    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    for (uint32_t lead = 0x88; lead <= 0x9F && codes->size() < 2000; lead++) {
        for (uint32_t trail = 0x40; trail <= 0xFC && codes->size() < 2000; trail++) {
            // 0x7F is never a Shift-JIS trail byte, and in lead 0x88 the codes below 0x889F come
            // before the first level-1 kanji.
            if (trail == 0x7F || (lead == 0x88 && trail < 0x9F)) continue;
            char in[2] = {char(lead), char(trail)};
            char out[4];
            char* ip = in;
            char* op = out;
            size_t il = 2, ol = 4;
            if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1)) continue;
            uint32_t u;
            memcpy(&u, out, 4);
            codes->push_back(lead << 8 | trail);
            unicode->push_back(u);
        }
    }
    iconv_close(cd);
}

// Processor time of the calling thread only, which runs both loops; work on other threads is not
// counted.
double ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_GlyphCallAgainstBareFreeType(benchmark::State& state) {
    int height = int(state.range(0));
    std::vector<uint32_t> codes, unicode;
    KanjiCodes(&codes, &unicode);
    OsFont* font = OsCreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, FIXED_PITCH,
                                 "ＭＳ ゴシック");
    OsMemoryDC* dc = OsCreateCompatibleDC(nullptr);
    OsFont* previous = OsSelectFont(dc, font);
    OsFontSource source{};
    OsGetFontSource(font, &source);
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    FT_New_Face(library, source.file, source.faceIndex, &face);
    // At 72 dpi a point is a pixel: a size of 1024 in 26.6 fixed point is a 16-pixel em.
    FT_Set_Char_Size(face, 0, source.charSize26_6, 72, 72);
    std::vector<uint8_t> buffer(256 * 256);
    double callSeconds = 0, bareSeconds = 0;
    for (auto _ : state) {
        double start = ThreadSeconds();
        for (uint32_t code : codes) {
            OsGlyphMetrics gm;
            // With a zero size and no buffer the call returns the bytes the bitmap needs; the next
            // call fetches it, as the glyph cache does.
            uint32_t size = OsGetGlyphOutlineA(dc, code, GGO_GRAY4_BITMAP, &gm, 0, nullptr, &kIdentity);
            OsGetGlyphOutlineA(dc, code, GGO_GRAY4_BITMAP, &gm, size, buffer.data(), &kIdentity);
        }
        double middle = ThreadSeconds();
        for (uint32_t u : unicode) {
            // FT_LOAD_NO_BITMAP skips embedded bitmap strikes, so FreeType renders from the
            // outline.
            FT_Load_Char(face, u, FT_LOAD_NO_BITMAP);
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
        double end = ThreadSeconds();
        // With UseManualTime only the glyph call's time is reported; the bare time serves the
        // ratio.
        state.SetIterationTime(middle - start);
        callSeconds += middle - start;
        bareSeconds += end - middle;
    }
    state.counters["glyph_call_vs_bare"] = bareSeconds > 0 ? callSeconds / bareSeconds : 0;
    state.counters["glyphs"] = double(codes.size());
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    // The previous font goes back into the context before the context and the font are deleted.
    OsSelectFont(dc, previous);
    OsDeleteDC(dc);
    OsDeleteFont(font);
}

BENCHMARK(BM_GlyphCallAgainstBareFreeType)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
