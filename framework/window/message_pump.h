// The message pump behind the public PumpMessages entry.
#pragma once

// One pass of message processing without the framework lock; 0 to go on,
// -1 once the program is to end.
int PumpMessagesBody(void);
