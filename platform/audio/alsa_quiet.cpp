// Quiets ALSA's own error lines (Linux).
#include <dlfcn.h>

#include "platform/audio/audio_internal.h"

namespace {

// ALSA's own error report: where and what, printf-style.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format,
                                  ...);

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

// On a machine without a sound card, ALSA's probe of its default device
// writes its own "ALSA lib ..." lines to standard error before SDL gives up
// on it, in the middle of our log's lines there. What the failure means
// reaches the log through SDL's error text and the fallback line, so ALSA's
// report is dropped. libasound is found at run time, not linked: without it
// there is nothing to quiet. It stays loaded, as the handler must.
void QuietAlsaErrors(void) {
    static int done;
    if (done) return;
    done = 1;
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return;
    auto setHandler = reinterpret_cast<int (*)(AlsaErrorHandler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (setHandler) setHandler(IgnoreAlsaError);
}
