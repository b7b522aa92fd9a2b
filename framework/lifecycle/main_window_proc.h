// The main window's procedure: what each window message does to graphics,
// input and the window. The start-up hands it to the main window.
#pragma once

#include <cstdint>

#include "platform/window/window_types.h"

OsResult MainWindowProc(OsWindow* window, uint32_t message, OsWParam wParam, OsLParam lParam);
