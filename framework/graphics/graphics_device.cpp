/*
 * Starts and ends the graphics device and keeps the screen settings. InitGraphics fills in default
 * screen values, then CreateGraphicsDevices loads d3d9.dll and a DirectDraw object and tries the
 * Direct3D object, device and depth buffer. If Direct3D was switched off or any of those steps
 * fails, it falls back to the software path, which changes the display mode unless the program
 * runs windowed. EndGraphics ends the fonts first, then deletes all graphics and releases the
 * devices, the primary software image and the front screen timer. The display mode list is built
 * on first query and freed with the devices.
 */
#include "framework/graphics/graphics_device.h"

#include <cstring>

#include "framework/core/system_state.h"
#include "framework/diag/log.h"
#include "framework/diag/tracked_memory.h"
#include "framework/graphics/device_state.h"
#include "framework/graphics/direct3d_device.h"
#include "framework/graphics/graphic_handles.h"
#include "framework/graphics/graphics_state.h"
#include "framework/graphics/screen_control.h"
#include "framework/graphics/software_screen.h"
#include "framework/image/color_format.h"
#include "framework/window/window_mode.h"
#include "platform/window/display_modes.h"
#include "platform/window/window_timer.h"

// Zero at start, so each listener is null and skipped until SetGraphicsDeviceListeners runs;
// passing null there clears all of them again.
static GraphicsDeviceListeners g_listeners;

void SetGraphicsDeviceListeners(const GraphicsDeviceListeners* listeners) {
    g_listeners = listeners != nullptr ? *listeners : GraphicsDeviceListeners{};
}

const GraphicsDeviceListeners* GetGraphicsDeviceListeners(void) { return &g_listeners; }

ScreenSettings g_Screen;
GraphicsDevices g_Devices;

// ---- Software path: the display mode a full screen runs in ----

static OsDisplayMode RequestedDisplayMode(void) {
    return {g_Screen.width, g_Screen.height, g_Screen.colorBits, g_Screen.refreshRate};
}

// The display refusing the mode with a frequency is asked again without
// one, and a refused 320 x 240 becomes 640 x 480 shown half-size.
static int ChangeToFullScreenMode(void) {
    WriteLogFormat("画面モードの変更処理を開始します %u x %u  %u bit ", (unsigned)g_Screen.width,
                   (unsigned)g_Screen.height, (unsigned)g_Screen.colorBits);
    LogIndent();
    // Depths other than 16 and 32 bits are refused before any display change is tried.
    if (g_Screen.colorBits != 16 && g_Screen.colorBits != 32) return -1;
    WriteLog("画面解像度を変更します... ");
    OsDisplayMode mode = RequestedDisplayMode();
    int result = OsChangeDisplaySettings(&mode, CDS_FULLSCREEN);
    if (result != DISP_CHANGE_SUCCESSFUL) {
        // The cleared rate stays in g_Screen, so later mode requests also go without a frequency.
        g_Screen.refreshRate = 0;
        mode.refreshRate = 0;
        result = OsChangeDisplaySettings(&mode, 0);
        if (result != DISP_CHANGE_SUCCESSFUL && g_Screen.width == 320 && g_Screen.height == 240) {
            // g_Screen changes too, so QueryScreenSize reports 640 x 480 after this fallback.
            g_Screen.width = mode.width = 640;
            g_Screen.height = mode.height = 480;
            g_Screen.halfSizeFallback = 1;
            result = OsChangeDisplaySettings(&mode, 0);
            if (result == DISP_CHANGE_SUCCESSFUL) ApplyWindowModeStyle();
        }
    }
    if (result != DISP_CHANGE_SUCCESSFUL) {
        WriteLog("画面モードの変更に失敗しました\n");
        LogOutdent();
        return -1;
    }
    WriteLog("成功しました\n");
    LogOutdent();
    return 0;
}

int CreateGraphicsDevices(void) {
    GraphicsDevices* d = &g_Devices;
    d->module = GpuLoadLibrary("d3d9.dll");
    if (d->module == nullptr) return WriteLog("d3d9.dll の読み込みに失敗しました\n");
    if (CreateDirectDrawObject() != 0) {
        GpuFreeLibrary(d->module);
        d->module = nullptr;
        return -1;
    }
    // Cleared before trying, so a failure at any Direct3D step leaves the software path chosen,
    // and TellImageScreenFormat reports whichever path ended in force.
    g_Screen.direct3DInUse = 0;
    if (!g_Screen.direct3DDisabled && CreateDirect3DObject() == 0 && CreateDirect3DDevice() == 0 &&
        CreateDepthBuffer() == 0) {
        g_Screen.direct3DInUse = 1;
        TellImageScreenFormat();
        SetupProgrammableShaders();
        return 0;
    }
    // Releases whatever Direct3D objects a failed step left half made before the software path
    // goes on.
    ReleaseDirect3DObjects();
    TellImageScreenFormat();
    // A windowed software path keeps the desktop display mode; only full screen switches it.
    if (g_System.settings.windowed) return 0;
    return ChangeToFullScreenMode();
}

int ReleaseGraphicsDevices(void) {
    GraphicsDevices* d = &g_Devices;
    // Only the software path changes the display mode, so only then is it undone; a null module
    // means device creation never got as far as a mode change.
    if (!g_Screen.direct3DInUse && d->module != nullptr) OsChangeDisplaySettings(nullptr, 0);
    ReleaseDirect3DObjects();
    if (d->directDraw != nullptr) GpuRelease(d->directDraw);
    d->directDraw = nullptr;
    if (d->module != nullptr) GpuFreeLibrary(d->module);
    d->module = nullptr;
    TrackedFree(d->displayModes);
    d->displayModes = nullptr;
    d->displayModeCount = 0;
    return 0;
}

int InitGraphics(void) {
    ScreenSettings* s = &g_Screen;
    if (s->started) return 0;
    if (s->width == 0) s->width = 640;
    if (s->height == 0) s->height = 480;
    if (s->colorBits == 0) s->colorBits = 16;
    // A full-screen 320 x 240 runs as 640 x 480 with halfSizeRequested set, while a windowed 320 x
    // 240 keeps its size.
    if (s->width == 320 && s->height == 240 && !g_System.settings.windowed) {
        s->halfSizeRequested = 1;
        s->width = 640;
        s->height = 480;
    }
    // EndGraphics sees started still 0 here, so it only releases the device objects left behind.
    if (CreateGraphicsDevices() == -1) {
        EndGraphics();
        return -1;
    }
    s->started = 1;
    // The Direct3D path sets up its device state cache; the software path instead needs a primary
    // software image to draw into.
    if (s->direct3DInUse) {
        InitDeviceState();
    } else {
        CreatePrimarySoftImage();
    }
    ResetDrawSettings();
    // Fonts start last, once the device and the draw settings exist.
    if (g_listeners.startFonts) g_listeners.startFonts();
    return 0;
}

int EndGraphics(void) {
    // The fonts end first in every case, also when graphics never started.
    if (g_listeners.endFonts) g_listeners.endFonts();
    if (!g_Screen.started) {
        // A failed start leaves device objects behind.
        ReleaseGraphicsDevices();
        return 0;
    }
    DeleteAllGraphics();
    ReleaseGraphicsDevices();
    ReleasePrimarySoftImage();
    // The front screen's timer has nothing to show any more.
    if (g_System.window.mainWindow != nullptr) OsKillTimer(g_System.window.mainWindow, FRONT_SCREEN_TIMER_ID);
    g_Screen.started = 0;
    return 0;
}

int AllowDirect3D9(int allow) {
    // Refused once the system has started, because the path is chosen only while the devices are
    // created.
    if (g_System.started) return -1;
    g_Screen.direct3DDisabled = allow ? 0 : 1;
    return 0;
}

int IsDirect3D9Allowed(void) { return g_Screen.direct3DDisabled ? 0 : 1; }

int QueryScreenSize(int* width, int* height) {
    if (width) *width = g_Screen.width != 0 ? g_Screen.width : 640;
    if (height) *height = g_Screen.height != 0 ? g_Screen.height : 480;
    return 0;
}

int QueryColorBitDepth(void) { return g_Screen.colorBits != 0 ? g_Screen.colorBits : 16; }

void TellImageScreenFormat(void) { SetImageScreenFormat(QueryColorBitDepth(), g_Screen.direct3DInUse); }

int SetPresentWait(int flag) {
    // Stored inverted, so the zeroed settings at start mean waiting for the vertical blank.
    g_Screen.noVerticalBlankWait = flag ? 0 : 1;
    return 0;
}

int GetPresentWait(void) { return g_Screen.noVerticalBlankWait ? 0 : 1; }

void* GetDirectDrawObject(void) { return g_Devices.directDraw; }

// ---- The display mode list ----

static void BuildDisplayModeList(void) {
    GraphicsDevices* d = &g_Devices;
    OsDisplayMode mode;
    int count = 0;
    // A first pass counts the modes above 15 bits to size the allocation; the second pass stops at
    // that count even if enumeration yields more.
    for (uint32_t i = 0; OsEnumDisplaySettings(i, &mode); ++i) {
        if (mode.bitsPerPixel > 15) ++count;
    }
    d->displayModeCount = 0;
    // With no modes, or a failed allocation, displayModes stays null and the count 0, so each
    // CountDisplayModes call builds the list again.
    if (count == 0) return;
    d->displayModes = (DisplayModeRecord*)TrackedAlloc((int)sizeof(DisplayModeRecord) * count, "", 0);
    if (d->displayModes == nullptr) return;
    int n = 0;
    for (uint32_t i = 0; n < count && OsEnumDisplaySettings(i, &mode); ++i) {
        if (mode.bitsPerPixel > 15) d->displayModes[n++] = {mode.width, mode.height, mode.bitsPerPixel, mode.refreshRate};
    }
    d->displayModeCount = n;
}

int CountDisplayModes(void) {
    if (g_Devices.displayModes == nullptr) BuildDisplayModeList();
    return g_Devices.displayModeCount;
}

DisplayModeRecord* GetDisplayModeEntry(DisplayModeRecord* out, int index) {
    // Any index is out of range when the list is empty, and then every field becomes -1.
    if (index < 0 || index >= CountDisplayModes()) {
        out->width = out->height = out->colorBits = out->refreshRate = -1;
    } else {
        *out = g_Devices.displayModes[index];
    }
    return out;
}
