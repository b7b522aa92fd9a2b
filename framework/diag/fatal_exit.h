// The fatal-error exit: log, shut down what was started, exit with -1.
#pragma once

[[noreturn]] void FatalExit(const char* text);
[[noreturn]] void FatalExitFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The shutdown sequence the exit runs while the framework is starting or
// started. The lifecycle hands it down at start-up, so the log stays below
// the code that starts and ends every subsystem.
void SetFatalExitShutdown(void (*shutdown)(void));
