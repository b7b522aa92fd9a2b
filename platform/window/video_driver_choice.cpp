#include "platform/window/video_driver_choice.h"

#include <SDL2/SDL.h>
#include <cstdlib>

static bool HasValue(const char* variable) {
    const char* value = getenv(variable);
    return value != nullptr && value[0] != '\0';
}

// With neither a Wayland display named nor a runtime directory to find one
// in, Wayland cannot be reached and its probe would only print an error on
// the terminal; X11 comes next in SDL's own order anyway.
void ChooseDefaultVideoDriver(void) {
    if (!HasValue("SDL_VIDEODRIVER") && !HasValue("WAYLAND_DISPLAY") && !HasValue("XDG_RUNTIME_DIR"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
}
