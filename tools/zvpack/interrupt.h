// Stopping zvpack with SIGINT, SIGTERM or SIGHUP: the file being written is
// removed first, so no half-written file is left under a name a user trusts.
#pragma once

void WatchInterrupts(void);

// The file to remove when stopped now, or null for none.
void SetPartialFile(const char* path);
