// WaitMilliseconds lives with the message pump: the wait keeps the window
// answering by pumping messages between its 1 ms sleeps.
#include "framework/core/timing.h"
#include "framework/window/message_pump.h"
#include "platform/os/sleep.h"
#include "zavik/zavik.h"

int WaitMilliseconds(int milliseconds) {
    int start = GetMillisecondCount();
    if (PumpMessagesInFrame() != 0) return 0;
    // Measured as time passed since the start, so a wait across the wrap of
    // the 31-bit counter ends on time instead of waiting for the next wrap.
    while (ElapsedMilliseconds(start, GetMillisecondCount()) < milliseconds) {
        OsSleep(1);
        if (PumpMessagesInFrame() != 0) return 0;
    }
    return 0;
}
