#include <SDL2/SDL.h>
#include <cstdlib>

#include "platform/window/window_internal.h"

static bool HasValue(const char* variable) {
    const char* value = getenv(variable);
    return value != nullptr && value[0] != '\0';
}

void ChooseVideoDriver(void) {
    // With neither a Wayland display named nor a runtime directory to find
    // one in, Wayland cannot be reached and its probe would only print an
    // error on the terminal; X11 comes next in SDL's own order anyway.
    if (!HasValue("SDL_VIDEODRIVER") && !HasValue("WAYLAND_DISPLAY") && !HasValue("XDG_RUNTIME_DIR"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
}
