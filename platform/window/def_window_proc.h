// The default handling of messages a window procedure passes on.
//   WM_CLOSE        destroys the window
//   WM_PAINT        begins and ends painting, which empties the update region
//   WM_ERASEBKGND   fills the client area with the class brush (1 when filled)
//   WM_SETCURSOR    in the client area: sets the class cursor, returns 1
//   WM_SYSKEYDOWN   Alt+F4 sends WM_SYSCOMMAND SC_CLOSE
//   WM_NCHITTEST    HTCLIENT
//   WM_SYSCOMMAND   SC_CLOSE sends WM_CLOSE, SC_MINIMIZE / SC_RESTORE show the
//                   window so; the screen saver and monitor power-off have
//                   nothing to start on this system
//   anything else   0
#pragma once

#include <cstdint>

#include "platform/window/window_types.h"

OsResult OsDefWindowProc(OsWindow* window, uint32_t message, OsWParam wParam, OsLParam lParam);
