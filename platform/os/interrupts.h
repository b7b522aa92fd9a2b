// Interrupts of a command-line tool: Ctrl+C, a request to end, a closed
// terminal or console. The tool's stop function runs first (to remove what
// is half written), then the process ends as the interrupt would have ended
// it. On Linux stop runs in a signal handler: it may only call OsRemoveEntry
// and read plain memory.
#pragma once

void OsWatchInterrupts(void (*stop)(void));
// Delays interrupts from the calling thread until OsReleaseInterrupts, for
// steps that must not be cut in two (a file made and marked for removal,
// renames). Not nested.
void OsHoldInterrupts(void);
void OsReleaseInterrupts(void);
// A write past the process's file-size limit then fails with an error (and
// is reported) instead of ending the process.
void OsIgnoreFileSizeLimit(void);
