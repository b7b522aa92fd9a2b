#include "framework/graphics/screen_point.h"

#include <cstdint>

#include "framework/graphics/graphics_state.h"
#include "framework/graphics/screen_control.h"

// The screen coordinate of a client coordinate on one axis: the pixel whose
// span holds the point, rounded down also left of the picture.
static int MapAxis(int client, int sourceLow, int sourceHigh, int destinationLow, int destinationHigh) {
    int64_t sourceSize = sourceHigh - sourceLow, destinationSize = destinationHigh - destinationLow;
    if (sourceSize <= 0 || destinationSize <= 0) return client;
    int64_t scaled = (int64_t)(client - destinationLow) * sourceSize;
    int64_t quotient = scaled / destinationSize;
    if (scaled % destinationSize != 0 && scaled < 0) quotient--;
    return (int)(sourceLow + quotient);
}

int ClientPointToScreen(int clientX, int clientY, int* x, int* y) {
    if (x == nullptr || y == nullptr) return -1;
    if (!g_Screen.started) {
        *x = clientX;
        *y = clientY;
        return 0;
    }
    OsRect source, destination;
    if (GetPresentationRects(&source, &destination) != 0) return -1;
    *x = MapAxis(clientX, source.left, source.right, destination.left, destination.right);
    *y = MapAxis(clientY, source.top, source.bottom, destination.top, destination.bottom);
    return 0;
}
