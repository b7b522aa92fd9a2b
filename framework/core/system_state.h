// SystemState: the framework's global system record.
//
// It is grouped by what survives the reset that main-window creation makes:
// the groups marked "kept" keep their values, everything in `window` and the
// plain flags marked "reset" go back to zero.
#pragma once

#include <cstdint>

#include "framework/core/frame_pacing.h"

#include "platform/os/spin_lock.h"

struct OsEvent;
struct OsCriticalSection;
struct OsWindow;

enum { FRAMEWORK_LOCK_SLOTS = 4096 };

struct LockWaiterSlot {
    uint32_t threadId;
    OsEvent* event;
};

// The lock of InitLibrary, EndLibrary and PumpMessages (kept).
struct FrameworkLock {
    int recursionCount;
    int locked;
    uint32_t owner;
    LockWaiterSlot queue[FRAMEWORK_LOCK_SLOTS];
    int created;
    int waitingCount;
    // Held for a few instructions only; a free lock word costs no kernel
    // object and no clean-up.
    OsSpinLock guard;
};

// One block header of the tracked allocator. On 64-bit pointers the header
// grows: its guard copy holds all fields in front of it, and the whole header
// stays a multiple of 16 bytes so user memory keeps the heap's alignment.
struct TrackedBlockHeader {
    char file[16];
    uint16_t id;
    uint16_t line;
    uint32_t size;
    TrackedBlockHeader* older;
    TrackedBlockHeader* newer;
    unsigned char guardCopy[40];
};
enum { TRACKED_HEADER_FIELDS = 40, TRACKED_HEADER_SIZE = 80 };
static_assert(sizeof(TrackedBlockHeader) == TRACKED_HEADER_SIZE, "header layout");
static_assert(TRACKED_HEADER_SIZE % 16 == 0, "user memory alignment");

// Tracked allocator state (kept).
struct TrackerState {
    TrackedBlockHeader sentinel;
    TrackedBlockHeader* head;
    uint16_t idCounter;
    int totalSize;
    int blockCount;
    int traceAll;
    int totalsAfterEach;
    int checkAfterEach;
    int traceSize;
    int lockCreated;
    OsCriticalSection* lock;
    // Guards only the creation of the lock, so that threads making their
    // first allocations together still share one lock. Zeroed: free.
    OsSpinLock createGuard;
};

// Log state (kept).
struct LogState {
    char fileName[256];
    char startDirectory[4096];  // as long as a working directory may be (DIRECTORY_PATH_SIZE)
    int indentLevel;
    int midLine;
    uint32_t startTime;
};

// What the system report found that other subsystems use (kept): the OS
// code for the keyboard, the time-stamp counter for the microsecond clock.
struct SystemReport {
    int osCode;
    int useProcessorCounter;
    int64_t processorClock;
};

// Settings made before InitLibrary; no operation of the system changes the
// switches, so they keep their start values (kept).
struct StartupSettings {
    int windowed;            // 1 = windowed, 0 = full screen
    int windowStyleIndex;    // row of the window style table
    char title[256];         // UTF-8, whatever the text encoding (SetMainWindowTitle)
    char className[256];
    int noWindow;            // 1 = no window to wait for at shutdown
    double windowScaleX, windowScaleY;  // 0 means 1.0
};

// Window and message facts (reset at main-window creation, except the main
// window handle, which is kept).
struct WindowState {
    OsWindow* mainWindow;
    void* instance;
    uint32_t applicationThread;
    int styleApplied;
    int windowedState;
    int creating;
    int active;
    int quit, windowDestroyed, closePosted, displayChangeSeen;
    int painting;
    int modeChangeInProgress;
    int cursorVisible;       // the cursor visibility last asked for (0 after the reset)
    int clientLeft, clientTop, clientRight, clientBottom;   // screen coordinates
    int desktopWidth, desktopHeight, desktopDepth;
    int characterSetMode;
    // What window creation changed outside the process, so that an end - or
    // a start-up that fails half-way - undoes exactly that.
    int screenSaverSwitchedOff, timerPeriodRaised, classRegistered;
};

struct SystemState {
    // Life flags.
    int started;              // reset
    int starting;             // kept
    int ending;               // reset
    int comStarted;           // kept
    // Timing.
    int performanceCounterAvailable;  // reset (recomputed by the probe)
    int64_t performanceFrequency;     // reset
    uint32_t timerMinimumPeriod;      // reset

    StartupSettings settings;
    FramePacing pacing;       // kept: the rate may be chosen before start-up
    LogState log;
    TrackerState tracker;
    FrameworkLock lock;
    SystemReport report;
    WindowState window;
};

// The one system record. Plain data: zero at process start, no constructor.
extern SystemState g_System;

// 1 from the start of InitLibrary until EndLibrary has taken everything
// down. Outside that time the public entries of the subsystems return at
// once (-1, or 0 for "no"): there is nothing for them to work on, and no log
// to tell.
int IsLibraryRunning(void);
