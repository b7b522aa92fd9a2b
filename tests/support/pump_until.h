// A wait for a state the framework reaches while it handles messages.
#pragma once

#include "platform/os/sleep.h"
#include "zavik/zavik.h"

namespace zt {

// Pumps, then asks, until the condition holds or about ten seconds have
// passed. The pump comes before each question: a state that changes only
// during a pump is never read as it was before the change the test made.
template <typename Condition>
bool PumpUntil(Condition condition) {
    for (int i = 0; i < 1000; ++i) {
        PumpMessages();
        if (condition()) return true;
        OsSleep(10);
    }
    return false;
}

}  // namespace zt
