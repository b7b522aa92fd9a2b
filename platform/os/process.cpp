#include "platform/os/process.h"

#include <unistd.h>

#include <cstdio>

// Like ExitProcess: the process ends here, with the exit code, whatever other
// threads are doing. Buffered standard output is written first; static
// destructors and exit handlers do not run, since other threads (file I/O,
// audio) may still use what they would tear down.
void OsExitProcess(int exitCode) {
    std::fflush(nullptr);
    _exit(exitCode);
}
