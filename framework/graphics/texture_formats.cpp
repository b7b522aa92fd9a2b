// The format table: each entry takes the first candidate the adapter
// accepts for its use, in the order of the rows below.
#include "framework/diag/log.h"
#include "framework/graphics/direct3d_device.h"
#include "framework/graphics/graphics_state.h"

// Chooses the adapter query that Accepts makes for a row.
enum CheckKind { CHECK_TEXTURE, CHECK_TARGET, CHECK_DEPTH };
// What a row does when no candidate is accepted.
enum Fallback { FALLBACK_FAIL, FALLBACK_ENTRY, FALLBACK_ZERO };

struct Candidate {
    uint32_t format;
    const char* name;
};

// One table entry to fill. The candidates are tried in order, and unused slots are zero-filled;
// their null name ends the scan in ChooseRow.
struct FormatRow {
    uint32_t TextureFormatTable::*entry;
    CheckKind check;
    const char* line;
    Candidate candidates[3];
    Fallback fallback;
    const char* failText;                       // FALLBACK_FAIL and FALLBACK_ZERO
    uint32_t TextureFormatTable::*fallbackEntry;   // FALLBACK_ENTRY
    int logFallbackName;                        // 1: the fallback's name, 0: "使えません"
};

static uint32_t* EntryOf(uint32_t TextureFormatTable::*entry) { return &(g_TextureFormats.*entry); }

// The order matters: texture32's fallback copies texture16, so texture16 must be chosen first. A
// FALLBACK_FAIL row with no accepted candidate makes ChooseTextureFormats fail.
static const FormatRow kLeadingRows[] = {
    {&TextureFormatTable::depth, CHECK_DEPTH, "Ｚバッファのフォーマットは %s です",
     {{D3DFMT_D16, "D3DFMT_D16"}, {D3DFMT_D24X8, "D3DFMT_D24X8"}, {D3DFMT_D32, "D3DFMT_D32"}}, FALLBACK_FAIL,
     "使用できる Zバッファフォーマットが見つかりませんでした\n", nullptr, 0},
    {&TextureFormatTable::texture16, CHECK_TEXTURE, "16bit カラーフォーマットは %s です",
     {{D3DFMT_R5G6B5, "D_D3DFMT_R5G6B5"}, {D3DFMT_X1R5G5B5, "D_D3DFMT_X1R5G5B5"}}, FALLBACK_FAIL,
     "使用できる 16bit カラーフォーマットが見つかりませんでした\n", nullptr, 0},
    {&TextureFormatTable::texture32, CHECK_TEXTURE, "32bit カラーフォーマットは %s です",
     {{D3DFMT_X8R8G8B8, "D_D3DFMT_X8R8G8B8"}}, FALLBACK_ENTRY, nullptr, &TextureFormatTable::texture16, 1},
    {&TextureFormatTable::alpha16, CHECK_TEXTURE, "アルファ付き 16bit カラーフォーマットは %s です",
     {{D3DFMT_A4R4G4B4, "D_D3DFMT_A4R4G4B4"}, {D3DFMT_A8R8G8B8, "D_D3DFMT_A8R8G8B8"}}, FALLBACK_FAIL,
     "使用できるアルファ付き 16bit カラーフォーマットが見つかりませんでした\n", nullptr, 0},
    {&TextureFormatTable::alpha32, CHECK_TEXTURE, "アルファ付き 32bit カラーフォーマットは %s です",
     {{D3DFMT_A8R8G8B8, "D_D3DFMT_A8R8G8B8"}, {D3DFMT_A4R4G4B4, "D_D3DFMT_A4R4G4B4"}}, FALLBACK_FAIL,
     "使用できるアルファ付き 32bit カラーフォーマットが見つかりませんでした\n", nullptr, 0},
    {&TextureFormatTable::alphaTest16, CHECK_TEXTURE, "アルファテスト用 16bit カラーフォーマットは %s です",
     {{D3DFMT_A1R5G5B5, "D_D3DFMT_A1R5G5B5"}, {D3DFMT_A8R8G8B8, "D_D3DFMT_A8R8G8B8"},
      {D3DFMT_A4R4G4B4, "D_D3DFMT_A4R4G4B4"}},
     FALLBACK_FAIL, "使用できるアルファテスト用 16bit カラーフォーマットが見つかりませんでした\n", nullptr, 0},
    {&TextureFormatTable::alphaTest32, CHECK_TEXTURE, "アルファテスト用 32bit カラーフォーマットは %s です",
     {{D3DFMT_A8R8G8B8, "D_D3DFMT_A8R8G8B8"}, {D3DFMT_A1R5G5B5, "D_D3DFMT_A1R5G5B5"},
      {D3DFMT_A4R4G4B4, "D_D3DFMT_A4R4G4B4"}},
     FALLBACK_FAIL, "使用できるアルファテスト用 32bit カラーフォーマットが見つかりませんでした\n", nullptr, 0},
};

static const char* const kDxtLines[5] = {"ＤＸＴ１テクスチャフォーマットは%s", "ＤＸＴ２テクスチャフォーマットは%s",
                                         "ＤＸＴ３テクスチャフォーマットは%s", "ＤＸＴ４テクスチャフォーマットは%s",
                                         "ＤＸＴ５テクスチャフォーマットは%s"};
// Each DXT format has a single candidate. When it is rejected, DXT1 takes alphaTest16 and the
// others take alpha32, and the log says the format cannot be used.
static const Candidate kDxtCandidates[5] = {
    {D3DFMT_DXT1, " D_D3DFMT_DXT1 です"}, {D3DFMT_DXT2, " D_D3DFMT_DXT2 です"}, {D3DFMT_DXT3, " D_D3DFMT_DXT3 です"},
    {D3DFMT_DXT4, " D_D3DFMT_DXT4 です"}, {D3DFMT_DXT5, " D_D3DFMT_DXT5 です"}};

// These rows never fail: a rejected row stores 0 and logs.
static const FormatRow kTargetRows[] = {
    // target16 when the screen is not R5G6B5; the R5G6B5 screen's order is
    // kTarget16OnR5G6B5.
    {&TextureFormatTable::target16, CHECK_TARGET, "描画用 16bit カラーフォーマットは %s です",
     {{D3DFMT_X1R5G5B5, "D_D3DFMT_R5G5B5"}, {D3DFMT_R5G6B5, "D_D3DFMT_R5G6B5"}, {D3DFMT_X8R8G8B8, "D_D3DFMT_X8R8G8B8"}},
     FALLBACK_ZERO, "使用できる描画用 16bit カラーフォーマットがありませんでした\n", nullptr, 0},
    {&TextureFormatTable::target32, CHECK_TARGET, "描画用 32bit カラーフォーマットは %s です",
     {{D3DFMT_X8R8G8B8, "D_D3DFMT_X8R8G8B8"}, {D3DFMT_R5G6B5, "D3DFMT_R5G6B5"}, {D3DFMT_X1R5G5B5, "D3DFMT_R5G5B5"}},
     FALLBACK_ZERO, "使用できる描画用 32bit カラーフォーマットがありませんでした\n", nullptr, 0},
    {&TextureFormatTable::targetAlpha32, CHECK_TARGET, "描画用アルファ付き 32bit カラーフォーマットは %s です",
     {{D3DFMT_A8R8G8B8, "D_D3DFMT_A8R8G8B8"}, {D3DFMT_A4R4G4B4, "D3DFMT_A4R4G4B4"}}, FALLBACK_ZERO,
     "使用できる描画用アルファ付き 32bit カラーフォーマットがありませんでした\n", nullptr, 0},
};
static const Candidate kTarget16OnR5G6B5[3] = {
    {D3DFMT_R5G6B5, "D3DFMT_R5G6B5"}, {D3DFMT_X1R5G5B5, "D3DFMT_R5G5B5"}, {D3DFMT_X8R8G8B8, "D_D3DFMT_X8R8G8B8"}};

// A depth format is checked against the screen format as both the adapter format and the
// render-target format. Texture rows add render-target usage only for CHECK_TARGET.
static int Accepts(CheckKind check, uint32_t format) {
    uint32_t screen = g_TextureFormats.screen;
    if (check == CHECK_DEPTH) {
        return GpuDirect3DCheckDepthStencilMatch(g_Devices.direct3D, D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, screen, screen,
                                                 format) == D3D_OK;
    }
    uint32_t usage = check == CHECK_TARGET ? (uint32_t)D3DUSAGE_RENDERTARGET : 0u;
    return GpuDirect3DCheckDeviceFormat(g_Devices.direct3D, D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, screen, usage,
                                        D3DRTYPE_TEXTURE, format) == D3D_OK;
}

// Names chosen so far, for a row that takes another entry's format.
struct ChosenName {
    uint32_t* entry;
    const char* name;
};
// Sixteen entries are enough: 7 leading, 5 DXT and 3 target rows can record at most 15 names.
static ChosenName g_chosen[16];
static int g_chosenCount;

static const char* NameChosenFor(uint32_t* entry) {
    for (int i = 0; i < g_chosenCount; ++i) {
        if (g_chosen[i].entry == entry) return g_chosen[i].name;
    }
    return "";
}

// The first accepted candidate wins; its format is stored and its name is recorded for later
// fallbacks. FALLBACK_FAIL returns WriteLog's result, and ChooseTextureFormats treats any nonzero
// result as failure.
static int ChooseRow(uint32_t* entry, CheckKind check, const char* line, const Candidate* candidates, int count,
                     Fallback fallback, const char* failText, uint32_t* fallbackEntry, int logFallbackName) {
    for (int i = 0; i < count && candidates[i].name != nullptr; ++i) {
        if (!Accepts(check, candidates[i].format)) continue;
        *entry = candidates[i].format;
        if (g_chosenCount < 16) g_chosen[g_chosenCount++] = {entry, candidates[i].name};
        WriteLogFormat(line, candidates[i].name);
        return 0;
    }
    switch (fallback) {
    case FALLBACK_FAIL: return WriteLog(failText);
    case FALLBACK_ZERO:
        *entry = 0;
        WriteLog(failText);
        return 0;
    case FALLBACK_ENTRY:
        *entry = *fallbackEntry;
        // For texture32 this logs the name texture16 received; for example, if X8R8G8B8 is
        // rejected and texture16 took R5G6B5, the line names D_D3DFMT_R5G6B5.
        WriteLogFormat(line, logFallbackName ? NameChosenFor(fallbackEntry) : "使えません");
        return 0;
    }
    return -1;
}

static int ChooseFrom(const FormatRow* row, const Candidate* candidates) {
    // Always passes a count of 3; shorter rows stop at their zero-filled slots.
    return ChooseRow(EntryOf(row->entry), row->check, row->line, candidates, 3, row->fallback, row->failText,
                     row->fallbackEntry != nullptr ? EntryOf(row->fallbackEntry) : nullptr, row->logFallbackName);
}

int ChooseTextureFormats(void) {
    // Reset so the names from an earlier choice are not found.
    g_chosenCount = 0;
    for (const FormatRow& row : kLeadingRows) {
        if (ChooseFrom(&row, row.candidates) != 0) return -1;
    }
    for (int n = 0; n < 5; ++n) {
        uint32_t* fallback = n == 0 ? &g_TextureFormats.alphaTest16 : &g_TextureFormats.alpha32;
        // The result is ignored, because a DXT row always falls back.
        ChooseRow(&g_TextureFormats.dxt[n], CHECK_TEXTURE, kDxtLines[n], &kDxtCandidates[n], 1, FALLBACK_ENTRY,
                  nullptr, fallback, 0);
    }
    for (const FormatRow& row : kTargetRows) {
        // On an R5G6B5 screen, target16 tries R5G6B5 before X1R5G5B5.
        int onR5G6B5 = row.entry == &TextureFormatTable::target16 && g_TextureFormats.screen == D3DFMT_R5G6B5;
        ChooseFrom(&row, onR5G6B5 ? kTarget16OnR5G6B5 : row.candidates);
    }
    return 0;
}
