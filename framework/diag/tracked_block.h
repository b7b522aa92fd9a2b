// Pieces shared by the allocator and its reports.
#pragma once

#include "framework/core/system_state.h"

// The tracker's critical section, created on first use. Re-entrant: log
// writes made while it is held may allocate again.
void EnterTrackerLock(void);
void LeaveTrackerLock(void);

// Writes the one-line description of a block (size, file, line, ID, address
// and its first bytes) to the log.
void WriteTrackedBlockLine(const TrackedBlockHeader* header);
