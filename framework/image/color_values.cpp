// Color values of the screen format, which the pixel-format layer fills in
// later. No 16-bit screen exists yet, so every color is X8R8G8B8.
#include "zavik/zavik.h"

uint32_t MakeColor(int red, int green, int blue) {
    return 0xFF000000u | (static_cast<uint32_t>(red & 0xFF) << 16) | (static_cast<uint32_t>(green & 0xFF) << 8) |
           static_cast<uint32_t>(blue & 0xFF);
}
