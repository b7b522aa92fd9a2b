/*
 * Checks how a window's update region drives painting. Showing a window marks its whole client
 * area due, invalidation widens the region and clips it to the client rectangle, and only painting
 * clears it, not peeking. A due region comes out of the queue as WM_PAINT only after posted
 * messages, and only while the window is shown. OsUpdateWindow sends the paint straight to the
 * procedure instead. The last test draws with stock brushes through the device context from
 * OsBeginPaint and reads the pixels back from the SDL window surface.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/window/def_window_proc.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_constants.h"
#include "platform/window/window_paint.h"
#include "platform/window/window_sdl.h"
#include "platform/window/window_show.h"
#include "window_recorder.h"

class PaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterRecorderClass();
        // The frame takes 10 pixels across and 29 down, which is why the rectangles below get
        // clipped at 200 and 100.
        window = CreateRecorderWindow(0, 0, 210, 129);   // client 200 x 100
        ASSERT_NE(window, nullptr);
    }
    OsWindow* window = nullptr;
};

TEST_F(PaintTest, ShowingMakesTheClientAreaDueUntilPainted) {
    OsShowWindow(window, SW_SHOW);
    OsRect update;
    // The call returns 1 while anything is due. The rectangle is in client coordinates, here the
    // whole area 0,0,200,100.
    ASSERT_EQ(OsGetUpdateRect(window, &update), 1);
    EXPECT_EQ(update.right, 200);
    EXPECT_EQ(update.bottom, 100);
    OsMessage message;
    // PM_REMOVE does not take WM_PAINT away: painting does.
    ASSERT_EQ(OsPeekMessage(&message, nullptr, 0, 0, PM_REMOVE), 1);
    EXPECT_EQ(message.message, (uint32_t)WM_PAINT);
    ASSERT_EQ(OsPeekMessage(&message, nullptr, 0, 0, PM_REMOVE), 1);
    EXPECT_EQ(message.message, (uint32_t)WM_PAINT);
    OsDispatchMessage(&message);   // the default procedure paints
    // Painting validated the whole region, so nothing is due and no WM_PAINT is left to peek.
    EXPECT_EQ(OsGetUpdateRect(window, nullptr), 0);
    EXPECT_EQ(OsPeekMessage(&message, nullptr, 0, 0, PM_REMOVE), 0);
}

TEST_F(PaintTest, UpdateRegionGrowsAndClips) {
    OsShowWindow(window, SW_SHOW);
    // Validating with a null rectangle clears the region that showing made, so only the two
    // rectangles below count.
    OsValidateRect(window, nullptr);
    OsRect a = {10, 10, 20, 20}, b = {50, 5, 300, 15};
    OsInvalidateRect(window, &a, 0);
    OsInvalidateRect(window, &b, 0);
    OsRect update;
    // The region is the bounding box of both rectangles, 10,5 to 300,20, with its right edge
    // clipped to the client width of 200.
    ASSERT_EQ(OsGetUpdateRect(window, &update), 1);
    EXPECT_EQ(update.left, 10);
    EXPECT_EQ(update.top, 5);
    EXPECT_EQ(update.right, 200);
    EXPECT_EQ(update.bottom, 20);
    OsPaintStruct paint;
    ASSERT_NE(OsBeginPaint(window, &paint), nullptr);
    EXPECT_EQ(paint.paint.left, 10);
    EXPECT_EQ(paint.paint.right, 200);
    // erase is 0 because both invalidations passed 0 as the erase flag.
    EXPECT_EQ(paint.erase, 0);
    OsEndPaint(window, &paint);
    EXPECT_EQ(OsGetUpdateRect(window, nullptr), 0);
    // Outside the client area there is nothing to paint.
    OsRect outside = {500, 500, 600, 600};
    OsInvalidateRect(window, &outside, 0);
    EXPECT_EQ(OsGetUpdateRect(window, nullptr), 0);
}

TEST_F(PaintTest, PaintComesAfterPostedMessagesAndUpdateWindowSendsIt) {
    OsShowWindow(window, SW_SHOW);
    OsPostMessage(window, WM_USER, 0, 0);
    OsMessage message;
    ASSERT_EQ(OsPeekMessage(&message, nullptr, 0, 0, PM_REMOVE), 1);
    // The posted WM_USER comes first, even though a paint has been due since showing.
    EXPECT_EQ(message.message, (uint32_t)WM_USER);
    Recorded().clear();
    OsUpdateWindow(window);
    // OsUpdateWindow sends WM_PAINT straight to the procedure, and WM_ERASEBKGND follows it while
    // the paint is handled.
    EXPECT_EQ(RecordedIds({WM_PAINT, WM_ERASEBKGND}), (std::vector<uint32_t>{WM_PAINT, WM_ERASEBKGND}));
    EXPECT_EQ(OsPeekMessage(&message, nullptr, 0, 0, PM_REMOVE), 0);
    Recorded().clear();
    OsUpdateWindow(window);
    // With the region now empty, a second update sends nothing at all.
    EXPECT_TRUE(Recorded().empty());
}

TEST_F(PaintTest, HiddenWindowsGetNoPaint) {
    OsInvalidateRect(window, nullptr, 1);
    OsMessage message;
    // Invalidating a hidden window, even with erase, queues no WM_PAINT.
    EXPECT_EQ(OsPeekMessage(&message, nullptr, 0, 0, PM_REMOVE), 0);
}

TEST_F(PaintTest, FillRectPaintsTheWindowSurface) {
    OsShowWindow(window, SW_SHOW);
    SDL_Window* sdl = OsGetSdlWindow(window);
    ASSERT_NE(sdl, nullptr);
    SDL_Surface* surface = SDL_GetWindowSurface(sdl);
    ASSERT_NE(surface, nullptr);
    OsPaintStruct paint;
    OsDeviceContext* dc = OsBeginPaint(window, &paint);
    OsRect all = {0, 0, 200, 100}, part = {10, 20, 30, 40};
    ASSERT_EQ(OsFillRect(dc, &all, WHITE_BRUSH), 1);
    ASSERT_EQ(OsFillRect(dc, &part, BLACK_BRUSH), 1);
    // The null brush reports success but draws nothing, and an unknown brush number fails with 0.
    EXPECT_EQ(OsFillRect(dc, &part, NULL_BRUSH), 1);
    EXPECT_EQ(OsFillRect(dc, &part, 99), 0);
    OsEndPaint(window, &paint);
    auto pixel = [&](int x, int y) {
        // Reads the 32-bit pixel at row y using the surface pitch, then converts it through the
        // surface format to 0xRRGGBB for comparison.
        Uint32 value = ((Uint32*)((Uint8*)surface->pixels + y * surface->pitch))[x];
        Uint8 r, g, b;
        SDL_GetRGB(value, surface->format, &r, &g, &b);
        return (r << 16) | (g << 8) | b;
    };
    ASSERT_EQ(surface->format->BytesPerPixel, 4);
    EXPECT_EQ(pixel(0, 0), 0xFFFFFF);
    EXPECT_EQ(pixel(10, 20), 0x000000);
    // Fill rectangles leave out their right and bottom edges. For 10,20,30,40, the point 29,39 is
    // the last black pixel and 30,40 stays white.
    EXPECT_EQ(pixel(29, 39), 0x000000);
    EXPECT_EQ(pixel(30, 40), 0xFFFFFF);
}
