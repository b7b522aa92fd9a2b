// Presentation into a window on the offscreen display, the vertical-blank
// clock that paces it, and the DIB copies of the software path.
#include <SDL2/SDL.h>

#include "gpu_fixture.h"
#include "platform/gpu/gpu_internal.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/module_facts.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_constants.h"
#include "platform/window/window_sdl.h"

// Each test gets a fresh visible 64 x 48 popup window and a Direct3D object from SetUp, and makes
// a device with MakeDevice if it needs one; TearDown releases the device before the Direct3D
// object that made it, then destroys the window before unregistering its class.
class PresentTest : public ::testing::Test {
protected:
    void SetUp() override {
        OsWindowClass windowClass = {0, OsDefWindowProc, OsGetModuleHandle(), 0, BLACK_BRUSH, "ZavikGpuTest"};
        ASSERT_NE(OsRegisterClass(&windowClass), 0);
        // The window uses the class registered just above, by the same name, at the 64 x 48 size
        // that most back buffers here also take.
        window_ = OsCreateWindowEx(0, "ZavikGpuTest", "gpu", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, OsGetModuleHandle());
        ASSERT_NE(window_, nullptr);
        d3d_ = GpuDirect3DCreate9(D3D_SDK_VERSION);
    }
    void TearDown() override {
        // device_ is null when a test made no device, or released its device and cleared the
        // field, so only a live device is released here.
        if (device_ != nullptr) GpuRelease(device_);
        GpuRelease(d3d_);
        OsDestroyWindow(window_);
        OsUnregisterClass("ZavikGpuTest", OsGetModuleHandle());
    }

    // Makes a windowed device whose back buffer is presented into window_; IMMEDIATE is used where
    // only the pixels matter, and ONE where presentation must wait for the vertical blank.
    void MakeDevice(uint32_t width, uint32_t height, uint32_t format, uint32_t interval) {
        GpuPresentParameters p = {};
        p.BackBufferWidth = width;
        p.BackBufferHeight = height;
        p.BackBufferFormat = format;
        p.SwapEffect = D3DSWAPEFFECT_COPY;
        p.hDeviceWindow = window_;
        p.Windowed = 1;
        p.PresentationInterval = interval;
        ASSERT_EQ(GpuDirect3DCreateDevice(d3d_, 0, D3DDEVTYPE_HAL, window_, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                                          &device_),
                  D3D_OK);
    }

    // A client pixel of the window as 0x00RRGGBB.
    uint32_t WindowPixel(int x, int y) {
        // Rows of the window surface lie pitch bytes apart, so the row address is taken in bytes
        // before indexing 32-bit pixels; SDL_GetRGB converts through the surface's own format, so
        // the result does not depend on its channel order.
        SDL_Surface* surface = SDL_GetWindowSurface(OsGetSdlWindow(window_));
        EXPECT_NE(surface, nullptr);
        uint32_t value = ((uint32_t*)((uint8_t*)surface->pixels + y * surface->pitch))[x];
        uint8_t r, g, b;
        SDL_GetRGB(value, surface->format, &r, &g, &b);
        return (uint32_t)r << 16 | (uint32_t)g << 8 | b;
    }

    OsWindow* window_ = nullptr;
    GpuDirect3D* d3d_ = nullptr;
    GpuDevice* device_ = nullptr;
};

TEST_F(PresentTest, PresentShowsTheBackBufferInTheClientArea) {
    MakeDevice(64, 48, D3DFMT_X8R8G8B8, D3DPRESENT_INTERVAL_IMMEDIATE);
    // An X8R8G8B8 target does not keep the alpha byte of the clear color, so the window shows
    // 0x102030.
    GpuDeviceClear(device_, 0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
    OsRect corner = {0, 0, 8, 8};
    GpuSurface* back = nullptr;
    // The back buffer reference is released at the end of the test.
    GpuDeviceGetBackBuffer(device_, 0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    // The fill rectangle excludes its right and bottom edges: pixels 0 to 7 on each axis turn
    // white, so (7, 7) is white and (8, 8) keeps the clear color.
    GpuDeviceColorFill(device_, back, &corner, 0xFFFFFF);
    ASSERT_EQ(GpuDevicePresent(device_, nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(WindowPixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(WindowPixel(7, 7), 0xFFFFFFu);
    EXPECT_EQ(WindowPixel(8, 8), 0x102030u);
    EXPECT_EQ(WindowPixel(63, 47), 0x102030u);
    // A source quarter onto a destination: the white corner doubled.
    OsRect source = {0, 0, 16, 12}, destination = {0, 0, 32, 24};
    // Clearing to black makes the rest of the source quarter black, so the doubled picture is a 16
    // x 16 white corner inside a black 32 x 24 destination.
    GpuDeviceClear(device_, 0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    GpuDeviceColorFill(device_, back, &corner, 0xFFFFFF);
    // A 16 x 12 source onto a 32 x 24 destination doubles both axes, so the 8 x 8 white corner
    // covers pixels 0 to 15: (15, 15) is white and (16, 16) is black.
    ASSERT_EQ(GpuDevicePresent(device_, &source, &destination, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(WindowPixel(15, 15), 0xFFFFFFu);
    EXPECT_EQ(WindowPixel(16, 16), 0u);
    EXPECT_EQ(WindowPixel(40, 40), 0x102030u);   // outside the destination: as before
    // Not inside a scene.
    GpuDeviceBeginScene(device_);
    // Presenting while a scene is open is refused; EndScene then closes the scene again.
    EXPECT_EQ(GpuDevicePresent(device_, nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    GpuDeviceEndScene(device_);
    GpuRelease(back);
}

TEST_F(PresentTest, SixteenBitBackBufferIsWidenedWhenShown) {
    MakeDevice(64, 48, D3DFMT_R5G6B5, D3DPRESENT_INTERVAL_IMMEDIATE);
    // 0xFFFF00FF fills the red and blue fields of R5G6B5 and leaves green at zero; the check needs
    // a full 5-bit field of 31 to come out as 255, not 31 << 3 = 248.
    GpuDeviceClear(device_, 0, nullptr, D3DCLEAR_TARGET, 0xFFFF00FF, 1.0f, 0);
    GpuSwapChain* chain = nullptr;
    ASSERT_EQ(GpuDeviceGetSwapChain(device_, 0, &chain), D3D_OK);
    ASSERT_EQ(GpuSwapChainPresent(chain, nullptr, nullptr, nullptr, nullptr, 0), D3D_OK);
    EXPECT_EQ(WindowPixel(10, 10), 0xFF00FFu);
    GpuRelease(chain);
}

TEST_F(PresentTest, IntervalOnePresentsOncePerBlank) {
    MakeDevice(64, 48, D3DFMT_X8R8G8B8, D3DPRESENT_INTERVAL_ONE);
    GpuVerticalBlankClock clock;
    GpuGetVerticalBlankClock(&clock);
    EXPECT_EQ(clock.periodNanoseconds, 1000000000 / 60);
    int64_t start = GpuMonotonicNanoseconds();
    // The blank period is 1000000000 / 60 = 16666666 whole nanoseconds. The first presentation may
    // meet a blank soon after start, so only the six periods between the first and seventh blanks
    // are certain: at least 99999996 nanoseconds.
    for (int i = 0; i < 7; ++i) ASSERT_EQ(GpuDevicePresent(device_, nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // Seven presentations on seven blanks: at least six periods apart.
    EXPECT_GE(GpuMonotonicNanoseconds() - start, 6 * clock.periodNanoseconds);
}

TEST_F(PresentTest, DirectDrawWaitsForTheBlank) {
    GpuDirectDraw* dd = nullptr;
    ASSERT_EQ(GpuCreateDirectDraw7(&dd), DD_OK);
    int inBlank = 0;
    // Asking for the blank status before Initialize is refused, and a second Initialize is refused
    // as well.
    EXPECT_EQ(GpuDirectDrawGetVerticalBlankStatus(dd, &inBlank), DDERR_NOTINITIALIZED);
    ASSERT_EQ(GpuDirectDrawInitialize(dd, nullptr), DD_OK);
    EXPECT_EQ(GpuDirectDrawInitialize(dd, nullptr), DDERR_ALREADYINITIALIZED);
    ASSERT_EQ(GpuDirectDrawSetCooperativeLevel(dd, window_, DDSCL_NORMAL), DD_OK);
    GpuVerticalBlankClock clock;
    GpuGetVerticalBlankClock(&clock);
    for (int i = 0; i < 3; ++i) {
        // The wait ends no earlier than the start of the next blank.
        int64_t before = (GpuMonotonicNanoseconds() - clock.startNanoseconds) / clock.periodNanoseconds;
        ASSERT_EQ(GpuDirectDrawWaitForVerticalBlank(dd, DDWAITVB_BLOCKBEGIN, nullptr), DD_OK);
        int64_t after = (GpuMonotonicNanoseconds() - clock.startNanoseconds) / clock.periodNanoseconds;
        EXPECT_GT(after, before);
        // Only the return value of the status query is checked, not the flag it writes.
        ASSERT_EQ(GpuDirectDrawGetVerticalBlankStatus(dd, &inBlank), DD_OK);
    }
    // A flag value that the wait does not accept is refused with DDERR_INVALIDPARAMS.
    EXPECT_EQ(GpuDirectDrawWaitForVerticalBlank(dd, 0x8, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(GpuRelease(dd), 0u);
}

TEST_F(PresentTest, DibCopiesTopDownAndBottomUpImages) {
    OsDeviceContext* dc = GpuGetDC(window_);
    ASSERT_NE(dc, nullptr);
    // 4 x 2: the top row red, the bottom row blue, in memory order.
    uint32_t topDown[8] = {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF};
    GpuBitmapInfo info = {};
    // The header fields in order are size 40, width 4, height -2 (negative for top-down), one
    // plane, 32 bits and BI_BITFIELDS; the red, green and blue masks follow in bmiColors.
    info.bmiHeader = {40, 4, -2, 1, 32, BI_BITFIELDS, 0, 0, 0, 0, 0};
    info.bmiColors[0] = 0xFF0000;
    info.bmiColors[1] = 0xFF00;
    info.bmiColors[2] = 0xFF;
    EXPECT_EQ(GpuSetDIBitsToDevice(dc, 0, 0, 4, 2, 0, 0, 0, 2, topDown, &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(WindowPixel(0, 0), 0xFF0000u);
    EXPECT_EQ(WindowPixel(3, 1), 0x0000FFu);
    // The same bytes bottom-up: the first row in memory is the bottom one.
    info.bmiHeader.biHeight = 2;
    EXPECT_EQ(GpuSetDIBitsToDevice(dc, 10, 0, 4, 2, 0, 0, 0, 2, topDown, &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(WindowPixel(10, 0), 0x0000FFu);
    EXPECT_EQ(WindowPixel(10, 1), 0xFF0000u);
    // Stretching the upper row (source y counts from the bottom) to 8 x 4.
    info.bmiHeader.biHeight = -2;
    // Source x 0, y 1, size 4 x 1: in a 2-row image with y counted from the bottom, y 1 is the
    // upper, red row. It is stretched to 8 x 4 at x 20, so it fills through (27, 3).
    EXPECT_EQ(GpuStretchDIBits(dc, 20, 0, 8, 4, 0, 1, 4, 1, topDown, &info, DIB_RGB_COLORS, SRCCOPY), 1);
    EXPECT_EQ(WindowPixel(20, 0), 0xFF0000u);
    EXPECT_EQ(WindowPixel(27, 3), 0xFF0000u);
    // 16-bit R5G6B5 and refusals of layouts the copy does not know.
    uint16_t green[4] = {0x07E0, 0x07E0, 0x07E0, 0x07E0};
    GpuBitmapInfo info16 = {};
    info16.bmiHeader = {40, 2, -2, 1, 16, BI_BITFIELDS, 0, 0, 0, 0, 0};
    info16.bmiColors[0] = 0xF800;
    info16.bmiColors[1] = 0x07E0;
    info16.bmiColors[2] = 0x001F;
    // 0x07E0 sets all six green bits and no red or blue, so pixel (31, 1) of this 2 x 2 copy at x
    // 30 must read 0x00FF00.
    EXPECT_EQ(GpuSetDIBitsToDevice(dc, 30, 0, 2, 2, 0, 0, 0, 2, green, &info16, DIB_RGB_COLORS), 2);
    EXPECT_EQ(WindowPixel(31, 1), 0x00FF00u);
    // Twenty-four bits with bit-field masks is refused, and no lines are copied.
    info16.bmiHeader.biBitCount = 24;
    EXPECT_EQ(GpuSetDIBitsToDevice(dc, 30, 0, 2, 2, 0, 0, 0, 2, green, &info16, DIB_RGB_COLORS), 0);
    // A raster operation other than SRCCOPY is refused with 0.
    EXPECT_EQ(GpuStretchDIBits(dc, 0, 0, 4, 4, 0, 0, 4, 2, topDown, &info, DIB_RGB_COLORS, 0x00EE0086), 0);
    EXPECT_EQ(GpuSetDIBitsToDevice(dc, 0, 0, 4, 2, 0, 0, 1, 1, topDown, &info, DIB_RGB_COLORS), 0);
    EXPECT_EQ(GpuReleaseDC(window_, dc), 1);
}

TEST_F(PresentTest, FullScreenDeviceTakesADisplayModeAndGivesItBack) {
    GpuDisplayMode desktop;
    ASSERT_EQ(GpuDirect3DGetAdapterDisplayMode(d3d_, 0, &desktop), D3D_OK);
    GpuPresentParameters p = {};
    p.BackBufferFormat = D3DFMT_R5G6B5;
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    p.hDeviceWindow = window_;
    p.Windowed = 0;
    // A size the display does not list is refused.
    p.BackBufferWidth = 123;
    p.BackBufferHeight = 45;
    EXPECT_EQ(GpuDirect3DCreateDevice(d3d_, 0, D3DDEVTYPE_HAL, window_, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                                      &device_),
              D3DERR_NOTAVAILABLE);
    // A refused creation leaves device_ null, so TearDown has nothing to release.
    EXPECT_EQ(device_, nullptr);
    p.BackBufferWidth = desktop.Width;
    p.BackBufferHeight = desktop.Height;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    ASSERT_EQ(GpuDirect3DCreateDevice(d3d_, 0, D3DDEVTYPE_HAL, window_, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                                      &device_),
              D3D_OK);
    GpuDisplayMode mode;
    // While the device lives, the adapter mode keeps the desktop width that the back buffer was
    // given.
    GpuDirect3DGetAdapterDisplayMode(d3d_, 0, &mode);
    EXPECT_EQ(mode.Width, desktop.Width);
    GpuDeviceClear(device_, 0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
    // Full screen shows the whole back buffer; rectangles do not apply.
    OsRect source = {0, 0, 1, 1};
    // The 1 x 1 source rectangle is ignored: pixel (20, 20) lies outside it and still shows the
    // white back buffer.
    EXPECT_EQ(GpuDevicePresent(device_, &source, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(WindowPixel(20, 20), 0xFFFFFFu);
    // Release returns 0 for the last reference; device_ is cleared so that TearDown does not
    // release it again.
    EXPECT_EQ(GpuRelease(device_), 0u);
    device_ = nullptr;
    // Once the device is gone, the adapter reports the desktop's own width and height again.
    GpuDirect3DGetAdapterDisplayMode(d3d_, 0, &mode);
    EXPECT_EQ(mode.Width, desktop.Width);
    EXPECT_EQ(mode.Height, desktop.Height);
}
