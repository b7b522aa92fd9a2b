/*
 * Turns the present times handed in into the last frame's length and the next due time, and tells
 * a present how long to wait until then.
 */
#include "framework/core/frame_pacing.h"

enum : int64_t { NANOSECONDS_PER_SECOND = 1000000000 };

int64_t FramePacingDelay(const FramePacing* pacing, int64_t now) {
    if (pacing->rate <= 0 || pacing->lastPresent == 0) return 0;
    return pacing->due > now ? pacing->due - now : 0;
}

void FramePacingPresented(FramePacing* pacing, int64_t now) {
    if (pacing->lastPresent != 0) {
        int64_t length = (now - pacing->lastPresent) / 1000;
        pacing->frameMicroseconds = length > INT32_MAX ? INT32_MAX : (int)length;
    }
    pacing->lastPresent = now;
    if (pacing->rate <= 0) return;
    int64_t period = NANOSECONDS_PER_SECOND / pacing->rate;
    // At 60 frames a second the period is 16666666 ns: a present 5 ms after its due time keeps the
    // schedule, while one 20 ms late restarts it from now.
    int onTime = pacing->due != 0 && now - pacing->due < period;
    pacing->due = onTime ? pacing->due + period : now + period;
}
