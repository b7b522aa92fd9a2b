#include "framework/graphics/screen_mode.h"

#include "framework/core/system_state.h"
#include "framework/diag/fatal_exit.h"
#include "framework/diag/log.h"
#include "framework/graphics/device_state.h"
#include "framework/graphics/graphic_handles.h"
#include "framework/graphics/graphics_state.h"
#include "framework/graphics/screen_control.h"
#include "framework/graphics/software_screen.h"
#include "framework/window/message_pump.h"
#include "framework/window/window_mode.h"

int IsDirect3D9InUse(void) { return g_Screen.direct3DInUse; }

int QueryVirtualScreenState(int* width, int* height, int* colorBits) {
    if (IsHalfSizeScreenActive()) {
        if (width) *width = 320;
        if (height) *height = 240;
    } else {
        QueryScreenSize(width, height);
    }
    if (colorBits) *colorBits = QueryColorBitDepth();
    return 0;
}

struct ScreenModeValues {
    int width, height, colorBits, refreshRate;
};

static void StoreScreenMode(const ScreenModeValues* values) {
    g_Screen.width = values->width;
    g_Screen.height = values->height;
    g_Screen.colorBits = values->colorBits;
    g_Screen.refreshRate = values->refreshRate;
    TellImageScreenFormat();
}

// The values a change asks for, with -1 keeping the current one.
static ScreenModeValues RequestedValues(int width, int height, int colorBits, int forceFlag, int refreshRate) {
    ScreenSettings* s = &g_Screen;
    ScreenModeValues values = {width == -1 ? s->width : width, height == -1 ? s->height : height,
                               colorBits == -1 ? s->colorBits : colorBits,
                               refreshRate == -1 ? s->refreshRate : refreshRate};
    if (!g_System.settings.windowed) {
        s->halfSizeRequested = values.width == 320 && values.height == 240 ? 1 : 0;
        if (s->halfSizeRequested) values.width = 640, values.height = 480;
    } else {
        // A half-size full screen becomes a real 320 x 240 window.
        if (forceFlag == 1 && s->halfSizeRequested && s->width == 640 && s->height == 480) {
            values.width = 320, values.height = 240;
        }
        s->halfSizeRequested = 0;
    }
    return values;
}

// Starts graphics with the values, falling back step by step; a screen that
// cannot be brought up even at 640 x 480 x 16 ends the process.
static void StartWithFallbacks(const ScreenModeValues* wanted, const ScreenModeValues* previous) {
    StoreScreenMode(wanted);
    if (InitGraphics() == 0) return;
    if (wanted->width == 320 && wanted->height == 240) {
        ScreenModeValues enlarged = {640, 480, wanted->colorBits, wanted->refreshRate};
        g_Screen.halfSizeFallback = 1;
        StoreScreenMode(&enlarged);
        if (InitGraphics() == 0) return;
    }
    StoreScreenMode(previous);
    if (InitGraphics() == 0) return;
    const ScreenModeValues safe = {640, 480, 16, 0};
    StoreScreenMode(&safe);
    if (InitGraphics() == 0) return;
    // A display without a mode of this size cannot show the full screen;
    // the program goes on in its window rather than ending.
    if (!g_System.settings.windowed) {
        WriteLog("フルスクリーンモードにできないためウインドウモードで続行します\n");
        SetWindowModeFlag(1);
        StoreScreenMode(previous);
        if (InitGraphics() == 0) return;
    }
    FatalExit("予期せぬ画面モード変更不能現象が起きました2\n");
}

int ChangeScreenMode(int width, int height, int colorBits, int forceFlag, int refreshRate) {
    ScreenSettings* s = &g_Screen;
    // -1 keeps a value; nothing else below 0 is a screen.
    if (width < -1 || height < -1 || colorBits < -1 || refreshRate < -1) {
        return WriteLogFormat("画面モードの値が不正です（%d x %d  %d bit  %d Hz）", width, height, colorBits, refreshRate);
    }
    ScreenModeValues values = RequestedValues(width, height, colorBits, forceFlag, refreshRate);
    if (values.width == s->width && values.height == s->height && values.colorBits == s->colorBits &&
        values.refreshRate == s->refreshRate && forceFlag == 0) {
        return 0;
    }
    WriteLog("画面モード変更処理を開始します\n");
    LogIndent();
    ScreenModeValues previous = {s->width, s->height, s->colorBits, s->refreshRate};
    if (!g_System.starting && !g_System.started) {
        // Before start-up the values only wait for InitGraphics.
        StoreScreenMode(&values);
        LogOutdent();
        return 0;
    }
    int target = g_ScreenControl.drawTarget;
    // The default font's face, size and thickness outlive the restart.
    char face[256] = "";
    int fontSize = -1, fontThickness = -1;
    const GraphicsDeviceListeners* above = GetGraphicsDeviceListeners();
    if (above->getDefaultFont) above->getDefaultFont(face, &fontSize, &fontThickness);
    EndGraphics();
    StartWithFallbacks(&values, &previous);
    if (above->setDefaultFont) above->setDefaultFont(face, fontSize, fontThickness);
    if (g_System.settings.windowed) ApplyWindowModeStyle();
    LogOutdent();
    WriteLog("画面モード変更処理は正常に終了しました\n");
    PumpMessagesBody();
    g_ScreenControl.drawTarget = target;
    SelectDrawTargetAgain();
    return 0;
}

// What the device knew, kept across the rebuild: the new device gets it all
// again, apart from objects of the old one.
static void RestoreDeviceCache(const DeviceStateCache* saved, const ScreenControl* savedScreen) {
    g_DeviceCache = *saved;
    g_DeviceCache.texture[0] = g_DeviceCache.texture[1] = g_DeviceCache.wantedTexture = nullptr;
    g_DeviceCache.wantedSourceTexture = nullptr;
    g_DeviceCache.sceneOpen = 0;
    g_ScreenControl.viewport = savedScreen->viewport;
    g_ScreenControl.viewportKnown = savedScreen->viewportKnown;
    g_ScreenControl.scissor = savedScreen->scissor;
    g_ScreenControl.scissorKnown = savedScreen->scissorKnown;
    g_ScreenControl.renderTarget = nullptr;
}

int RestoreGraphicsDevice(void) {
    // Nothing to rebuild when graphics never started or have ended.
    if (!g_Screen.started) return 0;
    int wasDirect3D = g_Screen.direct3DInUse;
    static DeviceStateCache saved;
    ScreenControl savedScreen = g_ScreenControl;
    saved = g_DeviceCache;
    if (wasDirect3D) ReleaseAllGraphicTextures();
    // Released on both paths, so the new objects never sit beside old ones.
    ReleaseGraphicsDevices();
    const GraphicsDeviceListeners* above = GetGraphicsDeviceListeners();
    if (above->endInput) above->endInput();
    if (CreateGraphicsDevices() != 0) return 0;
    if (g_Screen.direct3DInUse) {
        RecreateAllGraphicTextures();
        if (wasDirect3D) {
            RestoreDeviceCache(&saved, &savedScreen);
        } else {
            // A device met for the first time starts from its own values,
            // but the program's drawing settings stay as it set them.
            const DrawSettings settings = g_DrawSettings;
            InitDeviceState();
            g_DrawSettings = settings;
        }
        SelectDrawTargetAgain();
        ReapplyDeviceState();
        for (int i = 0; i < 2; ++i) {
            ClearDrawTarget();
            ShowScreenNow();
        }
    } else if (!IsPrimarySoftImageValid()) {
        CreatePrimarySoftImage();
    }
    if (above->recreateFonts) above->recreateFonts();
    RunGraphicsRestoreCallback();
    ReapplyDeviceState();
    return 0;
}
