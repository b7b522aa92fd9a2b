// The frame rate PresentScreen keeps when the program sets one, and the
// length of the last frame, on the platform's clock and sleep.
#pragma once

// Before a present: sleeps until the next frame is due (at once when no
// rate is set).
void WaitForFrameDue(void);
// After a present: the frame's length is taken and the next one falls due.
void MarkFramePresented(void);
