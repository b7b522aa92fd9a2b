// The graphics restore function registration, which the graphic-handle layer
// fills in later; for now it only remembers the function.
#include "framework/graphics/graphic_handles.h"

static GraphicsRestoreFunction g_RestoreFunction;

int SetGraphicsRestoreCallback(GraphicsRestoreFunction function) {
    g_RestoreFunction = function;
    return 0;
}
