#include "framework/window/main_window.h"

#include <cstdio>
#include <cstring>

#include "framework/core/system_state.h"
#include "framework/core/timing.h"
#include "framework/diag/log.h"
#include "framework/window/cursor_visibility.h"
#include "framework/window/message_pump.h"
#include "framework/window/timer_probe.h"
#include "framework/window/window_mode.h"
#include "framework/window/window_screen.h"
#include "framework/window/window_style_table.h"
#include "platform/os/clock.h"
#include "platform/os/debug_output.h"
#include "platform/os/memory_status.h"
#include "platform/os/thread.h"
#include "platform/window/cursor.h"
#include "platform/window/ime.h"
#include "platform/window/message_queue.h"
#include "platform/window/module_facts.h"
#include "platform/window/system_parameters.h"
#include "platform/window/window.h"
#include "platform/window/window_activation.h"
#include "platform/window/window_class.h"
#include "platform/window/window_constants.h"
#include "platform/window/window_geometry.h"
#include "platform/window/window_metrics.h"
#include "platform/window/window_paint.h"
#include "platform/window/window_show.h"
#include "zavik/zavik.h"

// Everything goes back to zero except what was set up before start-up or
// lives across it: the settings, the log, the tracker, the lock, the system
// report, the starting and COM flags, and the main window handle.
static void ResetSystemState(void) {
    OsWindow* mainWindow = g_System.window.mainWindow;
    memset(&g_System.window, 0, sizeof g_System.window);
    g_System.window.mainWindow = mainWindow;
    g_System.started = 0;
    g_System.ending = 0;
    g_System.performanceCounterAvailable = 0;
    g_System.performanceFrequency = 0;
    g_System.timerMinimumPeriod = 0;
}

static void RecordMemory(void) {
    OsMemoryStatus memory;
    OsGetMemoryStatus(&memory);
    WriteLogFormat("メモリ総量:%.2fMB  空きメモリ領域:%.2fMB ", memory.totalPhysical / 1048576.0,
                   memory.availablePhysical / 1048576.0);
    char text[64];
    snprintf(text, sizeof text, "%.2fMB\n", memory.availablePhysical / 1048576.0);
    OsDebugOutput(text);
}

static int IsAnotherInstanceRunning(void) {
    WriteLog("ソフトの二重起動検査... ");
    if (OsFindWindow(g_System.settings.className, nullptr) != nullptr) {
        WriteLog("二重起動されています、ソフトを終了します\n");
        return 1;
    }
    WriteLog("二重起動はされていませんでした\n");
    return 0;
}

static int RegisterMainWindowClass(OsWindowProc procedure) {
    WriteLog("ウインドウクラスを登録します... ");
    OsWindowClass windowClass = {CS_HREDRAW | CS_VREDRAW, procedure, g_System.window.instance, IDC_ARROW,
                                 NULL_BRUSH, g_System.settings.className};
    if (OsRegisterClass(&windowClass) == 0) {
        WriteLog("ウインドウクラスの登録に失敗しました\n");
        return -1;
    }
    WriteLog("登録に成功しました\n");
    return 0;
}

static OsWindow* CreateWindowedMainWindow(void) {
    WriteLog("ウインドウモード起動用のウインドウを作成します\n");
    g_System.window.windowedState = 1;
    int clientWidth, clientHeight;
    ScaledClientSize(&clientWidth, &clientHeight);
    uint32_t style = WindowedStyle();
    uint32_t exStyle = CurrentWindowStyleRow()->windowedExStyle;
    OsRect adjusted = {0, 0, clientWidth, clientHeight};
    OsAdjustWindowRectEx(&adjusted, style, 0, exStyle);
    int windowWidth = adjusted.right - adjusted.left;
    int windowHeight = adjusted.bottom - adjusted.top;
    // Centred by the window's size, then moved by the (negative) border
    // offsets, so the window sits up and left of the exact centre.
    int x = adjusted.left + (g_System.window.desktopWidth - windowWidth) / 2;
    int y = adjusted.top + (g_System.window.desktopHeight - windowHeight) / 2;
    return OsCreateWindowEx(exStyle, g_System.settings.className, nullptr, style, x, y, windowWidth, windowHeight,
                            g_System.window.instance);
}

static OsWindow* CreateFullScreenMainWindow(int screenWidth, int screenHeight) {
    WriteLog("フルスクリーンモード用のウインドウを作成します\n");
    g_System.window.windowedState = 0;
    const WindowStyleRow* row = CurrentWindowStyleRow();
    return OsCreateWindowEx(row->fullScreenExStyle, g_System.settings.className, nullptr, row->fullScreenStyle, 0, 0,
                            screenWidth, screenHeight, g_System.window.instance);
}

static int FailCreation(void) {
    g_System.window.quit = 1;
    return -1;
}

int CreateMainWindow(OsWindowProc procedure) {
    ResetSystemState();
    StartupSettings* settings = &g_System.settings;
    if (settings->className[0] == '\0') {
        snprintf(settings->className, sizeof settings->className, "%s",
                 settings->title[0] != '\0' ? settings->title : "Z123987V");
    }

    g_System.window.instance = OsGetModuleHandle();
    g_System.window.applicationThread = OsCurrentThreadId();

    RecordMemory();

    ReadLiveDesktopSize(&g_System.window.desktopWidth, &g_System.window.desktopHeight, &g_System.window.desktopDepth);
    int screenWidth, screenHeight;
    WindowScreenSize(&screenWidth, &screenHeight);

    ProbeTimerPrecision();
    g_System.window.timerPeriodRaised = 1;

    OsSystemParametersInfo(SPI_SETSCREENSAVEACTIVE, 0, nullptr, SPIF_SENDCHANGE);
    g_System.window.screenSaverSwitchedOff = 1;

    if (IsAnotherInstanceRunning()) return FailCreation();

    g_System.window.creating = 1;
    if (RegisterMainWindowClass(procedure) != 0) return FailCreation();
    g_System.window.classRegistered = 1;

    if (settings->title[0] == '\0') snprintf(settings->title, sizeof settings->title, "%s", "Zavik");

    OsWindow* window = settings->windowed == 1 ? CreateWindowedMainWindow()
                                               : CreateFullScreenMainWindow(screenWidth, screenHeight);
    if (window == nullptr) {
        WriteLog("ウインドウの作成に失敗しました\n");
        return FailCreation();
    }
    g_System.window.mainWindow = window;
    // The title is UTF-8, which the window takes after it is made and
    // before it is first shown.
    OsSetWindowTextUtf8(window, settings->title);
    WriteLog("ウインドウの作成に成功しました\n");
    // The first show sends WM_SIZE, whose size fitting applies the windowed
    // style once.
    OsShowWindow(window, SW_SHOW);
    OsUpdateWindow(window);

    g_System.window.closePosted = 0;
    g_System.window.windowDestroyed = 0;
    g_System.window.active = 1;

    if (settings->windowed != 1) {
        WriteLog("カーソルを不可視にしました\n");
        OsSetCursor(0);
    }

    WriteLog("ＩＭＥを無効にしました\n");
    OsEnableIme(window, 0);

    if (settings->windowed == 1) RecordClientRectOnScreen(window);

    g_System.window.characterSetMode = OsGetOemCodePage() == 949 ? 2 : 1;

    ApplyCursorVisibility(g_System.window.windowedState == 1);

    g_System.ending = 0;

    // Let the window settle: the display maps, places and focuses it.
    OsBringWindowToTop(window);
    int settleStart = GetMillisecondCount();
    do {
        PumpMessagesBody();
    } while (ElapsedMilliseconds(settleStart, GetMillisecondCount()) < 200);

    FitWindowToScreenSize();

    g_System.window.creating = 0;
    return 0;
}

// Closes the window the way the user would, with its close lines. A WM_QUIT
// taken earlier keeps the pump from dispatching the posted WM_CLOSE; the
// request then goes to the window procedure directly, so the window never
// outlives the framework.
static void CloseMainWindow(OsWindow* window) {
    OsEnableIme(window, 1);
    ApplyCursorVisibility(1);

    if (g_System.window.closePosted == 0) {
        g_System.window.closePosted = 1;
        OsPostMessage(window, WM_CLOSE, 0, 0);
    }
    while (PumpMessagesBody() == 0 && g_System.window.windowDestroyed == 0) {
    }
    if (g_System.window.windowDestroyed == 0 && OsIsWindow(window)) {
        OsSendMessage(window, WM_CLOSE, 0, 0);
        // The pump drops the WM_QUIT that WM_DESTROY posts; so does this
        // path, or the next start-up would take it as its own end.
        OsMessage message;
        OsPeekMessage(&message, OS_THREAD_MESSAGES, WM_QUIT, WM_QUIT, PM_REMOVE);
    }
}

// Also the undoing of a start-up that failed before or after the window
// existed: each change window creation made is taken back once.
int DestroyMainWindow(void) {
    WindowState* state = &g_System.window;
    if (state->mainWindow == nullptr && !state->screenSaverSwitchedOff && !state->timerPeriodRaised &&
        !state->classRegistered)
        return 0;

    if (state->screenSaverSwitchedOff) OsSystemParametersInfo(SPI_SETSCREENSAVEACTIVE, 1, nullptr, SPIF_SENDCHANGE);
    state->screenSaverSwitchedOff = 0;

    if (state->mainWindow != nullptr) CloseMainWindow(state->mainWindow);
    if (state->classRegistered) OsUnregisterClass(g_System.settings.className, state->instance);
    state->classRegistered = 0;

    if (state->timerPeriodRaised) {
        uint32_t minimumPeriod = 0, maximumPeriod = 0;
        OsMultimediaTimerCaps(&minimumPeriod, &maximumPeriod);
        OsEndTimerPeriod(minimumPeriod);
    }
    state->timerPeriodRaised = 0;

    state->mainWindow = nullptr;
    return 0;
}

OsWindow* GetMainWindow(void) { return g_System.window.mainWindow; }

int IsMainWindowActive(void) { return g_System.window.active; }
