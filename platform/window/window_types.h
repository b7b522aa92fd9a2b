// The basic types of the window system: window handles, message parameters,
// rectangles and the window procedure. Numeric values of message ids, style
// bits and command codes are the Win32 ones (window_constants.h), so code
// written against the Win32 calls reads the same here.
#pragma once

#include <cstdint>

struct OsWindow;
struct OsDeviceContext;

typedef uintptr_t OsWParam;
typedef intptr_t OsLParam;
typedef intptr_t OsResult;

typedef OsResult (*OsWindowProc)(OsWindow* window, uint32_t message, OsWParam wParam, OsLParam lParam);

struct OsRect {
    int left, top, right, bottom;
};

struct OsPoint {
    int x, y;
};

struct OsMessage {
    OsWindow* window;   // null for messages posted to the thread (WM_QUIT)
    uint32_t message;
    OsWParam wParam;
    OsLParam lParam;
    uint32_t time;      // OsMultimediaTime when the message was queued
};

// Packing of two 16-bit words into an lParam, as WM_MOVE and WM_SIZE carry
// them; the low word is the first value.
inline OsLParam OsMakeLParam(int low, int high) {
    return (OsLParam)(uint32_t)(((uint32_t)(uint16_t)low) | ((uint32_t)(uint16_t)high << 16));
}
inline int OsLowWord(uintptr_t value) { return (int)(value & 0xFFFF); }
inline int OsHighWord(uintptr_t value) { return (int)((value >> 16) & 0xFFFF); }
// The signed coordinates of WM_MOVE and mouse messages.
inline int OsSignedLowWord(uintptr_t value) { return (int)(int16_t)(value & 0xFFFF); }
inline int OsSignedHighWord(uintptr_t value) { return (int)(int16_t)((value >> 16) & 0xFFFF); }
