// Time bases and waits.
#pragma once

#include <cstdint>

struct FileDate {
    int year, month, day, hour, minute, second;
};

int64_t GetMicrosecondCount(int useProcessorCounter);
int GetLocalDateTime(FileDate* out);
// Raises the timer resolution and decides between the performance counter
// and the millisecond timer with a message-pumping probe of up to a second.
// Called by main-window creation.
int ProbeTimerPrecision(void);
