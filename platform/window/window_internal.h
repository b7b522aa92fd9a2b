// State shared by the pieces of the window system. Not for the framework:
// it includes only the public headers beside this one.
#pragma once

#include <cstdint>

#include "platform/window/window_types.h"

struct SDL_Window;

enum {
    OS_MAX_CLASSES = 16,
    OS_MAX_WINDOWS = 16,
    OS_MAX_QUEUES = 32,
    OS_QUEUE_LENGTH = 512,
    OS_MAX_TIMERS = 64,
    OS_CLASS_NAME_SIZE = 256,
    OS_TITLE_SIZE = 256,
};

struct OsClassRecord {
    int used;
    char name[OS_CLASS_NAME_SIZE];
    uint32_t style;
    OsWindowProc procedure;
    void* instance;
    int cursor;
    int background;
    int lockFile;   // descriptor holding the class's runtime lock, -1 when none
};

// One window. The handle the callers hold is a pointer to its record.
struct OsWindow {
    int live;
    int classIndex;
    uint32_t threadId;
    SDL_Window* sdl;
    uint32_t sdlId;
    uint32_t style, exStyle;
    OsRect windowRect;       // screen coordinates, borders included
    OsRect reportedClient;   // client rectangle last told by WM_MOVE/WM_SIZE
    int reported;            // 0 until the first WM_MOVE/WM_SIZE went out
    int hasUpdate;           // the update region (a bounding rectangle) is set
    OsRect update;           // in client coordinates
    int erase;               // WM_ERASEBKGND is due with the next BeginPaint
    int imeEnabled;
    char title[OS_TITLE_SIZE];
};

struct OsMessageQueue {
    int used;
    uint32_t threadId;
    OsMessage ring[OS_QUEUE_LENGTH];
    int head, count;
    int quitPosted;
    int quitCode;
};

struct OsTimer {
    int used;
    OsWindow* window;
    uintptr_t id;
    uint32_t elapse;
    uint32_t due;
};

// The mouse as the display's events left it (platform/window/mouse_state.h).
struct MouseRecord {
    OsWindow* window;      // the window the pointer was last seen over
    int x, y;              // there, in client coordinates
    uint32_t buttons;      // OS_MOUSE_* bits held
    uint32_t pressed;      // buttons that went down since the edges were last taken
    uint32_t released;     // buttons that went up since then
    int motionX, motionY;  // motion not yet taken
    int wheel;             // wheel turn not yet taken, OS_WHEEL_DELTA per notch
};

struct OsDisplayModeRecord {
    int width, height, bitsPerPixel, refreshRate;
};

// The window system's one state record.
struct WindowSystemState {
    int started;
    uint32_t videoThread;          // the thread that runs the window system's events
    char scope[160];               // display the class lookup is shared on; empty = this process
    OsClassRecord classes[OS_MAX_CLASSES];
    OsWindow windows[OS_MAX_WINDOWS];
    OsMessageQueue queues[OS_MAX_QUEUES];
    OsTimer timers[OS_MAX_TIMERS];
    OsWindow* activeWindow;
    int cursorCount;               // ShowCursor display count
    int cursorShape;               // 0 = no cursor, IDC_ARROW
    int cursorShown;               // what the window system shows now
    uint32_t foregroundLockTimeout;
    int modeChanged;               // currentMode differs from the desktop
    OsDisplayModeRecord currentMode;
    unsigned char scanCodeKeys[256];   // by keyboard scan code: 0x80 while down
    unsigned char virtualKeys[256];    // by virtual key: 0x80 down, 0x01 toggled
    // By scan code: 1 once the key went down (up) since the edges were last taken.
    unsigned char keysPressed[256];
    unsigned char keysReleased[256];
    MouseRecord mouse;
};

extern WindowSystemState g_windowSystem;

// One recursive lock guards the record; window procedures are always called
// with it released, because they call back into the window system.
void WindowSystemLock(void);
void WindowSystemUnlock(void);

// Starts SDL video on first use. 0 on success.
int EnsureWindowSystem(void);
// Stops SDL video once no class and no window is left.
void ReleaseWindowSystemIfUnused(void);

// A live window record, or null for anything else (stale, foreign, bad).
OsWindow* LiveWindow(OsWindow* window);
OsWindow* WindowFromSdlId(uint32_t sdlId);
OsWindowProc WindowProcedure(OsWindow* window);

// Border offsets of the style: client = window rect shrunk by these.
void WindowBorders(uint32_t style, uint32_t exStyle, OsRect* borders);
void ClientRectOnScreen(const OsWindow* window, OsRect* client);
// Reports a changed client position or size with WM_MOVE / WM_SIZE.
void ReportClientChange(OsWindow* window, int force);
// Puts the SDL window where the record says.
void ApplyGeometryToSdl(OsWindow* window);
void ApplyStyleToSdl(OsWindow* window);

// Activation, with the messages that go with it.
void ActivateWindow(OsWindow* window);
void DeactivateApplication(void);
void ApplyImeState(void);

// Messages to a window: called at once on the owner thread, queued for
// other threads.
OsResult DeliverMessage(OsWindow* window, uint32_t message, OsWParam wParam, OsLParam lParam);
void PurgeWindowMessages(OsWindow* window);
void KillWindowTimers(OsWindow* window);
OsMessageQueue* QueueOfThread(uint32_t threadId, int create);
int QueueAppend(OsMessageQueue* queue, OsWindow* window, uint32_t message, OsWParam wParam, OsLParam lParam);

// SDL events of the video thread, turned into messages and key tables.
void PumpSystemEvents(void);
void UpdateKeyTables(int sdlScancode, int down);
// The keyboard goes to another program: every key reads as up (the toggle
// states stay), as the display reports no release it does not see.
void ReleaseAllKeys(void);
int VirtualKeyOfScancode(int sdlScancode);
// The mouse record's updates from the display's mouse events.
void UpdateMousePosition(OsWindow* window, int x, int y, int dx, int dy);
void UpdateMouseButton(uint32_t button, int down);
void AddMouseWheel(int notches);
int ScanCodeOfScancode(int sdlScancode);

// The class's lock file for the lookup between processes.
int TakeClassLock(const char* className);
void DropClassLock(int lockFile);
int ClassLockHeldElsewhere(const char* className);

// Tells SDL which display driver to try first, before video starts.
void ChooseVideoDriver(void);

// Window titles are Shift-JIS; SDL wants UTF-8.
void ShiftJisToUtf8(const char* text, char* out, int size);

// Display modes.
void CurrentDisplayMode(OsDisplayModeRecord* mode);
