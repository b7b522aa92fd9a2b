// The fatal-error exit: log, shut down what was started, exit with -1.
#pragma once

[[noreturn]] void FatalExit(const char* text);
[[noreturn]] void FatalExitFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
