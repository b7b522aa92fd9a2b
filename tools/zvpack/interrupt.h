// Stopping zvpack (Ctrl+C, a request to end, a closed terminal or console):
// the file being written is removed first, so no half-written file is left
// under a name a user trusts. A file-size limit shows as a failed write.
#pragma once

void WatchInterrupts(void);

// The file to remove when stopped now, or null for none.
void SetPartialFile(const char* path);

// A second file written with the first (the checksum list beside a new
// archive), removed with it; null for none.
void SetPartialCompanion(const char* path);
