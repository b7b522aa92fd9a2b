#include "platform/os/debug_output.h"

#include <windows.h>
#include <cstdio>

// The framework's texts are Shift-JIS, the system's own code page for them:
// they go to the debugger as they are, and to standard error for a console.
void OsDebugOutput(const char* text) {
    if (text == nullptr) return;
    OutputDebugStringA(text);
    std::fputs(text, stderr);
    std::fflush(stderr);
}
