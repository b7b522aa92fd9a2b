// Window classes: a name, a window procedure and the defaults its windows
// share. A class one process has registered is seen by the other processes
// of the user on the same display, which is how a program finds out that it
// runs already (OsFindWindow).
#pragma once

#include <cstdint>

#include "platform/window/window_types.h"

struct OsWindowClass {
    uint32_t style;           // CS_HREDRAW | CS_VREDRAW: repaint all on resize
    OsWindowProc procedure;
    void* instance;           // module handle of the registering program
    int cursor;               // IDC_ARROW or 0
    int background;           // stock brush: BLACK_BRUSH, WHITE_BRUSH, NULL_BRUSH
    const char* className;
};

// Non-zero on success; 0 when the name is empty or too long, the class is
// registered in this process already, or the class table is full.
int OsRegisterClass(const OsWindowClass* windowClass);
// 1 on success; 0 when the class is unknown or windows of it still exist.
int OsUnregisterClass(const char* className, void* instance);

// A window of the class (and title, unless null): a window of this process,
// or, when another process on the same display has the class registered,
// a handle that stands for that process's window. Null when there is none.
// Only windows of this process can be operated on.
OsWindow* OsFindWindow(const char* className, const char* title);
