// The blend source graphic: its alpha, shifted by the first parameter,
// decides through the second which pixels of a drawn graphic reach the
// screen. Checked on the pixels of the software device, on the stage
// states the device was given, and on the draws it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "framework/graphics/blend_tables.h"
#include "framework/graphics/device_state.h"
#include "framework/graphics/graphic_draw.h"
#include "framework/graphics/graphic_handles.h"
#include "framework/graphics/graphics_state.h"
#include "framework/graphics/screen_control.h"
#include "framework/graphics/vertex_batch.h"
#include "framework/text/string_drawing.h"
#include "graphics_test_support.h"
#include "platform/gpu/gpu.h"
#include "platform/gpu/gpu_test_hooks.h"
#include "zavik/zavik.h"

namespace {

const uint32_t kRed = 0xFF0000;
const uint32_t kGray = 0x646464;

// Each channel within one step of rounding.
bool Near(uint32_t actual, uint32_t expected) {
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs((int)((actual >> shift) & 0xFF) - (int)((expected >> shift) & 0xFF)) > 1) return false;
    }
    return true;
}

// The tests draw graphic_, an opaque 32 by 8 red graphic without a key, through ramp_. ramp_ is
// the same size, white, and carries the alpha ramp.
class BlendSource : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(graphics_.initResult, 0);
        ASSERT_EQ(SetDrawTarget(ZV_SCREEN_BACK), 0);
        SetCreateGraphicColorBits(32);
        SetCreateGraphicColorKey(0);
        graphic_ = CreateBlankGraphic(32, 8, 0);
        ASSERT_NE(graphic_, -1);
        FillGraphicImage(graphic_, [](int, int) { return 0xFF000000u | kRed; });
        SetCreateGraphicAlphaChannel(1);
        // Alpha 8 x column: 0 at the left, 248 at the right.
        ramp_ = CreateBlankGraphic(32, 8, 0);
        ASSERT_NE(ramp_, -1);
        // Column 31 gets alpha 8 x 31 = 248, so no column of the ramp reaches 255.
        FillGraphicImage(ramp_, [](int x, int) { return (uint32_t)(8 * x) << 24 | 0x00FFFFFFu; });
        // Alpha-channel creation is turned off again, so graphics the tests create later have no
        // alpha channel unless a test asks for one.
        SetCreateGraphicAlphaChannel(0);
        ClearDrawTarget();
    }
    // The columns of row y from left on that hold the color, as a string of
    // '#' (the color) and '.' (anything else).
    std::string Row(int left, int y, int width, uint32_t color) {
        std::string row;
        for (int x = left; x < left + width; ++x) row += BackBufferPixel(x, y) == color ? '#' : '.';
        return row;
    }
    static std::string Expected(int width, const std::function<bool(int)>& drawn) {
        std::string row;
        for (int x = 0; x < width; ++x) row += drawn(x) ? '#' : '.';
        return row;
    }
    // Reads the state back from the device. If the call fails, the result is 0.
    uint32_t StageState(uint32_t stage, uint32_t type) {
        uint32_t value = 0;
        GpuDeviceGetTextureStageState(g_Devices.device, stage, type, &value);
        return value;
    }
    uint32_t RenderState(uint32_t state) {
        uint32_t value = 0;
        GpuDeviceGetRenderState(g_Devices.device, state, &value);
        return value;
    }

    StartedGraphics graphics_;
    int graphic_ = -1, ramp_ = -1;
};

struct WipeCase {
    int param1, param2;
};

TEST_F(BlendSource, AWipeDrawsWherePassesTheSourcesAlphaPlusTheFactor) {
    // Values outside 0 to 255 are clamped. {300, -20} acts as 255, 0, so every column passes. {0,
    // 254} draws nothing, since 248 is the largest alpha. {100, 254} starts at column 20, where 8
    // x 20 + 100 = 260.
    const WipeCase cases[] = {{0, 127}, {64, 127}, {100, 254}, {0, 254}, {255, 254}, {0, 0}, {300, -20}};
    for (const WipeCase& c : cases) {
        ClearDrawTarget();
        ASSERT_EQ(SetBlendSourceGraphic(ramp_, c.param1, c.param2), 0);
        ASSERT_EQ(DrawGraphicAt(10, 20, graphic_, 0), 0);
        FlushVertexBatch();
        int shift = std::min(std::max(c.param1, 0), 255), reference = std::min(std::max(c.param2, 0), 255);
        // The comparison is strict. With shift 0 and reference 0, column 0 (alpha 0) is not drawn.
        std::string expected = Expected(32, [&](int x) { return std::min(8 * x + shift, 255) > reference; });
        for (int y : {20, 27}) {
            EXPECT_EQ(Row(10, y, 32, kRed), expected) << c.param1 << ", " << c.param2 << " row " << y;
        }
        // Each drawn column covers the graphic's 8 rows, and nothing outside the graphic is drawn.
        EXPECT_EQ(CountPixelsNot(0, 0, 640, 480, 0), (int)std::count(expected.begin(), expected.end(), '#') * 8);
    }
}

TEST_F(BlendSource, ClippingMovesTheSourceCoordinatesWithThePicture) {
    ASSERT_EQ(SetBlendSourceGraphic(ramp_, 0, 127), 0);
    // The region starts at column 20, so columns 0 to 19 of the first draw are cut away. The
    // remaining columns still read the ramp at their own picture column: 20 to 31 all pass 8 x
    // column > 127.
    SetDrawRegion(20, 0, 640, 480);
    ASSERT_EQ(DrawGraphicAt(0, 0, graphic_, 0), 0);
    // Mirrored: the source is laid over the picture, so it mirrors with it.
    ASSERT_EQ(DrawGraphicStretched(100, 10, 36, 18, graphic_, 0), 0);
    FlushVertexBatch();
    // Screen column 36 + x gets source column (63 - x) / 2. Column x = 31 reads source column 16,
    // alpha 128, and is drawn. Column x = 32 reads column 15, alpha 120, and is not.
    EXPECT_EQ(Row(0, 0, 40, kRed), Expected(40, [](int x) { return x >= 20 && x < 32 && 8 * x > 127; }));
    EXPECT_EQ(Row(36, 10, 64, kRed), Expected(64, [](int x) { return 8 * ((63 - x) / 2) > 127; }));
}

TEST_F(BlendSource, BlendingUsesTheProductOfTheAlphas) {
    // A half transparent source over an alpha picture blended at 255: the
    // stages multiply source alpha, picture alpha, specular and diffuse.
    SetCreateGraphicAlphaChannel(1);
    // Both graphics are created with an alpha channel, which the fixture had switched off.
    int picture = CreateBlankGraphic(8, 8, 0), source = CreateBlankGraphic(8, 8, 0);
    ASSERT_NE(picture, -1);
    ASSERT_NE(source, -1);
    // The left four columns are opaque and the right four have alpha 128. The source's alpha is
    // 128 everywhere.
    FillGraphicImage(picture, [](int x, int) { return (x < 4 ? 0xFF000000u : 0x80000000u) | kRed; });
    FillGraphicImage(source, [](int, int) { return 0x80FFFFFFu; });
    SetBlendMode(ZV_BLEND_NONE, 0);
    DrawFilledBox(0, 0, 64, 64, kGray);
    SetBlendMode(ZV_BLEND_ALPHA, 255);
    // A reference of 0 lets every source pixel pass the alpha test, since each has alpha 128. What
    // remains is the blending through the source's alpha.
    ASSERT_EQ(SetBlendSourceGraphic(source, 0, 0), 0);
    // Drawn as transparent, so the picture's own alpha takes part in the blend.
    ASSERT_EQ(DrawGraphicAt(8, 8, picture, 1), 0);
    SetBlendMode(ZV_BLEND_ALPHA, 128);
    ASSERT_EQ(DrawGraphicAt(24, 8, picture, 1), 0);
    FlushVertexBatch();
    // alpha 128: (255 x 128 + 100 x 127) / 255, 100 x 127 / 255, the same
    EXPECT_TRUE(Near(BackBufferPixel(9, 9), 0xB23232)) << std::hex << BackBufferPixel(9, 9);
    // alpha 128 x 128 / 255 = 64
    EXPECT_TRUE(Near(BackBufferPixel(13, 9), 0x8B4B4B)) << std::hex << BackBufferPixel(13, 9);
    // The second copy is drawn with param 128 over an opaque column: 255 x 128 / 255 x 128 / 255
    // again gives 64.
    EXPECT_TRUE(Near(BackBufferPixel(25, 9), 0x8B4B4B)) << std::hex << BackBufferPixel(25, 9);
}

TEST(BlendSourceTiles, TileSeamsOfGraphicAndSourceNeedNotMeet) {
    // Small textures cut both into tiles; the source is a part of a larger
    // picture, so its seams lie off the graphic's.
    GpuTestSettings settings = {};
    // With textures limited to 16 texels, the 40 by 24 picture needs several pieces, as the check
    // below asserts. The settings are read when the device starts, so they are cleared right
    // after.
    settings.maxTextureSize = 16;
    GpuSetTestSettings(&settings);
    StartedGraphics graphics;
    GpuSetTestSettings(nullptr);
    ASSERT_EQ(graphics.initResult, 0);
    SetDrawTarget(ZV_SCREEN_BACK);
    SetCreateGraphicColorBits(32);
    SetCreateGraphicColorKey(0);
    int picture = CreateBlankGraphic(40, 24, 0);
    ASSERT_NE(picture, -1);
    ASSERT_GT(LookupGraphic(picture)->pieceCount, 1);
    // Each pixel's color encodes its position, red 4 x column and green 4 x row. A piece that
    // reads from the wrong place gives the wrong color.
    FillGraphicImage(picture, [](int x, int y) { return 0xFF000000u | (uint32_t)(4 * x) << 16 | (uint32_t)(4 * y) << 8; });
    SetCreateGraphicAlphaChannel(1);
    int whole = CreateBlankGraphic(50, 30, 0);
    ASSERT_NE(whole, -1);
    // Opaque where (x - 5) + (y - 3) is even, a checkerboard of single pixels.
    FillGraphicImage(whole, [](int x, int y) { return (x + y) % 2 == 0 ? 0xFFFFFFFFu : 0x00FFFFFFu; });
    // Source pixel x, y is pixel x + 5, y + 3 of the whole picture. The offset adds 8, so the
    // checkerboard's parity is unchanged.
    int source = CreateSubGraphic(5, 3, 40, 24, whole);
    ASSERT_NE(source, -1);
    ClearDrawTarget();
    ASSERT_EQ(SetBlendSourceGraphic(source, 0, 127), 0);
    ASSERT_EQ(DrawGraphicAt(100, 50, picture, 0), 0);
    FlushVertexBatch();
    int wrong = 0;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 40; ++x) {
            // Opaque source pixels (alpha 255 > 127) pass and show the picture's color.
            // Transparent ones leave the black of the cleared target.
            uint32_t expected = (x + y) % 2 == 0 ? (uint32_t)(4 * x) << 16 | (uint32_t)(4 * y) << 8 : 0;
            wrong += BackBufferPixel(100 + x, 50 + y) != expected;
        }
    }
    EXPECT_EQ(wrong, 0);
    // Every pixel that is not black lies inside the drawn picture.
    EXPECT_EQ(CountPixelsNot(0, 0, 640, 480, 0), CountPixelsNot(100, 50, 140, 74, 0));
}

TEST_F(BlendSource, InvalidOrTooSmallSourcesRefuseTheDrawAndDrawNothing) {
    // 12345 is not a graphic, so the call fails. The blend source stays at -1, which means no
    // source is set.
    EXPECT_EQ(SetBlendSourceGraphic(12345, 1, 2), -1) << "not a graphic";
    EXPECT_EQ(g_DrawSettings.blendSource, -1) << "a refused handle changes nothing";
    SetCreateGraphicAlphaChannel(1);
    // Compared with graphic_, small is one row short and narrow one column narrow. gone is set as
    // the source and then deleted.
    int small = CreateBlankGraphic(32, 7, 0), narrow = CreateBlankGraphic(31, 8, 0), gone = CreateBlankGraphic(32, 8, 0);
    ASSERT_NE(small, -1);
    ASSERT_NE(narrow, -1);
    ASSERT_NE(gone, -1);
    FillGraphicImage(small, [](int, int) { return 0xFFFFFFFFu; });
    FillGraphicImage(narrow, [](int, int) { return 0xFFFFFFFFu; });
    ASSERT_EQ(SetBlendSourceGraphic(gone, 0, 0), 0);
    ASSERT_EQ(DeleteGraphic(gone), 0);
    // gone stays the source after its deletion. small and narrow are accepted when set, so the
    // size check happens at each draw.
    for (int source : {gone, small, narrow}) {
        if (source != gone) {
            ASSERT_EQ(SetBlendSourceGraphic(source, 0, 0), 0);
        }
        // Each of the three draw calls must refuse the draw with -1.
        EXPECT_EQ(DrawGraphicAt(0, 0, graphic_, 0), -1) << source;
        EXPECT_EQ(DrawGraphicPart(0, 0, 0, 0, 4, 4, graphic_, 0, 0), -1) << source;
        EXPECT_EQ(DrawGraphicStretched(0, 0, 64, 16, graphic_, 0), -1) << source;
    }
    FlushVertexBatch();
    // A refused draw queues nothing, so the target stays black after the flush.
    EXPECT_EQ(CountPixelsNot(0, 0, 640, 480, 0), 0);
    // The source may be larger than the graphic.
    ASSERT_EQ(SetBlendSourceGraphic(ramp_, 0, 0), 0);
    // An 8 by 4 part of graphic_ is drawn through the full 32 by 8 ramp and accepted.
    int part = CreateSubGraphic(0, 0, 8, 4, graphic_);
    EXPECT_EQ(DrawGraphicAt(0, 0, part, 0), 0);
}

TEST_F(BlendSource, SwitchingTheSourceOffReturnsToThePlainPath) {
    // The parameters are clamped when they are set: 300 becomes 255 and -7 becomes 0.
    ASSERT_EQ(SetBlendSourceGraphic(ramp_, 300, -7), 0);
    EXPECT_EQ(g_DrawSettings.blendSourceParam1, 255);
    EXPECT_EQ(g_DrawSettings.blendSourceParam2, 0);
    ASSERT_EQ(SetBlendSourceGraphic(ramp_, 0, 127), 0);
    DrawGraphicAt(0, 0, graphic_, 0);
    FlushVertexBatch();
    uint32_t fvf = 0;
    GpuDeviceGetFVF(g_Devices.device, &fvf);
    // A draw through a source uses vertices with a specular color and two texture coordinates.
    EXPECT_EQ(fvf, (uint32_t)(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2));

    // Handle -1 turns the source off.
    ASSERT_EQ(SetBlendSourceGraphic(-1, 0, 127), 0);
    ClearDrawTarget();
    ASSERT_EQ(DrawGraphicAt(0, 0, graphic_, 0), 0);
    FlushVertexBatch();
    EXPECT_EQ(Row(0, 0, 32, kRed), std::string(32, '#'));
    GpuDeviceGetFVF(g_Devices.device, &fvf);
    // After the source is turned off, the plain path uses one texture coordinate and no specular
    // color. It disables stage 1 and the alpha test, and drops texture slot 1 from the cache.
    EXPECT_EQ(fvf, (uint32_t)(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1));
    EXPECT_EQ(StageState(1, D3DTSS_COLOROP), (uint32_t)D3DTOP_DISABLE);
    EXPECT_EQ(RenderState(D3DRS_ALPHATESTENABLE), 0u);
    EXPECT_EQ(g_DeviceCache.texture[1], nullptr) << "the source is no longer bound";
}

// transparent is the draw's transparency flag, image picks one of the three graphics below, and
// config is the expected row of kStageConfigTable.
struct IndexCase {
    int transparent;
    int image;          // 0 plain, 1 alpha channel, 2 color key
    int blendMode;
    int tinted;
    int config;
};

TEST_F(BlendSource, StageConfigurationFollowsTheIndexRule) {
    int images[3];
    images[0] = graphic_;
    SetCreateGraphicAlphaChannel(1);
    images[1] = CreateBlankGraphic(32, 8, 0);
    SetCreateGraphicAlphaChannel(0);
    SetCreateGraphicColorKey(1);
    images[2] = CreateBlankGraphic(32, 8, 0);
    ASSERT_NE(images[1], -1);
    ASSERT_NE(images[2], -1);
    // index c + 3 x (alphaFromDiffuse + 2 x colorFromDiffuse + 4)
    const IndexCase cases[] = {
        {0, 0, 0, 0, 12}, {1, 1, 0, 0, 13}, {1, 2, 0, 0, 14}, {0, 1, 1, 0, 15},
        {1, 1, 1, 0, 16}, {1, 0, 1, 0, 15}, {0, 0, 0, 1, 18}, {1, 1, 0, 1, 19},
        {1, 2, 0, 1, 20}, {0, 2, 1, 1, 21}, {1, 2, 1, 1, 22}, {1, 2, 10, 0, 16},
        {1, 2, 11, 1, 22}, {0, 1, 0, 0, 12}, {1, 2, 8, 0, 17}, {1, 2, 8, 1, 23},
    };
    // One source and one pair of parameters serve every case. The checks below expect 40 in the
    // texture factor's top byte and 90 as the alpha reference.
    ASSERT_EQ(SetBlendSourceGraphic(ramp_, 40, 90), 0);
    for (const IndexCase& c : cases) {
        SetBlendMode(c.blendMode, 200);
        SetDrawTint(255, c.tinted ? 128 : 255, 255);
        ASSERT_EQ(DrawGraphicAt(0, 0, images[c.image], c.transparent), 0);
        FlushVertexBatch();
        const StageEntry* stages = kStageConfigTable[c.config];
        int stage = 0;
        // Stages are checked up to the first one the table disables, or up to STAGES_PER_CONFIG.
        // Arguments marked NOT_SET are skipped.
        for (; stage < STAGES_PER_CONFIG && stages[stage].colorOp != D3DTOP_DISABLE; ++stage) {
            const StageEntry& e = stages[stage];
            EXPECT_EQ(StageState(stage, D3DTSS_TEXCOORDINDEX), (uint32_t)e.texCoordIndex) << c.config << "/" << stage;
            EXPECT_EQ(StageState(stage, D3DTSS_COLOROP), (uint32_t)e.colorOp) << c.config << "/" << stage;
            EXPECT_EQ(StageState(stage, D3DTSS_ALPHAOP), (uint32_t)e.alphaOp) << c.config << "/" << stage;
            const int16_t args[4] = {e.colorArg1, e.colorArg2, e.alphaArg1, e.alphaArg2};
            const uint32_t types[4] = {D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2};
            for (int a = 0; a < 4; ++a) {
                if (args[a] != NOT_SET) {
                    EXPECT_EQ(StageState(stage, types[a]), (uint32_t)args[a]) << c.config;
                }
            }
        }
        // The stage after the last used one must be disabled on the device.
        EXPECT_EQ(StageState(stage, D3DTSS_COLOROP), (uint32_t)D3DTOP_DISABLE) << c.config;
        EXPECT_EQ(RenderState(D3DRS_TEXTUREFACTOR) >> 24, 40u);
        EXPECT_EQ(RenderState(D3DRS_ALPHATESTENABLE), 1u);
        EXPECT_EQ(RenderState(D3DRS_ALPHAREF), 90u);
        const GraphicRecord* source = LookupGraphic(ramp_);
        const GraphicRecord* drawn = LookupGraphic(images[c.image]);
        // Stage 0 holds the source and stage 1 the drawn graphic. Both graphics here have a single
        // piece, so the first piece's texture is the one bound.
        EXPECT_EQ(g_DeviceCache.texture[0], source->pieces[0].tile->texture) << "stage 0 reads the source";
        EXPECT_EQ(g_DeviceCache.texture[1], drawn->pieces[0].tile->texture) << "stage 1 the graphic";
    }
    // The stages of the table the rule names, as they stand.
    EXPECT_EQ(StageConfigIndex(1, 1, 0, 1, 0), 16);
    EXPECT_EQ(StageConfigIndex(2, 1, 1, 1, 2), 23) << "no second-stage variant with a blend source";
}

TEST_F(BlendSource, TextIgnoresTheSourceAndKeepsIt) {
    // The default font's glyphs are parts of a cache texture much larger
    // than this source; the text is drawn and the source stays set.
    ASSERT_EQ(SetBlendSourceGraphic(ramp_, 7, 9), 0);
    // The text must be drawn even though its glyph textures do not match the source's size.
    ASSERT_EQ(DrawFormattedText(0, 0, MakeColor(255, 255, 255), "Zavik"), 0);
    FlushVertexBatch();
    // More than 20 lit pixels show that the text was drawn.
    EXPECT_GT(CountPixelsNot(0, 0, 100, 40, 0), 20);
    // The draw leaves the handle and both parameters exactly as they were set.
    EXPECT_EQ(g_DrawSettings.blendSource, ramp_);
    EXPECT_EQ(g_DrawSettings.blendSourceParam1, 7);
    EXPECT_EQ(g_DrawSettings.blendSourceParam2, 9);
}

// A device with three stages cannot draw the four of an alpha-blended
// picture through a source: those quads are dropped at the flush, while
// the two-stage configuration and the plain path still draw.
TEST(BlendSourceStages, AConfigurationBeyondTheDevicesStagesDrawsNothing) {
    GpuTestSettings settings = {};
    // Only three texture stages are reported. The settings are cleared once the device has
    // started, and that device keeps the limit.
    settings.maxTextureBlendStages = 3;
    GpuSetTestSettings(&settings);
    StartedGraphics graphics;
    GpuSetTestSettings(nullptr);
    ASSERT_EQ(graphics.initResult, 0);
    SetDrawTarget(ZV_SCREEN_BACK);
    SetCreateGraphicColorBits(32);
    SetCreateGraphicAlphaChannel(1);
    int picture = CreateBlankGraphic(8, 8, 0), source = CreateBlankGraphic(8, 8, 0);
    ASSERT_NE(picture, -1);
    ASSERT_NE(source, -1);
    FillGraphicImage(picture, [](int, int) { return 0xFF000000u | kRed; });
    FillGraphicImage(source, [](int, int) { return 0xFFFFFFFFu; });
    ClearDrawTarget();
    ASSERT_EQ(SetBlendSourceGraphic(source, 0, 0), 0);
    SetBlendMode(ZV_BLEND_ALPHA, 255);
    ResetGpuCallCounts();
    // The draw call itself succeeds. The quad is dropped only at the flush, where no primitive is
    // sent.
    EXPECT_EQ(DrawGraphicAt(0, 0, picture, 1), 0);   // configuration 16: four stages
    FlushVertexBatch();
    EXPECT_EQ(g_gpuCalls.drawPrimitiveUP, 0);
    SetBlendMode(ZV_BLEND_NONE, 0);
    EXPECT_EQ(DrawGraphicAt(10, 0, picture, 0), 0);  // configuration 12: two stages
    ASSERT_EQ(SetBlendSourceGraphic(-1, 0, 0), 0);
    EXPECT_EQ(DrawGraphicAt(20, 0, picture, 0), 0);
    FlushVertexBatch();
    // One flush sends both remaining quads, the source draw in configuration 12 and the plain
    // draw, as two calls.
    EXPECT_EQ(g_gpuCalls.drawPrimitiveUP, 2);
    // The area of the dropped quad stays black.
    EXPECT_EQ(CountPixelsNot(0, 0, 8, 8, 0), 0);
    EXPECT_EQ(CountPixelsNot(10, 0, 18, 8, kRed), 0);
    EXPECT_EQ(CountPixelsNot(20, 0, 28, 8, kRed), 0);
}

// The software path leaves the picture alone but checks the draws alike.
TEST(BlendSourceSoftware, DrawsAreCheckedAndLeaveThePictureAlone) {
    // The graphics are started with 0. No stage or pixel checks follow, and only the draw results
    // are checked.
    StartedGraphics graphics(0);
    ASSERT_EQ(graphics.initResult, 0);
    int picture = CreateBlankGraphic(16, 16, 0), small = CreateBlankGraphic(8, 16, 0);
    int large = CreateBlankGraphic(32, 32, 0);
    ASSERT_NE(picture, -1);
    ASSERT_NE(small, -1);
    ASSERT_NE(large, -1);
    ASSERT_EQ(SetBlendSourceGraphic(small, 0, 0), 0);
    // The 8 by 16 source is narrower than the 16 by 16 picture, so this draw is refused as on the
    // device path.
    EXPECT_EQ(DrawGraphicAt(0, 0, picture, 0), -1);
    ASSERT_EQ(SetBlendSourceGraphic(large, 0, 0), 0);
    // A source larger than the picture is accepted.
    EXPECT_EQ(DrawGraphicAt(0, 0, picture, 0), 0);
}

}  // namespace
