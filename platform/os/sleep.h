// Giving up the processor.
#pragma once

// OsSleep(0) gives the rest of the time slice to another ready thread;
// OsSleep(n) suspends the caller for at least n milliseconds.
void OsSleep(int milliseconds);
