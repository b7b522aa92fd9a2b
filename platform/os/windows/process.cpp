#include "platform/os/process.h"

#include <windows.h>

#include <cstdio>

// The process ends here, with the exit code, whatever other threads are
// doing. Buffered standard output is written first; static destructors and
// exit handlers do not run, since other threads (file I/O, audio) may still
// use what they would tear down.
void OsExitProcess(int exitCode) {
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exitCode));
    // Ending the own process does not return; the compiler cannot know that.
    ExitProcess(static_cast<UINT>(exitCode));
}
