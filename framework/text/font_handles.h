// Font handles.
#pragma once

// Every int argument: -1 = default or automatic.
int CreateFontToHandle(const char* faceName, int size, int thickness, int fontType, int charsetIndex,
                       int edgeSize, int italic, int slotIndex, int checkNumber);
int DeleteFontHandle(int fontHandle);
