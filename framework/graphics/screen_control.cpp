/*
 * Decides where drawing goes (the back screen -2, the front screen -4, or a drawable graphic),
 * keeps the clipped draw area, clears the target and shows the picture on either the Direct3D
 * device path or the software path. Every function shares g_ScreenControl: SetDrawTarget records
 * the target and its size and then calls SetDrawRegion, which clamps the area to that size.
 * PresentScreen paces the frame and calls ShowScreenNow, which works out the presented rectangles
 * and hands them to the path in use. While the front screen is the target, a window timer calls
 * PresentFrontScreen every 32 ms.
 */
#include "framework/graphics/screen_control.h"

#include <utility>

#include "framework/core/system_state.h"
#include "framework/diag/log.h"
#include "framework/graphics/device_state.h"
#include "framework/graphics/frame_rate.h"
#include "framework/graphics/graphic_handles.h"
#include "framework/graphics/graphics_state.h"
#include "framework/graphics/software_screen.h"
#include "framework/graphics/vertex_batch.h"
#include "framework/graphics/window_redraw.h"
#include "framework/window/window_mode.h"
#include "platform/window/window_geometry.h"
#include "platform/window/window_timer.h"
#include "zavik/zavik.h"

// The single screen state for the whole program: requested* holds what the program asked for,
// area* holds the clamped result, and drawTarget with its size holds the current target.
ScreenControl g_ScreenControl;

int IsHalfSizeScreenActive(void) {
    // A flag alone is not enough; the stored screen must also be exactly 640 x 480, which
    // RequestedValues or the fallback sets when it enlarges a 320 x 240 request.
    return (g_Screen.halfSizeRequested || g_Screen.halfSizeFallback) && g_Screen.width == 640 && g_Screen.height == 480;
}

// The surface drawing to the current target lands on.
static GpuSurface* TargetSurface(const GraphicRecord* graphic) {
    // A drawable graphic draws into its first tile's surface. The screen targets have no record,
    // so they use the sub back buffer once SwitchToSubBackBuffer has made it, and the back buffer
    // otherwise.
    if (graphic != nullptr && graphic->image->format.drawable) return graphic->image->tiles[0].surface;
    return g_Devices.subBackBuffer != nullptr ? g_Devices.subBackBuffer : g_Devices.backBuffer;
}

// Normalises the edges, then clamps each one to 0..size of the current target. Example on 640 x
// 480: (-10, 50, 700, 30) swaps top and bottom, which gives left 0, top 30, right 640, bottom 50.
int SetDrawRegion(int left, int top, int right, int bottom) {
    ScreenControl* s = &g_ScreenControl;
    // Stored before any check, so ReapplyDrawRegion repeats the program's own request rather than
    // a result clamped to an earlier target.
    s->requestedLeft = left, s->requestedTop = top, s->requestedRight = right, s->requestedBottom = bottom;
    int width, height;
    if (GetGraphicSize(s->drawTarget, &width, &height) != 0) return -1;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    auto clamp = [](int value, int limit) { return value < 0 ? 0 : value > limit ? limit : value; };
    s->areaLeft = clamp(left, width), s->areaRight = clamp(right, width);
    s->areaTop = clamp(top, height), s->areaBottom = clamp(bottom, height);
    s->areaLeftF = (float)s->areaLeft, s->areaRightF = (float)s->areaRight;
    s->areaTopF = (float)s->areaTop, s->areaBottomF = (float)s->areaBottom;
    // A zero-width or zero-height area (say, both left and right clamped to 640) only sets
    // drawAreaEmpty; the device viewport and scissor keep their previous values.
    if (s->areaLeft == s->areaRight || s->areaTop == s->areaBottom) {
        s->drawAreaEmpty = 1;
        return 0;
    }
    s->drawAreaEmpty = 0;
    // The software path needs only the area fields; the device path also clips through the
    // viewport and the scissor rectangle.
    if (!g_Screen.direct3DInUse) return 0;
    if (g_Devices.device == nullptr) return -1;
    SetViewportCached(s->areaLeft, s->areaTop, s->areaRight - s->areaLeft, s->areaBottom - s->areaTop, 0.0f, 1.0f);
    OsRect scissor = {s->areaLeft, s->areaTop, s->areaRight, s->areaBottom};
    SetScissorCached(&scissor);
    return 0;
}

// A graphic is drawn into through its texture's surface on the device
// path and through its software image on the software path; a graphic made
// on the other path has no such thing.
static int CanBeDrawnInto(const GraphicRecord* graphic) {
    const GraphicImage* image = graphic->image;
    if (!image->format.drawable) return 0;
    if (!g_Screen.direct3DInUse) return image->format.softwareImage;
    // The surface checked here is the same tile-0 surface that TargetSurface later binds as the
    // render target.
    return image->format.useTexture && image->tileCount > 0 && image->tiles[0].surface != nullptr;
}

int SetDrawTarget(int target) {
    ScreenControl* s = &g_ScreenControl;
    if (!g_Screen.started) return -1;
    // Waits for the window to become active again before it touches the device.
    if (!g_System.window.active) WaitWhileInactive();
    GraphicRecord* graphic = LookupGraphic(target);
    if (graphic != nullptr && !CanBeDrawnInto(graphic)) return -1;
    // Without a graphic record, only the screen targets -2 through -5 are accepted.
    if (graphic == nullptr && (target > -2 || target < -5)) return -1;

    if (!g_Screen.direct3DInUse) SelectSoftwareDrawImage(graphic != nullptr ? &graphic->view : nullptr);
    if (g_Screen.direct3DInUse && g_Devices.device != nullptr) {
        // Queued vertices are flushed and the scene is ended before the render target changes, so
        // batched drawing lands on the old target. Both texture stages are cleared along with the
        // draw states.
        FlushVertexBatch();
        EndSceneIfBegun();
        MarkDrawStatesDirty();
        SetTextureCached(0, nullptr);
        SetTextureCached(1, nullptr);
        SetRenderTargetSurface(TargetSurface(graphic));
    }
    s->drawTarget = target;
    // Clearing the flag lets ClearDrawTarget work again after SelectDrawTargetAgain has refused
    // drawing.
    s->targetUnbound = 0;
    // Starting the front screen starts the timer whose tick runs PresentFrontScreen.
    if (target == -4 && g_System.window.mainWindow != nullptr) {
        OsSetTimer(g_System.window.mainWindow, FRONT_SCREEN_TIMER_ID, FRONT_SCREEN_PERIOD_MS);
    }
    // Both values start at the old size, so a failed GetGraphicSize counts as an unchanged size.
    int width = s->drawTargetWidth, height = s->drawTargetHeight;
    GetGraphicSize(target, &width, &height);
    // A new size resets the area to the whole target. With the same size the current clamped area
    // carries over; for example, a 100 x 100 area is kept when switching between two 640 x 480
    // targets.
    if (width != s->drawTargetWidth || height != s->drawTargetHeight) {
        s->drawTargetWidth = width;
        s->drawTargetHeight = height;
        SetDrawRegion(0, 0, width, height);
    } else {
        SetDrawRegion(s->areaLeft, s->areaTop, s->areaRight, s->areaBottom);
    }
    return 0;
}

void SelectDrawTargetAgain(void) {
    if (SetDrawTarget(g_ScreenControl.drawTarget) == 0) return;
    // While this flag is set, ClearDrawTarget returns -1. Only a successful SetDrawTarget clears
    // it.
    g_ScreenControl.targetUnbound = 1;
    WriteLog("描画先のグラフィックに描画できなくなりました。描画先を選び直すまで描画しません\n");
}

int ClearDrawTarget(void) {
    ScreenControl* s = &g_ScreenControl;
    if (!g_Screen.started) return 0;
    if (s->targetUnbound) return -1;
    if (!g_Screen.direct3DInUse) {
        ClearSoftwareDrawImage();
        return 0;
    }
    if (g_Devices.device == nullptr) return 0;
    // The flush is skipped once the window is quitting; ending the scene still happens.
    if (!g_System.window.quit) FlushVertexBatch();
    EndSceneIfBegun();
    // Packs the clear colour as 0x00RRGGBB; for example, red 255, green 128, blue 0 gives
    // 0x00FF8000. The fill covers the whole target surface, not just the draw area.
    uint32_t color = (uint32_t)s->clearRed << 16 | (uint32_t)s->clearGreen << 8 | (uint32_t)s->clearBlue;
    GpuDeviceColorFill(g_Devices.device, TargetSurface(LookupGraphic(s->drawTarget)), nullptr, color);
    // The depth buffer is cleared through a viewport covering the full target. The viewport is
    // then put back to the draw area, unless the area is empty.
    if (g_Devices.depthSurface != nullptr) {
        SetViewportCached(0, 0, s->drawTargetWidth, s->drawTargetHeight, 0.0f, 1.0f);
        GpuDeviceClear(g_Devices.device, 0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        if (!s->drawAreaEmpty) {
            SetViewportCached(s->areaLeft, s->areaTop, s->areaRight - s->areaLeft, s->areaBottom - s->areaTop, 0.0f,
                              1.0f);
        }
    }
    return 0;
}

// A full screen on the device path shows the whole back buffer on the whole
// client area; every other presentation takes the rectangles given.
static int PresentsWhole(void) { return !g_System.settings.windowed && !IsHalfSizeScreenActive(); }

// The device path's presentation: the sub back buffer first goes to the
// back buffer, then the swap chain shows it.
static int PresentDirect3D(const OsRect* source, const OsRect* destination) {
    GraphicsDevices* d = &g_Devices;
    if (d->device == nullptr) return -1;
    FlushVertexBatch();
    EndSceneIfBegun();
    // The sub back buffer is copied onto the back buffer before presenting. If that copy fails,
    // the call returns -1 and shows nothing.
    if (d->subBackBuffer != nullptr &&
        GpuDeviceStretchRect(d->device, d->subBackBuffer, nullptr, d->backBuffer, nullptr, D3DTEXF_NONE) != D3D_OK) {
        return -1;
    }
    int whole = PresentsWhole();
    // Null rectangles make the swap chain show the whole back buffer on the whole client area.
    GpuResult result = GpuSwapChainPresent(d->swapChain, whole ? nullptr : source, whole ? nullptr : destination,
                                           g_System.window.mainWindow, nullptr, 0);
    return result == D3D_OK ? 0 : -1;
}

static int PresentSoftware(const OsRect* source, const OsRect* destination) {
    // With no primary image there is nothing to show, and this is not an error.
    if (!IsPrimarySoftImageValid()) return 0;
    if (!g_Screen.noVerticalBlankWait) WaitVerticalBlankSoft();
    // Only right and bottom are passed because PresentedRects always starts both rectangles at (0,
    // 0).
    return PresentPrimarySoftImage(source->right, source->bottom, destination->right, destination->bottom,
                                   IsHalfSizeScreenActive());
}

// The part of the screen presentation shows and where in the client area:
// the window scale stretches it, a half-size screen shows its top-left
// quarter doubled.
static void PresentedRects(OsRect* source, OsRect* destination) {
    // Example: windowed at 640 x 480 with scale 1.5 gives source 640 x 480 and destination 960 x
    // 720. A half-size screen gives source 320 x 240 and destination 640 x 480. A plain full
    // screen keeps destination equal to source.
    int width, height;
    QueryScreenSize(&width, &height);
    int halfSize = IsHalfSizeScreenActive();
    *source = {0, 0, halfSize ? 320 : width, halfSize ? 240 : height};
    *destination = *source;
    if (g_System.settings.windowed) {
        double scaleX, scaleY;
        GetWindowScale(&scaleX, &scaleY);
        destination->right = halfSize ? width : (int)(width * scaleX);
        destination->bottom = halfSize ? height : (int)(height * scaleY);
    } else if (halfSize) {
        destination->right = 640;
        destination->bottom = 480;
    }
}

int ShowScreenNow(void) {
    if (!g_System.started || g_System.window.quit || !g_Screen.started) return -1;
    OsRect source, destination;
    PresentedRects(&source, &destination);
    return g_Screen.direct3DInUse ? PresentDirect3D(&source, &destination) : PresentSoftware(&source, &destination);
}

int PresentScreen(void) {
    if (!g_System.started || g_System.window.quit || !g_Screen.started) return -1;
    // The frame is marked as presented even when ShowScreenNow failed, so pacing counts every
    // call.
    WaitForFrameDue();
    int result = ShowScreenNow();
    MarkFramePresented();
    return result;
}

int GetPresentationRects(OsRect* source, OsRect* destination) {
    PresentedRects(source, destination);
    // On a full-screen device path the swap chain ignores the rectangles, so they are replaced
    // with the whole screen and the actual client rectangle.
    if (!g_Screen.direct3DInUse || !PresentsWhole()) return 0;
    int width, height;
    QueryScreenSize(&width, &height);
    *source = {0, 0, width, height};
    return OsGetClientRect(g_System.window.mainWindow, destination) ? 0 : -1;
}

// A full screen's front buffer is not kept between presentations, so the
// front screen draws into a render target of its own from the first tick.
static void SwitchToSubBackBuffer(void) {
    GraphicsDevices* d = &g_Devices;
    // Made at most once per device, and only when a device exists.
    if (d->subBackBuffer != nullptr || d->device == nullptr) return;
    FlushVertexBatch();
    EndSceneIfBegun();
    if (GpuDeviceCreateRenderTarget(d->device, (uint32_t)g_Screen.width, (uint32_t)g_Screen.height,
                                    g_TextureFormats.screen, D3DMULTISAMPLE_NONE, 0, 0,
                                    &d->subBackBuffer) != D3D_OK) {
        // The pointer is reset so that TargetSurface keeps using the back buffer and the next tick
        // tries again.
        d->subBackBuffer = nullptr;
        WriteLog("サブバックバッファの作成に失敗しました\n");
        return;
    }
    // The current picture is copied into the new target so the front screen does not lose what has
    // already been drawn.
    GpuDeviceStretchRect(d->device, d->backBuffer, nullptr, d->subBackBuffer, nullptr, D3DTEXF_NONE);
    g_DeviceCache.forcing = 1;
    SetRenderTargetSurface(d->subBackBuffer);
    g_DeviceCache.forcing = 0;
    // The viewport and scissor are applied again for the newly bound target.
    SetDrawRegion(g_ScreenControl.areaLeft, g_ScreenControl.areaTop, g_ScreenControl.areaRight,
                  g_ScreenControl.areaBottom);
}

int PresentFrontScreen(void) {
    OsWindow* window = g_System.window.mainWindow;
    // The timer is stopped while presenting and restarted afterwards. When the front screen is no
    // longer the target, it stays stopped.
    OsKillTimer(window, FRONT_SCREEN_TIMER_ID);
    if (g_ScreenControl.drawTarget != ZV_SCREEN_FRONT) return 0;
    if (!g_System.settings.windowed && g_Screen.direct3DInUse) SwitchToSubBackBuffer();
    int result = ShowScreenNow();
    OsSetTimer(window, FRONT_SCREEN_TIMER_ID, FRONT_SCREEN_PERIOD_MS);
    return result;
}

// ---- What the window procedure asks ----

int GetDrawTarget(void) { return g_ScreenControl.drawTarget; }

// The rectangle is ignored; the whole picture is shown.
void ShowBackScreenArea(int, int, int, int) {
    // The whole picture is shown again, without waiting for the blank: the
    // window system is waiting for the paint.
    int wait = g_Screen.noVerticalBlankWait;
    g_Screen.noVerticalBlankWait = 1;
    ShowScreenNow();
    g_Screen.noVerticalBlankWait = wait;
}

void ReapplyDrawRegion(void) {
    const ScreenControl* s = &g_ScreenControl;
    if (!g_Screen.started) return;
    // Uses the requested edges, so an area clamped on a smaller target regains its full extent on
    // a larger one.
    SetDrawRegion(s->requestedLeft, s->requestedTop, s->requestedRight, s->requestedBottom);
}
