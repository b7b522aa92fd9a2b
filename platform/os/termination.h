// Termination requests (SIGTERM, SIGINT) for command-line programs: once
// watched, a request no longer ends the process on the spot but is noted,
// so that the program ends in its own order at its next check. Any thread
// may check.
#pragma once

// Notes SIGTERM and SIGINT from now on. Call it before anything that would
// install handlers of its own (SDL leaves a handler it finds in place).
void OsWatchTermination(void);
// The signal of the first request since watching began, or 0.
int OsTerminationRequest(void);
// The exit code a shell gives a process ended by that signal (128 + signal).
int OsTerminationExitCode(int signal);
