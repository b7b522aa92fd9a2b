/*
 * Starts and ends the framework. InitLibrary and EndLibrary check the started flag once before
 * taking the framework lock and again inside it, so a repeated call returns 0. Start-up wires the
 * layers, then makes the window, input, sound and graphics in that order. A failed window, input
 * or graphics step runs RunShutdownSequence, the same teardown EndLibrary uses. The started,
 * starting and ending flags in g_System are read by the rest of the framework.
 */
#include "framework/lifecycle/lifecycle.h"

#include "framework/core/framework_lock.h"
#include "framework/core/system_state.h"
#include "framework/diag/log.h"
#include "framework/diag/system_report.h"
#include "framework/diag/tracked_memory.h"
#include "framework/file/file_access.h"
#include "framework/graphics/graphic_handles.h"
#include "framework/graphics/graphics_device.h"
#include "framework/image/ycbcr_tables.h"
#include "framework/input/input_devices.h"
#include "framework/lifecycle/layer_wiring.h"
#include "framework/lifecycle/main_window_proc.h"
#include "framework/lifecycle/screen_log_console.h"
#include "framework/sound/sound_device.h"
#include "framework/window/main_window.h"
#include "framework/window/message_pump.h"
#include "platform/os/clock.h"
#include "zavik/zavik.h"

int InitCom(void) {
    // A second start returns -1 and leaves the flag and the log as they are.
    if (g_System.comStarted == 1) return -1;
    // COM has no counterpart on this platform: its initialization always
    // succeeds, and the log reads as it does where COM exists.
    WriteLog("ＣＯＭの初期化... ");
    WriteLog("成功しました\n");
    g_System.comStarted = 1;
    return 0;
}

int EndCom(void) {
    // Ending a COM that was never started returns -1 without logging.
    if (g_System.comStarted == 0) return -1;
    WriteLog("ＣＯＭを終了... 完了\n");
    g_System.comStarted = 0;
    return 0;
}

// A full-screen request for a size no display mode offers starts windowed.
// 320 x 240 is kept while Direct3D 9 may be used: that screen is shown
// half-size on a larger mode.
static void FallBackToWindowIfNoMode(void) {
    if (g_System.settings.windowed != 0) return;
    // Only width and height are compared, so any mode of the requested size keeps full screen.
    int width = 0, height = 0;
    QueryScreenSize(&width, &height);
    int count = CountDisplayModes();
    for (int i = 0; i < count; ++i) {
        DisplayModeRecord mode;
        GetDisplayModeEntry(&mode, i);
        if (mode.width == width && mode.height == height) return;
    }
    // For example, a 320 x 240 full-screen request with no 320 x 240 mode stays full screen only
    // when IsDirect3D9Allowed holds.
    if (width == 320 && height == 240 && IsDirect3D9Allowed()) return;
    ChangeWindowMode(1);
}

static int IsTwentyFourBitRequested(void) {
    if (g_System.settings.noWindow) return 0;
    int depth = 0;
    GetDesktopSize(nullptr, nullptr, &depth);
    // True when a windowed program would inherit a 24-bit desktop, or when the requested colour
    // depth is 24 in either mode.
    return (depth == 24 && g_System.settings.windowed == 1) || QueryColorBitDepth() == 24;
}

// Takes down whatever started, clears the starting flag and returns -1.
static int FailStartup(void) {
    RunShutdownSequence();
    g_System.starting = 0;
    return -1;
}

static int InitLibraryBody(void) {
    if (g_System.started == 1) return 0;
    // Runs first, so every lower layer called from here on already has its upward calls.
    ConnectLayers();
    g_System.starting = 1;

    // Runs before the 24-bit check and the window creation, so both read the final windowed flag.
    FallBackToWindowIfNoMode();
    BuildYCbCrTables();

    CloseUnusedArchives();
    static_assert(sizeof g_System.log.startDirectory >= DIRECTORY_PATH_SIZE, "start directory buffer");
    // Recorded so that shutdown can return to this directory.
    FileGetCurrentDir(g_System.log.startDirectory);

    OpenLog();

    if (IsTwentyFourBitRequested()) {
        WriteLog("Ｚａｖｉｋライブラリは２４ビットカラーモードに対応していません\n");
        g_System.starting = 0;
        // Nothing has been created yet, so this failure skips the shutdown sequence.
        return -1;
    }

    g_System.performanceFrequency = OsPerformanceFrequency();
    // A zero frequency marks the performance counter as unavailable.
    g_System.performanceCounterAvailable = g_System.performanceFrequency != 0 ? 1 : 0;

    WriteSystemReport();
    SetGraphicsRestoreCallback(nullptr);
    InitCom();

    if (CreateMainWindow(MainWindowProc) == -1) return FailStartup();
    if (InitInput() == -1) return FailStartup();
    // Without sound the program still runs, silently.
    StartSoundDevice();
    if (InitGraphics() < 0) return FailStartup();

    // Set before the remaining steps, so they run as a started library.
    g_System.started = 1;

    if (g_System.settings.windowed == 0) ForceForegroundWindow(g_System.window.mainWindow, 1);
    if (GetDirectDrawObject() != nullptr) CreateScreenLogConsoleFont();

    // The front screen is the draw target left set.
    SetDrawTarget(ZV_SCREEN_BACK);
    SetDrawTarget(ZV_SCREEN_FRONT);

    g_System.starting = 0;
    return 0;
}

int InitLibrary(void) {
    if (g_System.started == 1) return 0;
    // Reached only when the unlocked check saw no start; InitLibraryBody repeats the check under
    // the lock.
    AcquireFrameworkLock();
    int result = InitLibraryBody();
    ReleaseFrameworkLock();
    return result;
}

void RunShutdownSequence(void) {
    // Set first, so the steps below can tell that shutdown is under way.
    g_System.ending = 1;
    DeleteScreenLogConsoleFont();
    // The music stream ends before graphics and input, as the order has it.
    StopMusic();
    EndGraphics();
    EndInput();
    EndSoundDevice();
    DestroyMainWindow();
    EndCom();
    g_System.started = 0;

    // Let the window's last messages through until it is gone.
    if (!g_System.settings.noWindow) {
        // Stops when the pump returns nonzero or when WM_DESTROY in MainWindowProc has set quit
        // and windowDestroyed.
        while (PumpMessagesBody() == 0 && !g_System.window.quit && !g_System.window.windowDestroyed) {
        }
    }

    // An empty directory means start-up never recorded one.
    if (g_System.log.startDirectory[0] != '\0') FileSetCurrentDir(g_System.log.startDirectory);
    CloseUnusedArchives();
    // Runs last, after every other release step.
    DumpTrackedMemory();
}

static int EndLibraryBody(void) {
    if (g_System.started == 0) return 0;
    RunShutdownSequence();
    return 0;
}

int EndLibrary(void) {
    if (g_System.started == 0) return 0;
    AcquireFrameworkLock();
    int result = EndLibraryBody();
    ReleaseFrameworkLock();
    // Destroyed after the lock is released, and only when it was created.
    if (g_System.lock.created) DestroyFrameworkLock();
    return result;
}
