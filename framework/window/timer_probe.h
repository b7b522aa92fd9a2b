// The timer probe that main-window creation runs.
#pragma once

// Raises the timer resolution and decides between the performance counter
// and the millisecond timer with a message-pumping probe of up to a second.
int ProbeTimerPrecision(void);
