// The graphics entries of the public header with null pointers and
// negative sizes: each is refused with -1 and nothing is drawn or changed.
#include <gtest/gtest.h>

#include "framework/graphics/graphics_state.h"
#include "framework/graphics/vertex_batch.h"
#include "graphics_test_support.h"
#include "zavik/zavik.h"

namespace {

// The texture is filled with opaque white, so any refused draw that still drew would leave pixels
// other than 0 on the cleared screen.
TEST(GraphicsEntryArguments, NullPointersAndNegativeSizesAreRefused) {
    StartedGraphics graphics;
    ASSERT_EQ(graphics.initResult, 0);
    SetDrawTarget(ZV_SCREEN_BACK);
    ClearDrawTarget();
    int graphic = CreateBlankGraphic(16, 16, 0);
    ASSERT_NE(graphic, -1);
    FillGraphicTexture(graphic, 0xFFFFFFFF);

    EXPECT_EQ(CreateBlankGraphic(-16, 16, 0), -1);
    EXPECT_EQ(CreateBlankGraphic(16, -16, 0), -1);
    EXPECT_EQ(CreateSubGraphic(0, 0, -4, 4, graphic), -1);
    EXPECT_EQ(CreateSubGraphic(0, 0, 4, -4, graphic), -1);
    EXPECT_EQ(LoadGraphicFile(nullptr), -1);
    EXPECT_EQ(DrawGraphicPart(0, 0, 0, 0, -8, 8, graphic, 0, 0), -1);
    EXPECT_EQ(DrawGraphicPart(0, 0, 0, 0, 8, -8, graphic, 0, 1), -1);
    EXPECT_EQ(DrawGraphicPartStretched(0, 0, 32, 32, 0, 0, -8, 8, graphic, 0), -1);
    EXPECT_EQ(DrawGraphicPartStretched(0, 0, 32, 32, 0, 0, 8, -8, graphic, 0), -1);
    int red = 0, green = 0, blue = 0;
    EXPECT_EQ(SplitColor(MakeColor(1, 2, 3), nullptr, &green, &blue), -1);
    EXPECT_EQ(SplitColor(MakeColor(1, 2, 3), &red, nullptr, &blue), -1);
    EXPECT_EQ(SplitColor(MakeColor(1, 2, 3), &red, &green, nullptr), -1);
    EXPECT_EQ(SplitColor(MakeColor(1, 2, 3), &red, &green, &blue), 0);
    EXPECT_EQ(ChangeScreenMode(-640, 480, 32, 0, -1), -1);
    EXPECT_EQ(ChangeScreenMode(640, -2, 32, 0, -1), -1);
    EXPECT_EQ(ChangeScreenMode(640, 480, -16, 0, -1), -1);
    EXPECT_EQ(ChangeScreenMode(640, 480, 32, 0, -60), -1);
    // The refused mode changes left the screen size unchanged.
    EXPECT_EQ(g_Screen.width, 640);
    EXPECT_EQ(g_Screen.height, 480);
    // Each pointer of these may be null.
    EXPECT_EQ(GetGraphicSize(graphic, nullptr, nullptr), 0);
    EXPECT_EQ(QueryVirtualScreenState(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(SetGraphicDeleteNotify(graphic, nullptr), 0);

    // Queued vertices reach the back buffer only on a flush, so without it a refused draw that did
    // queue vertices would go unseen.
    FlushVertexBatch();
    EXPECT_EQ(CountPixelsNot(0, 0, 640, 480, 0), 0) << "a refused draw drew";
}

}  // namespace
