// String drawing, which the text subsystem fills in later: nothing can be
// drawn yet.
#include "zavik/zavik.h"

int DrawFormattedText(int, int, uint32_t, const char*, ...) { return -1; }
