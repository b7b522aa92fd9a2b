// The vertex batch and the device state cache: when vertices reach the
// device, how many draw calls a run of one texture costs, and which states
// are given to the device.
#include <gtest/gtest.h>

#include "framework/graphics/device_state.h"
#include "framework/graphics/graphic_draw.h"
#include "framework/graphics/graphic_handles.h"
#include "framework/graphics/graphics_state.h"
#include "framework/graphics/screen_control.h"
#include "framework/graphics/vertex_batch.h"
#include "graphics_test_support.h"
#include "platform/gpu/gpu.h"
#include "zavik/zavik.h"

namespace {

// Each test gets a started library drawing to the back buffer, two 64x64 blank graphics with
// textures of their own, an empty vertex batch and zeroed device call counters.
class DrawBatch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(graphics_.initResult, 0);
        ASSERT_EQ(SetDrawTarget(ZV_SCREEN_BACK), 0);
        texture_ = CreateBlankGraphic(64, 64, 0);
        other_ = CreateBlankGraphic(64, 64, 0);
        ASSERT_NE(texture_, -1);
        ASSERT_NE(other_, -1);
        // The flush comes before the reset, so whatever creating the graphics queued reaches the
        // device now and is not counted against the test.
        FlushVertexBatch();
        ResetGpuCallCounts();
    }
    // Reads the value the device holds, not the framework's record, so a state the cache never
    // handed over shows up as wrong.
    uint32_t RenderState(uint32_t state) {
        uint32_t value = 0;
        GpuDeviceGetRenderState(g_Devices.device, state, &value);
        return value;
    }
    // Same readback for a texture stage state, by stage index and state type.
    uint32_t StageState(uint32_t stage, uint32_t type) {
        uint32_t value = 0;
        GpuDeviceGetTextureStageState(g_Devices.device, stage, type, &value);
        return value;
    }

    // Default-constructed before SetUp; its destructor ends the library after each test.
    StartedGraphics graphics_;
    // -1 means not created; SetUp asserts that both graphics exist before any test body runs.
    int texture_ = -1, other_ = -1;
};

// Two parts and one whole graphic of the same texture make three quads of six vertices each, so 3
// × 6 = 18 vertices wait and a single flush draws them all.
TEST_F(DrawBatch, PiecesOfOneTextureShareOneDrawCall) {
    EXPECT_EQ(DrawGraphicPart(0, 0, 0, 0, 16, 16, texture_, 0, 0), 0);
    EXPECT_EQ(DrawGraphicPart(20, 0, 16, 0, 16, 16, texture_, 0, 0), 0);
    EXPECT_EQ(DrawGraphicAt(40, 0, texture_, 0), 0);
    EXPECT_EQ(g_gpuCalls.drawPrimitiveUP, 0) << "vertices wait in the batch";
    EXPECT_EQ(g_VertexBatch.pending, 18);
    FlushVertexBatch();
    EXPECT_EQ(g_gpuCalls.drawPrimitiveUP, 1);
    EXPECT_EQ(g_VertexBatch.pending, 0);
}

TEST_F(DrawBatch, GraphicsSharingATextureShareOneDrawCall) {
    // Both sub-graphics cut their pieces from the one texture of texture_.
    int left = CreateSubGraphic(0, 0, 8, 8, texture_), right = CreateSubGraphic(8, 0, 8, 8, texture_);
    ASSERT_NE(left, -1);
    ASSERT_NE(right, -1);
    // Drops whatever creating the sub-graphics sent to the device, so only the ten draws below are
    // counted.
    ResetGpuCallCounts();
    // i % 2 alternates right and left, so the graphic handle changes on every draw while the
    // texture stays the same.
    for (int i = 0; i < 10; ++i) DrawGraphicAt(i * 10, 0, i % 2 ? left : right, 1);
    FlushVertexBatch();
    EXPECT_EQ(g_gpuCalls.drawPrimitiveUP, 1);
    // The sub-graphics keep the image after their source is gone.
    EXPECT_EQ(DeleteGraphic(texture_), 0);
    EXPECT_EQ(DrawGraphicAt(0, 0, left, 0), 0);
    EXPECT_EQ(DeleteGraphic(left), 0);
    EXPECT_EQ(DrawGraphicAt(0, 0, left, 0), -1) << "a deleted handle";
}

// texture, other, other, texture forms three runs: the second other joins the run before it, and
// each of the two changes starts a new draw call.
TEST_F(DrawBatch, EachTextureChangeCostsOneDrawCall) {
    DrawGraphicAt(0, 0, texture_, 0);
    DrawGraphicAt(0, 0, other_, 0);
    DrawGraphicAt(0, 0, other_, 0);
    DrawGraphicAt(0, 0, texture_, 0);
    FlushVertexBatch();
    EXPECT_EQ(g_gpuCalls.drawPrimitiveUP, 3);
}

// 389 quads × 6 = 2334 vertices still fit; the 390th quad's six more do not, so the batch is drawn
// first and then holds just that quad.
TEST_F(DrawBatch, TheBatchHoldsAtMost389TexturedQuads) {
    for (int i = 0; i < 389; ++i) DrawGraphicAt(i % 600, 0, texture_, 0);
    EXPECT_EQ(g_gpuCalls.drawPrimitiveUP, 0);
    EXPECT_EQ(g_VertexBatch.pending, 2334);
    DrawGraphicAt(0, 0, texture_, 0);
    EXPECT_EQ(g_gpuCalls.drawPrimitiveUP, 1) << "the 390th quad flushes before it is appended";
    EXPECT_EQ(g_VertexBatch.pending, 6);
}

TEST_F(DrawBatch, TargetClearPresentAndStateChangesFlushFirst) {
    struct Step {
        const char* name;
        void (*run)(void);
        int drawCalls;
    };
    const Step steps[] = {
        {"clear", [] { ClearDrawTarget(); }, 1},
        {"present", [] { PresentScreen(); }, 1},
        {"target", [] { SetDrawTarget(ZV_SCREEN_BACK); }, 1},
        {"region", [] { SetDrawRegion(0, 0, 100, 100); }, 1},
        {"blend mode", [] { SetBlendMode(ZV_BLEND_ALPHA, 128); }, 1},
        // The box is untextured: it flushes the graphic, the graphic the box.
        {"box", [] { DrawFilledBox(0, 0, 10, 10, 0xFFFFFF); }, 2},
    };
    for (const Step& step : steps) {
        // The baseline puts blending and the region back each round, so the step's own change is a
        // real change and not a repeat.
        SetBlendMode(ZV_BLEND_NONE, 0);
        SetDrawRegion(0, 0, 640, 480);
        DrawGraphicAt(0, 0, texture_, 0);
        // The graphic drawn just above is still pending, so the calls counted next come from the
        // step and the draw after it.
        ResetGpuCallCounts();
        step.run();
        // A change that is only recorded flushes when the next draw sees it.
        DrawGraphicAt(0, 0, texture_, 0);
        EXPECT_EQ(g_gpuCalls.drawPrimitiveUP, step.drawCalls) << step.name;
        FlushVertexBatch();
    }
}

// The first draw and flush bring the device's states to this graphic's; later draws that ask for
// the same states must reuse them.
TEST_F(DrawBatch, UnchangedStatesAreNotGivenAgain) {
    DrawGraphicAt(0, 0, texture_, 1);
    FlushVertexBatch();
    ResetGpuCallCounts();
    DrawGraphicAt(10, 0, texture_, 1);
    // Both calls repeat what is already in effect, so neither may reach the device.
    SetBlendMode(ZV_BLEND_NONE, 0);
    SetDrawTint(255, 255, 255);
    DrawGraphicAt(20, 0, texture_, 1);
    FlushVertexBatch();
    EXPECT_EQ(g_gpuCalls.setRenderState, 0);
    EXPECT_EQ(g_gpuCalls.setTexture, 0);
    EXPECT_EQ(g_gpuCalls.drawPrimitiveUP, 1);

    // A tint that is not white changes the texture stage state but not the texture.
    SetDrawTint(255, 0, 0);
    DrawGraphicAt(30, 0, texture_, 1);
    // The stage state is read right after queuing, before any flush, so it must already have been
    // given to the device.
    EXPECT_EQ(StageState(0, D3DTSS_COLOROP), (uint32_t)D3DTOP_MODULATE) << "a tint modulates";
    EXPECT_EQ(g_gpuCalls.setTexture, 0) << "the same texture stays bound";
}

struct BlendCase {
    int mode;
    uint32_t source, destination;
};

// Every listed mode is given 300, which is clamped to 255; each draw then leaves that mode's
// factors on the device with the add operation.
TEST_F(DrawBatch, EachBlendModeSetsItsFactors) {
    const BlendCase cases[] = {
        {1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA}, {2, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
        {4, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR},        {5, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
        {8, D3DBLEND_ZERO, D3DBLEND_ONE},             {9, D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO},
        {10, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA}, {11, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR},
    };
    for (const BlendCase& c : cases) {
        SetBlendMode(c.mode, 300);
        EXPECT_EQ(g_DrawSettings.blendParam, 255);
        DrawGraphicAt(0, 0, texture_, 0);
        EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), 1u) << c.mode;
        EXPECT_EQ(RenderState(D3DRS_SRCBLEND), c.source) << c.mode;
        EXPECT_EQ(RenderState(D3DRS_DESTBLEND), c.destination) << c.mode;
        EXPECT_EQ(RenderState(D3DRS_BLENDOP), (uint32_t)D3DBLENDOP_ADD) << c.mode;
    }
    // Subtraction runs on the device's reverse subtract.
    SetBlendMode(ZV_BLEND_SUBTRACT, 255);
    DrawGraphicAt(0, 0, texture_, 0);
    EXPECT_EQ(RenderState(D3DRS_BLENDOP), (uint32_t)D3DBLENDOP_REVSUBTRACT);
    EXPECT_EQ(RenderState(D3DRS_SRCBLEND), (uint32_t)D3DBLEND_SRCALPHA);
    EXPECT_EQ(RenderState(D3DRS_DESTBLEND), (uint32_t)D3DBLEND_ONE);
    // Modes without factors draw without blending.
    for (int mode : {0, 6, 7}) {
        SetBlendMode(mode, 0);
        DrawGraphicAt(0, 0, texture_, 0);
        EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), 0u) << mode;
    }
}

// A color-keyed graphic drawn with the transparent flag discards texels by alpha test (greater
// than 16) instead of blending.
TEST_F(DrawBatch, ColorKeyedAndAlphaImagesTestOrBlendTheirAlpha) {
    // New graphics carry a color key by default.
    DrawGraphicAt(0, 0, texture_, 1);
    EXPECT_EQ(RenderState(D3DRS_ALPHATESTENABLE), 1u);
    EXPECT_EQ(RenderState(D3DRS_ALPHAREF), 16u);
    EXPECT_EQ(RenderState(D3DRS_ALPHAFUNC), (uint32_t)D3DCMP_GREATER);
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(StageState(0, D3DTSS_COLOROP), (uint32_t)D3DTOP_SELECTARG1) << "white tint: texture only";

    // The setting changes the graphics created after it, so alpha has it and texture_ does not.
    SetCreateGraphicAlphaChannel(1);
    int alpha = CreateBlankGraphic(32, 32, 0);
    ASSERT_NE(alpha, -1);
    DrawGraphicAt(0, 0, alpha, 1);
    EXPECT_EQ(RenderState(D3DRS_ALPHATESTENABLE), 0u);
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(RenderState(D3DRS_SRCBLEND), (uint32_t)D3DBLEND_SRCALPHA);
    EXPECT_EQ(RenderState(D3DRS_DESTBLEND), (uint32_t)D3DBLEND_INVSRCALPHA);

    // Without the transparent flag the alpha takes no part.
    DrawGraphicAt(0, 0, alpha, 0);
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), 0u);
}

// Counts from seven vertices: seven points; 7 / 2 = 3 lines; 7 − 1 = 6 strip lines; 7 / 3 = 2
// triangles; 7 − 2 = 5 for a triangle strip or fan. An unknown type gives 0, and a strip of one
// vertex gives 0 instead of wrapping below zero.
TEST(VertexBatchCounts, PrimitiveCountsOfEachType) {
    EXPECT_EQ(PrimitiveCountOf(D3DPT_POINTLIST, 7), 7u);
    EXPECT_EQ(PrimitiveCountOf(D3DPT_LINELIST, 7), 3u);
    EXPECT_EQ(PrimitiveCountOf(D3DPT_LINESTRIP, 7), 6u);
    EXPECT_EQ(PrimitiveCountOf(D3DPT_TRIANGLELIST, 7), 2u);
    EXPECT_EQ(PrimitiveCountOf(D3DPT_TRIANGLESTRIP, 7), 5u);
    EXPECT_EQ(PrimitiveCountOf(D3DPT_TRIANGLEFAN, 7), 5u);
    EXPECT_EQ(PrimitiveCountOf(99, 7), 0u);
    EXPECT_EQ(PrimitiveCountOf(D3DPT_TRIANGLESTRIP, 1), 0u);
}

}  // namespace
