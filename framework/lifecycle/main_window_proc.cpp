/*
 * MainWindowProc turns the main window's messages into work for graphics, input and the window.
 * Activation, painting and display changes go to helpers here. A few messages return early, and
 * every other message reaches OsDefWindowProc. It shares g_System.window flags with the rest of
 * the framework: windowDestroyed and quit end the shutdown pump loop, closePosted keeps WM_CLOSE
 * from being posted twice, and displayChangeSeen records a display change for later handling.
 */
#include "framework/lifecycle/main_window_proc.h"

#include "framework/core/system_state.h"
#include "framework/diag/log.h"
#include "framework/graphics/graphics_device.h"
#include "framework/graphics/screen_control.h"
#include "framework/graphics/screen_mode.h"
#include "framework/graphics/window_redraw.h"
#include "framework/input/input_activation.h"
#include "framework/window/cursor_visibility.h"
#include "framework/window/message_pump.h"
#include "framework/window/window_mode.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/display_modes.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_constants.h"
#include "platform/window/window_geometry.h"
#include "platform/window/window_paint.h"
#include "platform/window/window_show.h"
#include "zavik/zavik.h"

static void OnActivate(OsWParam wParam) {
    WindowState* window = &g_System.window;
    // The low word of wParam gives the activation state; while the window is being created, only
    // this flag changes.
    window->active = OsLowWord(wParam) != 0 ? 1 : 0;
    if (window->creating) return;
    int windowed = g_System.settings.windowed;
    if (window->active) {
        if (windowed) {
            // A picture that cannot be shown means the device was lost.
            if (ShowScreenNow() != 0) RestoreGraphicsDevice();
        } else if (g_System.started && OsHighWord(wParam) == 0) {
            RestoreGraphicsDevice();
        }
        ReacquireInput();
    } else if (!windowed) {
        if (!IsDirect3D9InUse()) {
            // Null settings return the display to the desktop's mode before the window is
            // minimized; a Direct3D 9 screen skips both.
            OsChangeDisplaySettings(nullptr, 0);
            OsShowWindow(window->mainWindow, SW_MINIMIZE);
        }
        if (GetDirectDrawObject() == nullptr) ReacquireInput();
    } else {
        ReacquireInput();
    }
    // Runs after every activation change, whichever branch ran.
    UpdateJoypadEffects();
}

static void OnPaint(OsWindow* window) {
    OsPaintStruct paint;
    OsBeginPaint(window, &paint);
    // Full screen paints nothing, but the BeginPaint and EndPaint pair still validates the area.
    if (g_System.settings.windowed) {
        g_System.window.painting = 1;
        if (!g_System.started) {
            OsFillRect(paint.dc, &paint.paint, BLACK_BRUSH);
        } else if (GetDrawTarget() == -2) {
            // Only the invalid rectangle is copied; for any other draw target, nothing is drawn.
            ShowBackScreenArea(paint.paint.left, paint.paint.top, paint.paint.right, paint.paint.bottom);
        }
        g_System.window.painting = 0;
    }
    OsEndPaint(window, &paint);
}

static void OnDisplayChange(OsWParam wParam, OsLParam lParam) {
    WindowState* window = &g_System.window;
    // Full screen, or a mode change of the program's own, only records the change.
    if (!g_System.settings.windowed || window->modeChangeInProgress) {
        window->displayChangeSeen = 1;
        return;
    }
    int width, height, bits;
    QueryVirtualScreenState(&width, &height, &bits);
    int newBits = (int)wParam;
    int newWidth = OsLowWord((uintptr_t)lParam), newHeight = OsHighWord((uintptr_t)lParam);
    if (newBits == bits && newWidth == width && newHeight == height) return;
    // With a 1024 x 768, 32-bit desktop, a change to 800 x 600 closes the program, while a change
    // to 1280 x 1024 at 16 bits is only recorded.
    if (newBits == 24 || (newBits == 8 && bits != 8) || newWidth < width || newHeight < height) {
        WriteLog("復元関数が登録されていないためか画面が２４ビットカラーに変更されたため終了します\n");
        WriteLog("またはスクリーンが小さすぎるためか色ビット数の違いが大きいためか終了します\n");
        // Guards against posting a second WM_CLOSE when several display changes arrive.
        if (window->closePosted == 0) {
            window->closePosted = 1;
            OsPostMessage(window->mainWindow, WM_CLOSE, 0, 0);
        }
        return;
    }
    window->displayChangeSeen = 1;
}

OsResult MainWindowProc(OsWindow* window, uint32_t message, OsWParam wParam, OsLParam lParam) {
    switch (message) {
    case WM_DESTROY:
        WriteLog("ウインドウが破棄されようとしています\n");
        // Both flags are what RunShutdownSequence's message loop waits on.
        g_System.window.windowDestroyed = 1;
        OsPostQuitMessage(0);
        g_System.window.quit = 1;
        WriteLog("ソフトを終了する準備が整いました\n");
        break;
    case WM_CLOSE:
        WriteLog("ウインドウを閉じようとしています\n");
        OsDestroyWindow(g_System.window.mainWindow);
        // Returns without the default procedure, which would destroy the window a second time.
        return 0;
    case WM_ACTIVATEAPP:
        // Only deactivation is taken from here, passed on as WA_INACTIVE; activation comes through
        // WM_ACTIVATE.
        if (wParam == 0) OnActivate(WA_INACTIVE);
        break;
    case WM_ACTIVATE:
        OnActivate(wParam);
        break;
    case WM_PAINT:
        OnPaint(window);
        break;
    case WM_MOVE:
        // The client position is tracked only in a window, and not during a mode change.
        if (g_System.settings.windowed && !g_System.window.modeChangeInProgress) UpdateClientRectOnMove(lParam);
        break;
    case WM_SIZE:
        // Every resize except a maximize fits the window back to the screen size.
        if (wParam != SIZE_MAXIMIZED) FitWindowToScreenSize();
        break;
    case WM_DISPLAYCHANGE:
        OnDisplayChange(wParam, lParam);
        break;
    case WM_TIMER:
        if (wParam == FRONT_SCREEN_TIMER_ID) {
            // Handled here without the default procedure; other timers fall through to it.
            PresentFrontScreen();
            return 0;
        }
        break;
    case WM_SETCURSOR:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        // Runs on every cursor and mouse-button message, and the default procedure still follows.
        KeepCursorHidden();
        break;
    case WM_NCHITTEST:
        // The top strip of a Direct3D 9 full screen counts as the menu bar.
        if (!g_System.settings.windowed && IsDirect3D9InUse() && OsSignedHighWord((uintptr_t)lParam) < 8) return HTMENU;
        break;
    case WM_MOVING:
        // A full-screen window stays where it is.
        if (!g_System.settings.windowed && lParam != 0) OsGetWindowRect(window, (OsRect*)lParam);
        break;
    case WM_SYSCOMMAND:
        // Neither the screen saver nor monitor power-off while the program runs.
        if ((wParam & 0xFFF0) == SC_SCREENSAVE || (wParam & 0xFFF0) == SC_MONITORPOWER) return 1;
        break;
    case WM_INPUT_FLAG_FIRST:
    case WM_INPUT_FLAG_SECOND:
        // Both flag messages pass their message id and wParam along, then reach the default
        // procedure.
        SetInputMessageFlag(message, wParam);
        break;
    default:
        break;
    }
    // Every message that breaks out of the switch ends here.
    return OsDefWindowProc(window, message, wParam, lParam);
}
