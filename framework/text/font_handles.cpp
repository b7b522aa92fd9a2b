// Font handle creation and deletion, which the text subsystem fills in later:
// no font can be made yet, so every handle is invalid.
#include "framework/text/font_handles.h"

int CreateFontToHandle(const char*, int, int, int, int, int, int, int, int) { return -1; }

int DeleteFontHandle(int) { return -1; }
