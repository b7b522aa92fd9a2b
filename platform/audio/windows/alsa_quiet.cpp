// Windows has no ALSA, so SDL's probe of the sound system writes nothing of
// its own to standard error.
#include "platform/audio/audio_internal.h"

void QuietAlsaErrors(void) {}
