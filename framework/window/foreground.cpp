#include "framework/window/main_window.h"
#include "platform/window/system_parameters.h"
#include "platform/window/window_activation.h"
#include "platform/window/window_constants.h"
#include "platform/window/window_geometry.h"

// The foreground lock time-out is lifted for the moment of the switch, so
// the system lets the program take the foreground.
void ForceForegroundWindow(OsWindow* window, int topmost) {
    uint32_t timeout = 0;
    OsSystemParametersInfo(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0);
    OsSystemParametersInfo(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, SPIF_SENDCHANGE);
    OsSetForegroundWindow(window);
    OsSystemParametersInfo(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, (void*)(uintptr_t)timeout, SPIF_SENDCHANGE);
    if (topmost == 1) OsSetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOREDRAW | SWP_NOMOVE | SWP_NOSIZE);
}
