#include "platform/os/process.h"

#include <cstdlib>

// Like ExitProcess: no return to the caller, C run-time clean-up still runs.
void OsExitProcess(int exitCode) { std::exit(exitCode); }
