// Screen control: where drawing goes (the back screen -2, the front screen
// -4 presented every 32 ms, or a drawable graphic), the draw area that clips
// all drawing, clearing the target and showing the picture.
#pragma once

#include "platform/window/window_types.h"
#include "zavik/zavik.h"

enum { FRONT_SCREEN_TIMER_ID = 0x7FFF, FRONT_SCREEN_PERIOD_MS = 32 };

// After a device rebuild: binds the draw target again; when it cannot be
// drawn into any more, logs so and refuses drawing until the next
// successful SetDrawTarget.
void SelectDrawTargetAgain(void);
// Shows the picture at once: what PresentScreen does without the frame
// pacing and without counting a frame, for the framework's own repaints.
// 0, or -1 when it cannot be shown.
int ShowScreenNow(void);
// The front-screen timer's tick.
int PresentFrontScreen(void);
// 1 while the 320 x 240 picture is shown enlarged on a 640 x 480 screen.
int IsHalfSizeScreenActive(void);
// What PresentScreen shows: the source rectangle of the screen and the
// destination rectangle of the main window's client area it lands on.
// 0, or -1 when the client area cannot be read.
int GetPresentationRects(OsRect* source, OsRect* destination);
