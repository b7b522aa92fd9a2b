// The frame clock behind PresentScreen: the last frame's length and, when
// the program asks for a frame rate, how long a present waits to keep it.
// Pure arithmetic on times handed in, so the pacing is the same whatever the
// clock and the sleep that drive it.
#pragma once

#include <cstdint>

struct FramePacing {
    int rate;                // frames per second asked for; 0 paces nothing
    int64_t lastPresent;     // nanoseconds of the clock at the last present; 0 before the first
    int64_t due;             // when the next present is due, nanoseconds
    int frameMicroseconds;   // the time between the two latest presents
};

enum { MAX_FRAME_RATE = 1000 };

// How long a present at `now` waits before it shows the picture, in
// nanoseconds: 0 unless a rate is set and the present comes early.
int64_t FramePacingDelay(const FramePacing* pacing, int64_t now);
// A present happened at `now`: the frame's length is taken and the next
// present falls due one period after this one was due, so waits rounded to
// the sleep's millisecond still keep the rate on average. A present more
// than a period late starts the count afresh instead of rushing to catch up.
void FramePacingPresented(FramePacing* pacing, int64_t now);
