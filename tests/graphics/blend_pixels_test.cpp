// What each blend mode, the tint and the draw area do to the pixels of the
// back buffer, computed by hand for a box drawn over a gray background.
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/graphics/device_state.h"
#include "framework/graphics/graphic_draw.h"
#include "framework/graphics/graphic_handles.h"
#include "framework/graphics/graphics_state.h"
#include "framework/graphics/screen_control.h"
#include "framework/graphics/vertex_batch.h"
#include "graphics_test_support.h"
#include "platform/gpu/gpu_test_hooks.h"
#include "zavik/zavik.h"

namespace {

// Both colors leave the top byte 0, and Near never reads it.
const uint32_t kGray = 0x646464;      // 100, 100, 100
const uint32_t kColor = 0xC83200;     // 200, 50, 0

// Each channel within one step of rounding.
bool Near(uint32_t actual, uint32_t expected) {
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs((int)((actual >> shift) & 0xFF) - (int)((expected >> shift) & 0xFF)) > 1) return false;
    }
    return true;
}

struct BlendPixelCase {
    int mode;
    uint32_t expected;   // with param 128 (alpha 128 / 255)
};

// graphics_ starts the graphics before SetUp runs. SetUp only checks that the start succeeded.
class BlendPixels : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(graphics_.initResult, 0);
        SetDrawTarget(ZV_SCREEN_BACK);
    }
    // A gray background, then the box in the mode.
    uint32_t BoxOverGray(int mode, int param, uint32_t color) {
        ClearDrawTarget();
        SetBlendMode(ZV_BLEND_NONE, 0);
        DrawFilledBox(0, 0, 64, 64, kGray);
        SetBlendMode(mode, param);
        DrawFilledBox(16, 16, 48, 48, color);
        SetBlendMode(ZV_BLEND_NONE, 0);
        FlushVertexBatch();
        return BackBufferPixel(32, 32);
    }
    StartedGraphics graphics_;
};

TEST_F(BlendPixels, EachModeOfTheTable) {
    // Alpha 128 / 255 is about 0.502. For mode 1, red comes to 200 x 0.502 + 100 x 0.498 = 150,
    // which is 0x96.
    const BlendPixelCase cases[] = {
        {0, 0xC83200},   // no blending: the color
        {1, 0x964B32},   // alpha: 200a + 100(1 - a), 50a + 100(1 - a), 100(1 - a)
        {2, 0xC87D64},   // additive: 100 + 200a, 100 + 50a, 100
        {3, 0x004B64},   // subtractive: 100 - 200a (floored at 0), 100 - 50a, 100
        {4, 0x4E1300},   // multiply: 100 x 200 / 255, 100 x 50 / 255, 0
        {5, 0xC87D64},   // additive
        {6, 0xC83200},   // no blending
        {7, 0xC83200},   // no blending
        {8, 0x646464},   // destination unchanged
        {9, 0x791E00},   // inversion: 200 x 155 / 255, 50 x 155 / 255, 0
    };
    for (const BlendPixelCase& c : cases) {
        // Every mode uses param 128, so each expected value is the formula evaluated at that
        // alpha.
        uint32_t pixel = BoxOverGray(c.mode, 128, kColor);
        EXPECT_TRUE(Near(pixel, c.expected)) << "mode " << c.mode << ": " << std::hex << pixel << " expected "
                                             << c.expected;
    }
}

TEST_F(BlendPixels, TheTintMultipliesTheColor) {
    // Each tint channel scales the matching channel of the color.
    SetDrawTint(255, 128, 0);
    // 200 x 255 / 255, 50 x 128 / 255, 0
    EXPECT_TRUE(Near(BoxOverGray(0, 0, kColor), 0xC81900));
    // Reset to white first, so the next check shows that SetTintFromColor alone sets all three
    // channels: 0xFF8000 reads as 255, 128, 0.
    SetDrawTint(255, 255, 255);
    SetTintFromColor(0xFF8000);
    EXPECT_TRUE(Near(BoxOverGray(0, 0, kColor), 0xC81900)) << "the same tint as one color value";
    SetDrawTint(300, 255, 255);
    EXPECT_TRUE(Near(BoxOverGray(0, 0, kColor), kColor)) << "values above 255 read as 255";

    // The key is turned off so the opaque graphic is drawn whole.
    SetCreateGraphicColorKey(0);
    int graphic = CreateBlankGraphic(16, 16, 0);
    ASSERT_NE(graphic, -1);
    FillGraphicTexture(graphic, 0xFF000000u | kColor);
    ClearDrawTarget();
    // Both graphics are drawn before one flush, so each quad must keep the tint that was set when
    // it was drawn. Red 200 x 128 / 255 gives 100, which is 0x64.
    SetDrawTint(128, 255, 255);
    DrawGraphicAt(0, 0, graphic, 0);
    SetDrawTint(255, 255, 255);
    DrawGraphicAt(16, 0, graphic, 0);
    FlushVertexBatch();
    EXPECT_TRUE(Near(BackBufferPixel(8, 8), 0x643200)) << std::hex << BackBufferPixel(8, 8);
    EXPECT_TRUE(Near(BackBufferPixel(24, 8), kColor));
}

TEST_F(BlendPixels, DrawingStaysInsideTheDrawArea) {
    ClearDrawTarget();
    // The region is 20 columns by 5 rows, from 20, 30 up to but not including 40, 35. The last
    // check counts exactly those 100 pixels.
    SetDrawRegion(20, 30, 40, 35);
    DrawFilledBox(0, 0, 640, 480, 0xFFFFFF);
    SetCreateGraphicColorKey(0);
    int graphic = CreateBlankGraphic(64, 64, 0);
    ASSERT_NE(graphic, -1);
    FillGraphicTexture(graphic, 0xFFFFFFFF);
    // This 64 by 64 graphic at -10, -10 and the full-height part below both cover the region. They
    // must be cut down to it.
    DrawGraphicAt(-10, -10, graphic, 0);
    DrawGraphicPart(0, 0, 0, 0, 30, 480, graphic, 0, 0);
    FlushVertexBatch();
    EXPECT_EQ(CountPixelsNot(20, 30, 40, 35, 0xFFFFFF), 0);
    EXPECT_EQ(CountPixelsNot(0, 0, 640, 480, 0), 20 * 5);
}

// The left half of the graphic is red and the right half is blue.
TEST_F(BlendPixels, MirroredAndStretchedParts) {
    SetCreateGraphicColorKey(0);
    int graphic = CreateBlankGraphic(16, 16, 0);
    ASSERT_NE(graphic, -1);
    FillGraphicTextureRect(graphic, 0, 0, 8, 16, 0xFFFF0000);
    FillGraphicTextureRect(graphic, 8, 0, 16, 16, 0xFF0000FF);
    ClearDrawTarget();
    // The last argument mirrors the part. Here the whole graphic is drawn mirrored, so blue lands
    // at 100 to 108 and red at 108 to 116.
    EXPECT_EQ(DrawGraphicPart(100, 0, 0, 0, 16, 16, graphic, 0, 1), 0);
    // The right half of the picture only, mirrored: all blue.
    EXPECT_EQ(DrawGraphicPart(200, 0, 8, 0, 8, 16, graphic, 0, 1), 0);
    // Stretched to 32 by 8, which doubles the width and halves the height. Red covers 300 to 316
    // and blue 316 to 332.
    EXPECT_EQ(DrawGraphicStretched(300, 0, 332, 8, graphic, 0), 0);
    FlushVertexBatch();
    EXPECT_EQ(CountPixelsNot(100, 0, 108, 16, 0x0000FF), 0);
    EXPECT_EQ(CountPixelsNot(108, 0, 116, 16, 0xFF0000), 0);
    EXPECT_EQ(CountPixelsNot(200, 0, 208, 16, 0x0000FF), 0);
    EXPECT_EQ(CountPixelsNot(300, 0, 316, 8, 0xFF0000), 0);
    EXPECT_EQ(CountPixelsNot(316, 0, 332, 8, 0x0000FF), 0);
    // 256 pixels for the mirrored whole, 128 for the mirrored half, and 256 for the stretch.
    // Nothing is drawn anywhere else.
    EXPECT_EQ(CountPixelsNot(0, 0, 640, 480, 0), 16 * 16 + 8 * 16 + 32 * 8);
}

// A device without blend operations subtracts through two inversions.
TEST(BlendPixelsWithoutBlendOperations, SubtractionStillSubtracts) {
    // The settings must be in place before StartedGraphics creates the device, so the device
    // reports no blend-operation capability.
    GpuTestSettings settings = {};
    settings.removePrimitiveMiscCaps = D3DPMISCCAPS_BLENDOP;
    GpuSetTestSettings(&settings);
    StartedGraphics graphics;
    ASSERT_EQ(graphics.initResult, 0);
    EXPECT_EQ(g_Devices.blendOpSupported, 0);
    SetDrawTarget(ZV_SCREEN_BACK);
    SetCreateGraphicColorKey(0);
    int graphic = CreateBlankGraphic(16, 16, 0);
    ASSERT_NE(graphic, -1);
    FillGraphicTexture(graphic, 0xFF000000u | kColor);
    ClearDrawTarget();
    DrawFilledBox(0, 0, 64, 64, kGray);
    SetBlendMode(ZV_BLEND_SUBTRACT, 128);
    EXPECT_EQ(DrawGraphicAt(8, 8, graphic, 0), 0);
    // With or without the capability, the draw settings keep the subtractive mode, number 3. The
    // expected pixel equals mode 3's entry in the table.
    EXPECT_EQ(g_DrawSettings.blendMode, 3);
    FlushVertexBatch();
    EXPECT_TRUE(Near(BackBufferPixel(12, 12), 0x004B64)) << std::hex << BackBufferPixel(12, 12);
    // Point 40, 40 lies outside the graphic drawn at 8 to 24, so it keeps the gray.
    EXPECT_TRUE(Near(BackBufferPixel(40, 40), kGray));
    // A diamond: inside subtracted, the rest of its bounding box untouched.
    EXPECT_EQ(DrawGraphicQuad(48, 32, 64, 48, 32, 48, 48, 64, graphic, 0), 0);
    EXPECT_EQ(g_DrawSettings.blendMode, 3);
    FlushVertexBatch();
    // The center of the diamond is subtracted. Points 34, 34 and 62, 62 lie in its bounding box
    // but outside the diamond itself.
    EXPECT_TRUE(Near(BackBufferPixel(48, 48), 0x004B64)) << std::hex << BackBufferPixel(48, 48);
    EXPECT_TRUE(Near(BackBufferPixel(34, 34), kGray)) << std::hex << BackBufferPixel(34, 34);
    EXPECT_TRUE(Near(BackBufferPixel(62, 62), kGray)) << std::hex << BackBufferPixel(62, 62);
    // Clears the test settings so that later tests get an unchanged device.
    GpuSetTestSettings(nullptr);
}

}  // namespace
