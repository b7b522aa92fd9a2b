// A window class whose procedure records every message it gets, for the
// window system tests.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/window/window_types.h"

struct RecordedMessage {
    OsWindow* window;
    uint32_t message;
    OsWParam wParam;
    OsLParam lParam;
};

// The recorded messages, oldest first.
std::vector<RecordedMessage>& Recorded();
// Only the messages with one of the given ids.
std::vector<RecordedMessage> RecordedOf(std::initializer_list<uint32_t> ids);
// The ids in order, for order checks.
std::vector<uint32_t> RecordedIds(std::initializer_list<uint32_t> ids);

// What the procedure answers besides recording: by default the default
// window procedure's answer.
extern OsResult (*g_recorderHook)(OsWindow*, uint32_t, OsWParam, OsLParam, int* handled);

// Registers "RecorderClass" with CS_HREDRAW | CS_VREDRAW.
void RegisterRecorderClass(void);
// A window of the class with a caption (0x80CA0000 / 0x300), hidden, window
// rectangle (x, y, width, height).
OsWindow* CreateRecorderWindow(int x, int y, int width, int height);
// Peeks and dispatches until the queue is empty; returns how many.
int DispatchAll(void);
