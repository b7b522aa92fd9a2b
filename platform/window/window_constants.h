// Message ids, style bits and command codes of the window system, with their
// Win32 names and values.
#pragma once

#include <cstdint>

#include "platform/window/window_types.h"

// Messages.
enum : uint32_t {
    WM_NULL = 0x0000,
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_MOVE = 0x0003,
    WM_SIZE = 0x0005,
    WM_ACTIVATE = 0x0006,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_ERASEBKGND = 0x0014,
    WM_SHOWWINDOW = 0x0018,
    WM_ACTIVATEAPP = 0x001C,
    WM_SETCURSOR = 0x0020,
    WM_DISPLAYCHANGE = 0x007E,
    WM_NCHITTEST = 0x0084,
    // OnKey posts the system variants instead while alt is held, and for F10.
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_IME_STARTCOMPOSITION = 0x010D,
    WM_IME_ENDCOMPOSITION = 0x010E,
    WM_IME_COMPOSITION = 0x010F,
    WM_COMMAND = 0x0111,
    WM_SYSCOMMAND = 0x0112,
    WM_TIMER = 0x0113,
    // PostMouseMove overwrites a WM_MOUSEMOVE for the same window that is still last in the queue
    // instead of adding another.
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MOUSEWHEEL = 0x020A,
    WM_MOVING = 0x0216,
    WM_DROPFILES = 0x0233,
    WM_IME_SETCONTEXT = 0x0281,
    WM_IME_NOTIFY = 0x0282,
    MM_MCINOTIFY = 0x03B9,
    // Ids from WM_USER upward are left for the program's own messages.
    WM_USER = 0x0400,
};

// Window styles (GWL_STYLE) and extended styles (GWL_EXSTYLE).
enum : uint32_t {
    WS_POPUP = 0x80000000u,
    // OsCreateWindowEx strips WS_MINIMIZE and WS_VISIBLE from the stored style and applies them
    // through OsShowWindow. Later, WS_MINIMIZE follows the display's minimize state and sets the
    // high word of WM_ACTIVATE's wParam.
    WS_MINIMIZE = 0x20000000u,
    WS_VISIBLE = 0x10000000u,
    WS_MAXIMIZE = 0x01000000u,
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together (0x00800000 | 0x00400000). A style with
    // none of WS_BORDER, WS_DLGFRAME or WS_THICKFRAME gets a borderless SDL window.
    WS_CAPTION = 0x00C00000u,
    WS_BORDER = 0x00800000u,
    WS_DLGFRAME = 0x00400000u,
    WS_SYSMENU = 0x00080000u,
    // Makes the SDL window resizable. A size change then invalidates the client area when the
    // class has CS_HREDRAW or CS_VREDRAW.
    WS_THICKFRAME = 0x00040000u,
    WS_MINIMIZEBOX = 0x00020000u,
    WS_MAXIMIZEBOX = 0x00010000u,

    WS_EX_DLGMODALFRAME = 0x00000001u,
    // Passed to SDL as always-on-top when the window is created.
    WS_EX_TOPMOST = 0x00000008u,
    WS_EX_TOOLWINDOW = 0x00000080u,
    WS_EX_WINDOWEDGE = 0x00000100u,
    WS_EX_CLIENTEDGE = 0x00000200u,
    WS_EX_STATICEDGE = 0x00020000u,
};

// Class styles.
enum : uint32_t { CS_VREDRAW = 0x0001, CS_HREDRAW = 0x0002 };

// OsGetWindowLong / OsSetWindowLong indexes.
enum { GWL_STYLE = -16, GWL_EXSTYLE = -20 };

// OsShowWindow commands.
enum {
    SW_HIDE = 0,
    SW_SHOWNORMAL = 1,
    SW_SHOWMINIMIZED = 2,
    SW_SHOWMAXIMIZED = 3,
    SW_SHOWNOACTIVATE = 4,
    SW_SHOW = 5,
    SW_MINIMIZE = 6,
    SW_SHOWNA = 8,
    SW_RESTORE = 9,
};

// OsSetWindowPos flags.
enum : uint32_t {
    SWP_NOSIZE = 0x0001,
    SWP_NOMOVE = 0x0002,
    SWP_NOZORDER = 0x0004,
    SWP_NOREDRAW = 0x0008,
    SWP_NOACTIVATE = 0x0010,
    SWP_FRAMECHANGED = 0x0020,
    SWP_SHOWWINDOW = 0x0040,
    SWP_HIDEWINDOW = 0x0080,
};

// Insert-after values of OsSetWindowPos.
#define HWND_TOP ((OsWindow*)(intptr_t)0)
// These are small integers cast to pointers, outside the window table, so LiveWindow never takes
// one for a window; HWND_TOP is the null pointer.
#define HWND_BOTTOM ((OsWindow*)(intptr_t)1)
#define HWND_TOPMOST ((OsWindow*)(intptr_t)-1)
#define HWND_NOTOPMOST ((OsWindow*)(intptr_t)-2)

// WM_SIZE kinds, WM_ACTIVATE states.
enum { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };
// The WA_* state is the low word of WM_ACTIVATE's wParam; ActivateState adds 0x10000 for a
// minimized window.
enum { WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2 };

// OsPeekMessage removal.
enum : uint32_t { PM_NOREMOVE = 0x0000, PM_REMOVE = 0x0001 };

// WM_SYSCOMMAND commands.
enum : uint32_t {
    SC_MINIMIZE = 0xF020,
    SC_MAXIMIZE = 0xF030,
    SC_CLOSE = 0xF060,
    SC_RESTORE = 0xF120,
    SC_SCREENSAVE = 0xF140,
    SC_MONITORPOWER = 0xF170,
};

// Hit-test codes.
enum { HTNOWHERE = 0, HTCLIENT = 1, HTMENU = 5 };

// Cursors and stock brushes.
enum { IDC_ARROW = 32512 };
enum { WHITE_BRUSH = 0, BLACK_BRUSH = 4, NULL_BRUSH = 5 };

// The smallest timer period the window timers run at.
enum { USER_TIMER_MINIMUM = 10 };
