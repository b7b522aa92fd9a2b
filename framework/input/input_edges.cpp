// Key and mouse button edges per frame: the window system gathers every
// press and release as it arrives, and each PumpMessages takes what came
// since the last one as the frame's, so a press shorter than a frame still
// reads as pressed (and released) in the frame it fell in.
#include <cstdint>

#include "framework/core/system_state.h"
#include "framework/diag/log.h"
#include "framework/input/input_devices.h"
#include "platform/window/keyboard_state.h"
#include "platform/window/mouse_state.h"
#include "zavik/zavik.h"

void TakeFrameInputEdges(void) {
    OsTakeKeyEdges(g_Input.keysPressed, g_Input.keysReleased);
    OsTakeMouseButtonEdges(&g_Input.mousePressed, &g_Input.mouseReleased);
}

static int KeyEdge(int keyCode, const unsigned char edges[256]) {
    if (keyCode < 0 || keyCode > 255) return WriteLogFormat("キーコード %d は 0 から 255 の間ではありません\n", keyCode);
    if (!IsLibraryRunning()) return 0;
    return edges[keyCode] != 0 ? 1 : 0;
}

int IsKeyPressed(int keyCode) { return KeyEdge(keyCode, g_Input.keysPressed); }

int IsKeyReleased(int keyCode) { return KeyEdge(keyCode, g_Input.keysReleased); }

int GetMouseInputPressed(void) { return IsLibraryRunning() ? (int)g_Input.mousePressed : -1; }

int GetMouseInputReleased(void) { return IsLibraryRunning() ? (int)g_Input.mouseReleased : -1; }
