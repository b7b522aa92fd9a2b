// Screen control: draw targets and areas, clearing, presentation on both
// paths with the front screen's timer, and the rebuilds of the screen.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "framework/core/system_state.h"
#include "framework/graphics/device_state.h"
#include "framework/graphics/graphic_draw.h"
#include "framework/graphics/graphic_handles.h"
#include "framework/graphics/graphics_state.h"
#include "framework/graphics/screen_control.h"
#include "framework/graphics/screen_mode.h"
#include "framework/graphics/software_screen.h"
#include "framework/graphics/vertex_batch.h"
#include "graphics_test_support.h"
#include "platform/gpu/gpu.h"
#include "platform/gpu/gpu_test_hooks.h"
#include "platform/window/display_modes.h"
#include "platform/window/message_queue.h"
#include "platform/window/window_geometry.h"
#include "platform/window/window_constants.h"
#include "zavik/zavik.h"

namespace {

// Runs the message queue every 2 ms for about the given time, so the framework's timer and window
// messages are handled while a case waits. Each round adds 2 to waited, so PumpFor(200) makes 100
// rounds; pumping time comes on top, so the real wait is a little longer.
void PumpFor(int milliseconds) {
    for (int waited = 0; waited < milliseconds; waited += 2) {
        PumpMessages();
        usleep(2000);
    }
}

TEST(ScreenControl, StartUpLeavesTheFrontScreenSelected) {
    StartedGraphics graphics;
    ASSERT_EQ(graphics.initResult, 0);
    // Right after start-up the stored target is -4, with the 640 x 480 size that StartedGraphics
    // asks for by default.
    EXPECT_EQ(g_ScreenControl.drawTarget, -4);
    EXPECT_EQ(g_ScreenControl.drawTargetWidth, 640);
    EXPECT_EQ(g_ScreenControl.drawTargetHeight, 480);
}

TEST(ScreenControl, TargetsOtherThanScreensAndGraphicsAreRefused) {
    StartedGraphics graphics;
    ASSERT_EQ(graphics.initResult, 0);
    // Each of these values lies outside both the screen values and the graphic handles that the
    // library accepts, and each must give -1.
    for (int target : {-1, -6, 0, 5, 0x08000000}) EXPECT_EQ(SetDrawTarget(target), -1) << target;
    // A graphic of the device path cannot be drawn on.
    int graphic = CreateBlankGraphic(32, 32, 0);
    ASSERT_NE(graphic, -1);
    // A refused target leaves the stored target as it was, which is why the next line still
    // expects -4.
    EXPECT_EQ(SetDrawTarget(graphic), -1);
    EXPECT_EQ(g_ScreenControl.drawTarget, -4);
    // -3 binds the back screen and keeps the stored size.
    EXPECT_EQ(SetDrawTarget(-3), 0);
    EXPECT_EQ(g_ScreenControl.drawTargetWidth, 640);
    EXPECT_EQ(g_ScreenControl.renderTarget, g_Devices.backBuffer);
}

// The first case gives its corners in the wrong order and expects them swapped into 50..100. The
// second expects -10 and 9999 clamped to the 640 x 480 target. The third has a zero width, 30 to
// 30: the area keeps its numbers but is flagged empty.
TEST(ScreenControl, DrawRegionIsNormalisedAndClamped) {
    StartedGraphics graphics;
    ASSERT_EQ(graphics.initResult, 0);
    SetDrawTarget(ZV_SCREEN_BACK);
    const ScreenControl* s = &g_ScreenControl;
    struct Case {
        int left, top, right, bottom;
        int areaLeft, areaTop, areaRight, areaBottom, empty;
    };
    const Case cases[] = {
        {100, 100, 50, 50, 50, 50, 100, 100, 0},
        {-10, 0, 9999, 9999, 0, 0, 640, 480, 0},
        {30, 10, 30, 400, 30, 10, 30, 400, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SetDrawRegion(c.left, c.top, c.right, c.bottom), 0);
        EXPECT_EQ(s->areaLeft, c.areaLeft);
        EXPECT_EQ(s->areaTop, c.areaTop);
        EXPECT_EQ(s->areaRight, c.areaRight);
        EXPECT_EQ(s->areaBottom, c.areaBottom);
        EXPECT_EQ(s->drawAreaEmpty, c.empty);
    }
    // An empty area makes drawing do nothing, without an error.
    ClearDrawTarget();
    // With the empty area left by the last case, a full-screen box still returns 0 but changes no
    // pixel.
    EXPECT_EQ(DrawFilledBox(0, 0, 640, 480, 0xFFFFFF), 0);
    FlushVertexBatch();
    EXPECT_EQ(CountPixelsNot(0, 0, 640, 480, 0), 0);
    // The area survives a change between targets of one size.
    SetDrawRegion(10, 20, 30, 40);
    SetDrawTarget(ZV_SCREEN_FRONT);
    SetDrawTarget(ZV_SCREEN_BACK);
    EXPECT_EQ(s->areaLeft, 10);
    EXPECT_EQ(s->areaBottom, 40);
}

// The clear must fill all 640 x 480 pixels even though the area is only 10 x 10. The next box is
// clipped back to that area, so exactly 10 * 10 = 100 pixels turn white.
TEST(ScreenControl, ClearFillsTheWholeTargetWhateverTheArea) {
    StartedGraphics graphics;
    ASSERT_EQ(graphics.initResult, 0);
    SetDrawTarget(ZV_SCREEN_BACK);
    DrawFilledBox(0, 0, 640, 480, 0xFFFFFF);
    FlushVertexBatch();
    EXPECT_EQ(CountPixelsNot(0, 0, 640, 480, 0xFFFFFF), 0);
    SetDrawRegion(10, 10, 20, 20);
    EXPECT_EQ(ClearDrawTarget(), 0);
    EXPECT_EQ(CountPixelsNot(0, 0, 640, 480, 0), 0);
    // Drawing afterwards is clipped to the area again.
    DrawFilledBox(0, 0, 640, 480, 0xFFFFFF);
    FlushVertexBatch();
    EXPECT_EQ(CountPixelsNot(0, 0, 640, 480, 0), 100);
    EXPECT_EQ(CountPixelsNot(10, 10, 20, 20, 0xFFFFFF), 0);
}

TEST(ScreenControl, AGraphicHalfOutsideTheAreaShowsItsInsidePart) {
    StartedGraphics graphics;
    ASSERT_EQ(graphics.initResult, 0);
    SetDrawTarget(ZV_SCREEN_BACK);
    SetCreateGraphicColorKey(0);
    int graphic = CreateBlankGraphic(16, 16, 0);
    ASSERT_NE(graphic, -1);
    // The red first tile, together with a color key of 0, makes every pixel of the graphic show as
    // red.
    FillGraphicTexture(graphic, 0xFFFF0000);
    ClearDrawTarget();
    SetDrawRegion(10, 10, 640, 480);
    // Drawn at (2, 4) with the area starting at (10, 10), the 16 x 16 graphic covers x 2..18 and y
    // 4..20. Only x 10..18 and y 10..20 stay, that is 8 * 10 = 80 pixels, all red; the draw at
    // (-50, -50) adds none.
    EXPECT_EQ(DrawGraphicAt(2, 4, graphic, 0), 0);
    EXPECT_EQ(DrawGraphicAt(-50, -50, graphic, 0), 0) << "wholly outside: no pixel";
    FlushVertexBatch();
    EXPECT_EQ(CountPixelsNot(10, 10, 18, 20, 0xFF0000), 0);
    EXPECT_EQ(CountPixelsNot(0, 0, 640, 480, 0), 8 * 10);
}

TEST(ScreenControl, PresentShowsTheBackBufferOnTheDevicePath) {
    StartedGraphics graphics;
    ASSERT_EQ(graphics.initResult, 0);
    SetDrawTarget(ZV_SCREEN_BACK);
    ResetGpuCallCounts();
    EXPECT_EQ(ClearDrawTarget(), 0);
    EXPECT_EQ(PresentScreen(), 0);
    EXPECT_EQ(g_gpuCalls.present, 1);
    // One clear and one present must reach the device's present exactly once, and must leave no
    // scene open afterwards.
    EXPECT_EQ(g_DeviceCache.sceneOpen, 0);
}

TEST(ScreenControl, SoftwarePathClearsItsPictureAndLeavesDrawingOut) {
    // Passing 0 forbids the device, so the framework draws into its own 16-bit software picture.
    StartedGraphics graphics(0);
    ASSERT_EQ(graphics.initResult, 0);
    SetDrawTarget(ZV_SCREEN_BACK);
    ASSERT_TRUE(IsPrimarySoftImageValid());
    MemImgHeader* screen = &g_SoftwareScreen.primary;
    // Only the device follows the desktop's depth; this screen keeps 16 bits.
    EXPECT_EQ(screen->base->kind, MEMIMG_R5G6B5);
    EXPECT_TRUE(IsMemImgValid(&g_SoftwareScreen.plainTemplate));
    EXPECT_EQ(g_SoftwareScreen.alphaTemplate.base->alpha, 1);
    // Filling with 0x1234 first makes every pixel non-zero, so the loop below can only count zero
    // if the clear really wrote each pixel. Rows are stepped by the image's pitch and not by its
    // width.
    FillMemImg(screen, nullptr, 0x1234);
    EXPECT_EQ(ClearDrawTarget(), 0);
    int notCleared = 0;
    for (int y = 0; y < screen->height; ++y) {
        const uint16_t* row = (const uint16_t*)(screen->pixels + (size_t)y * screen->base->pitch);
        for (int x = 0; x < screen->width; ++x) notCleared += row[x] != 0;
    }
    EXPECT_EQ(notCleared, 0);
    // On this path a box is refused with -1, yet a handle check still happens for graphic draws.
    EXPECT_EQ(DrawFilledBox(0, 0, 10, 10, 0xFFFFFF), -1);
    EXPECT_EQ(DrawGraphicAt(0, 0, 0x08000001, 0), -1) << "an invalid handle is still refused";
    EXPECT_EQ(PresentScreen(), 0);
}

// White pixels of a software image.
int CountWhite(const MemImgHeader* image) {
    int count = 0;
    for (int y = 0; y < image->height; ++y) {
        const uint8_t* row = image->pixels + (size_t)y * image->base->pitch;
        for (int x = 0; x < image->width; ++x) {
            uint32_t raw = image->base->kind == MEMIMG_X8R8G8B8 ? ((const uint32_t*)row)[x] : ((const uint16_t*)row)[x];
            int r, g, b;
            SplitColorByFormat(image->base->format, raw, &r, &g, &b, nullptr);
            count += r == 255 && g == 255 && b == 255;
        }
    }
    return count;
}

TEST(ScreenControl, SoftwarePathClearsAndWritesIntoAGraphicTarget) {
    StartedGraphics graphics(0);
    ASSERT_EQ(graphics.initResult, 0);
    const MemImgHeader* screen = &g_SoftwareScreen.primary;
    SetDrawTarget(ZV_SCREEN_BACK);
    ClearDrawTarget();
    ASSERT_EQ(DrawFormattedText(0, 0, MakeColor(255, 255, 255), "待機中"), 0);
    // The white pixels of the text on the screen serve as the baseline. Every later step that
    // targets the graphic, or a deleted target, must leave this count unchanged.
    const int onScreen = CountWhite(screen);
    ASSERT_GT(onScreen, 0);

    int graphic = CreateBlankGraphic(64, 32, 0);
    ASSERT_NE(graphic, -1);
    ASSERT_EQ(SetDrawTarget(graphic), 0);
    const MemImgHeader* picture = &LookupGraphic(graphic)->view;
    EXPECT_EQ(DrawFormattedText(0, 0, MakeColor(255, 255, 255), "再生"), 0);
    EXPECT_GT(CountWhite(picture), 0);
    EXPECT_EQ(CountWhite(screen), onScreen) << "the text went to the screen";
    EXPECT_EQ(ClearDrawTarget(), 0);
    EXPECT_EQ(CountWhite(picture), 0);
    EXPECT_EQ(CountWhite(screen), onScreen) << "the clear went to the screen";

    // A target that is deleted takes nothing more, and the screen neither.
    ASSERT_EQ(DeleteGraphic(graphic), 0);
    EXPECT_EQ(DrawFormattedText(0, 0, MakeColor(255, 255, 255), "再生"), 0);
    EXPECT_EQ(ClearDrawTarget(), 0);
    EXPECT_EQ(CountWhite(screen), onScreen);
    ASSERT_EQ(SetDrawTarget(ZV_SCREEN_BACK), 0);
    EXPECT_EQ(ClearDrawTarget(), 0);
    EXPECT_EQ(CountWhite(screen), 0);
}

TEST(ScreenControl, FrontScreenIsPresentedByItsTimerUntilTheBackScreenIsChosen) {
    StartedGraphics graphics;
    ASSERT_EQ(graphics.initResult, 0);
    ResetGpuCallCounts();
    // While the front screen is the target, about 200 ms of pumping must show at least two
    // presents from the timer.
    PumpFor(200);
    EXPECT_GE(g_gpuCalls.present, 2) << "a 32 ms timer runs while the front screen is the target";
    SetDrawTarget(ZV_SCREEN_BACK);
    // These 40 ms let a timer tick that was already pending be handled before the counts are
    // reset. After that, 200 ms with the back screen chosen must show no present.
    PumpFor(40);
    ResetGpuCallCounts();
    PumpFor(200);
    EXPECT_EQ(g_gpuCalls.present, 0);
}

TEST(ScreenControl, HalfSizeScreenIsShownEnlarged) {
    StartedGraphics graphics;
    ASSERT_EQ(graphics.initResult, 0);
    SetDrawTarget(ZV_SCREEN_BACK);
    // Setting the global flag directly makes the reported virtual screen 320 x 240. The present
    // must then copy that quarter onto the whole 640 x 480 window. The flag is cleared at the end
    // because it is shared by every case in the process.
    g_Screen.halfSizeFallback = 1;
    int width = 0, height = 0, bits = 0;
    QueryVirtualScreenState(&width, &height, &bits);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    EXPECT_EQ(bits, 32);
    ResetGpuCallCounts();
    EXPECT_EQ(PresentScreen(), 0);
    const OsRect quarter = {0, 0, 320, 240}, window = {0, 0, 640, 480};
    EXPECT_EQ(memcmp(&g_gpuCalls.presentSource, &quarter, sizeof quarter), 0);
    EXPECT_EQ(memcmp(&g_gpuCalls.presentDestination, &window, sizeof window), 0);
    g_Screen.halfSizeFallback = 0;
}

TEST(ScreenControl, LeavingAHalfSizeFullScreenGivesARealSmallWindow) {
    StartedGraphics graphics;
    ASSERT_EQ(graphics.initResult, 0);
    // With the half-size request set, this rebuild must clear the request and give a real 320 x
    // 240 screen. The client rectangle and the area of the back screen must follow that size.
    g_Screen.halfSizeRequested = 1;
    EXPECT_EQ(ChangeScreenMode(-1, -1, -1, 1, -1), 0);
    EXPECT_EQ(g_Screen.halfSizeRequested, 0);
    EXPECT_EQ(g_Screen.width, 320);
    EXPECT_EQ(g_Screen.height, 240);
    OsRect client;
    OsGetClientRect(g_System.window.mainWindow, &client);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 240);
    SetDrawTarget(ZV_SCREEN_BACK);
    EXPECT_EQ(g_ScreenControl.areaRight, 320);
    EXPECT_EQ(PresentScreen(), 0);
}

TEST(ScreenControl, PresentFailsOnceTheProgramIsToEnd) {
    StartedGraphics graphics;
    ASSERT_EQ(graphics.initResult, 0);
    // While the quit flag is set, PresentScreen returns -1; the flag is then cleared again, since
    // it is global.
    g_System.window.quit = 1;
    EXPECT_EQ(PresentScreen(), -1);
    g_System.window.quit = 0;
}

TEST(ScreenControl, RestoreRebuildsTheDeviceWithItsStates) {
    StartedGraphics graphics;
    ASSERT_EQ(graphics.initResult, 0);
    SetDrawTarget(ZV_SCREEN_BACK);
    int graphic = CreateBlankGraphic(16, 16, 0);
    ASSERT_NE(graphic, -1);
    SetBlendMode(ZV_BLEND_ALPHA, 128);
    DrawGraphicAt(0, 0, graphic, 0);
    // The restore must bring back the device, write the log line the case looks for and recreate
    // the graphic's first tile texture. It must also put back the source blend that the alpha mode
    // had set, and leave the target at -2.
    EXPECT_EQ(RestoreGraphicsDevice(), 0);
    ASSERT_NE(g_Devices.device, nullptr);
    EXPECT_GE(FindLine(GraphicsLogLines(), "グラフィックを復帰します"), 0);
    EXPECT_NE(LookupGraphic(graphic)->image->tiles[0].texture, nullptr);
    uint32_t blend = 0;
    GpuDeviceGetRenderState(g_Devices.device, D3DRS_SRCBLEND, &blend);
    EXPECT_EQ(blend, (uint32_t)D3DBLEND_SRCALPHA);
    EXPECT_EQ(g_ScreenControl.drawTarget, -2);
    EXPECT_EQ(DrawGraphicAt(0, 0, graphic, 0), 0);
    EXPECT_EQ(PresentScreen(), 0);
}

TEST(ScreenControl, RestoreKeepsTheDrawAreaAndTheDrawingSettings) {
    StartedGraphics graphics;
    ASSERT_EQ(graphics.initResult, 0);
    SetDrawTarget(ZV_SCREEN_BACK);
    SetCreateGraphicColorKey(0);
    int graphic = CreateBlankGraphic(16, 16, 0);
    ASSERT_NE(graphic, -1);
    SetDrawRegion(100, 100, 200, 150);
    SetBlendMode(ZV_BLEND_ADD, 200);
    SetDrawTint(10, 20, 30);
    SetTextureFilterMode(1);
    EXPECT_EQ(RestoreGraphicsDevice(), 0);

    GpuViewport viewport = {};
    ASSERT_EQ(GpuDeviceGetViewport(g_Devices.device, &viewport), D3D_OK);
    // An area of (100, 100) to (200, 150) must come back as a viewport at 100, 100 with width 200
    // - 100 = 100 and height 150 - 100 = 50.
    EXPECT_EQ((std::vector<uint32_t>{viewport.X, viewport.Y, viewport.Width, viewport.Height}),
              (std::vector<uint32_t>{100, 100, 100, 50}));
    const ScreenControl* s = &g_ScreenControl;
    EXPECT_EQ((std::vector<int>{s->areaLeft, s->areaTop, s->areaRight, s->areaBottom}),
              (std::vector<int>{100, 100, 200, 150}));
    EXPECT_EQ(g_DrawSettings.blendMode, 2);
    EXPECT_EQ(g_DrawSettings.blendParam, 200);
    // The diffuse value packs the blend parameter and the tint: 0xC8 = 200, then 0x0A, 0x14, 0x1E
    // = 10, 20, 30.
    EXPECT_EQ(g_DrawSettings.diffuse, 0xC80A141Eu);
    EXPECT_EQ(g_DrawSettings.filterMode, 1);
    EXPECT_EQ(s->drawTarget, -2);

    // A quad over the whole screen is cut by the viewport alone.
    SetBlendMode(ZV_BLEND_NONE, 0);
    SetDrawTint(255, 255, 255);
    FillGraphicTexture(graphic, 0xFFFFFFFF);
    // The quad covers all 640 x 480 pixels. Only the viewport limits it, so exactly 100 * 50 =
    // 5000 pixels turn white.
    EXPECT_EQ(DrawGraphicQuad(0, 0, 640, 0, 0, 480, 640, 480, graphic, 0), 0);
    FlushVertexBatch();
    EXPECT_EQ(CountPixelsNot(0, 0, 640, 480, 0), 100 * 50);
    EXPECT_EQ(CountPixelsNot(100, 100, 200, 150, 0xFFFFFF), 0);
}

// Graphics started on the software path (the device refused), for the
// rebuilds that reach the device.
class RestoreOntoTheDevice : public ::testing::Test {
protected:
    // This member is declared before graphics_, so it is built first; that puts the refusal in
    // place before StartedGraphics starts the library.
    struct RefuseDevice {
        RefuseDevice() {
            settings.refuseDevice = 1;
            GpuSetTestSettings(&settings);
        }
        GpuTestSettings settings = {};
    };
    void SetUp() override {
        ASSERT_EQ(graphics_.initResult, 0);
        ASSERT_EQ(g_Screen.direct3DInUse, 0);
    }
    // Rebuilds with the device allowed again.
    void Restore() {
        // Clearing the test settings lets the device be created again. A failed ASSERT here
        // returns from Restore only, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        GpuSetTestSettings(nullptr);
        EXPECT_EQ(RestoreGraphicsDevice(), 0);
        ASSERT_EQ(g_Screen.direct3DInUse, 1);
    }
    // Clears the settings again, so that a case which fails before Restore does not leave the
    // refusal to the cases after it.
    void TearDown() override { GpuSetTestSettings(nullptr); }
    RefuseDevice refuse_;
    StartedGraphics graphics_;
};

TEST_F(RestoreOntoTheDevice, KeepsTheDrawingSettings) {
    SetDrawTarget(ZV_SCREEN_BACK);
    SetBlendMode(ZV_BLEND_ALPHA, 100);
    SetDrawTint(10, 20, 30);
    ASSERT_NO_FATAL_FAILURE(Restore());
    EXPECT_EQ(g_DrawSettings.blendMode, 1);
    // 0x64 = 100, the alpha parameter, sits above 10, 20, 30 of the tint.
    EXPECT_EQ(g_DrawSettings.diffuse, 0x640A141Eu);
}

// A graphic drawn into on the software path has nothing to draw into on the
// device: after the rebuild its drawing is refused instead of landing on the
// screen, until the program chooses a target again.
TEST_F(RestoreOntoTheDevice, AGraphicTargetItCannotTakeRefusesDrawing) {
    int graphic = CreateBlankGraphic(64, 64, 0);
    ASSERT_NE(graphic, -1);
    ASSERT_EQ(SetDrawTarget(graphic), 0);
    ASSERT_NO_FATAL_FAILURE(Restore());
    // The target stays the graphic after the rebuild, yet every draw and the clear return -1. The
    // back buffer read before must match the one read after, and choosing the graphic again is
    // also refused.
    EXPECT_GE(FindLine(GraphicsLogLines(), "描画先のグラフィックに描画できなくなりました。描画先を選び直すまで描画しません"), 0);
    EXPECT_EQ(g_ScreenControl.drawTarget, graphic);

    int width = 0, height = 0;
    std::vector<uint32_t> before = ReadBackBuffer(&width, &height);
    EXPECT_EQ(DrawFilledBox(0, 0, 640, 480, 0xFFFFFF), -1);
    EXPECT_EQ(DrawGraphicAt(0, 0, graphic, 0), -1);
    EXPECT_EQ(DrawGraphicQuad(0, 0, 64, 0, 0, 64, 64, 64, graphic, 0), -1);
    EXPECT_EQ(ClearDrawTarget(), -1);
    FlushVertexBatch();
    EXPECT_EQ(ReadBackBuffer(&width, &height), before);
    EXPECT_EQ(SetDrawTarget(graphic), -1) << "no graphic can be drawn into on the device";

    ASSERT_EQ(SetDrawTarget(ZV_SCREEN_BACK), 0);
    EXPECT_EQ(DrawFilledBox(0, 0, 640, 480, 0xFFFFFF), 0);
    EXPECT_EQ(ClearDrawTarget(), 0);
}

TEST(ScreenControl, ChangeScreenModeRebuildsAndLogs) {
    StartedGraphics graphics;
    ASSERT_EQ(graphics.initResult, 0);
    SetDrawTarget(ZV_SCREEN_BACK);
    // Asked without any change, the call must write no start line to the log.
    EXPECT_EQ(ChangeScreenMode(-1, -1, -1, 0, -1), 0) << "nothing changes";
    EXPECT_EQ(FindLine(GraphicsLogLines(), "画面モード変更処理を開始します"), -1);
    EXPECT_EQ(ChangeScreenMode(-1, -1, -1, 1, -1), 0);
    std::vector<std::string> lines = GraphicsLogLines();
    int start = FindLine(lines, "画面モード変更処理を開始します");
    ASSERT_GE(start, 0);
    // Searching from the start line's index makes sure the success line comes after that start
    // line.
    EXPECT_GT(FindLine(lines, "画面モード変更処理は正常に終了しました", start), start);
    EXPECT_EQ(g_Screen.started, 1);
    EXPECT_EQ(g_ScreenControl.drawTarget, -2);
    EXPECT_EQ(ClearDrawTarget(), 0);
    EXPECT_EQ(PresentScreen(), 0);
}

// Adds user and system CPU time in microseconds; for example 1 s 200 us of user time plus 300 us
// of system time gives 1000500.
int64_t ProcessCpuMicroseconds() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return (int64_t)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000 + usage.ru_utime.tv_usec +
           usage.ru_stime.tv_usec;
}

// The monotonic clock keeps these wall-time measurements free of changes to the system clock.
int64_t NowMicroseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

// A full screen needs a mode of its size; the displays here have only the
// desktop's.
OsDisplayMode UseTheDesktopSize() {
    // Reads the display's registry mode and copies its width and height into the screen state, so
    // a full screen asks for a mode that exists.
    OsDisplayMode desktop = {};
    OsEnumDisplaySettings(ENUM_REGISTRY_SETTINGS, &desktop);
    g_Screen.width = desktop.width;
    g_Screen.height = desktop.height;
    return desktop;
}

TEST(ScreenControl, WindowModeSwitchEndsOnTheDisplayChange) {
    StartedGraphics graphics;
    ASSERT_EQ(graphics.initResult, 0);
    // The display keeps its mode here, so the change arrives from the queue.
    OsDisplayMode desktop = UseTheDesktopSize();
    // The display change is posted before the switch starts, so it is already queued when the
    // switch begins to wait. The switch must then return well under 900 ms.
    OsPostMessage(g_System.window.mainWindow, WM_DISPLAYCHANGE, 32, OsMakeLParam(desktop.width, desktop.height));
    int64_t start = NowMicroseconds();
    EXPECT_EQ(ChangeWindowMode(0), 0);
    EXPECT_LT(NowMicroseconds() - start, 900000) << "the switch waited past the display change";
    EXPECT_EQ(g_System.settings.windowed, 0);
}

TEST(ScreenControl, WindowModeSwitchWaitsWithoutSpinning) {
    StartedGraphics graphics;
    ASSERT_EQ(graphics.initResult, 0);
    UseTheDesktopSize();
    // No display change comes: the switch waits out its time, asleep.
    int64_t start = NowMicroseconds(), cpuStart = ProcessCpuMicroseconds();
    // With no display change coming, the switch waits at least 900 ms. It must use under half of
    // that time in CPU, so it sleeps instead of looping.
    EXPECT_EQ(ChangeWindowMode(0), 0);
    int64_t wall = NowMicroseconds() - start, cpu = ProcessCpuMicroseconds() - cpuStart;
    EXPECT_GE(wall, 900000);
    EXPECT_LT(cpu, wall / 2) << "cpu " << cpu << " us in " << wall << " us";
}

}  // namespace
