/*
 * ConnectLayers hands the lower layers the higher-layer functions they call. The fatal exit gets
 * the shutdown sequence, the message pump gets joypad vibration, and the frame end gets the input
 * edge taker. The graphics device gets its font and input listeners, the window screen gets its
 * size, region and rebuild calls, and the mouse gets the client-to-screen mapping.
 */
#include "framework/lifecycle/layer_wiring.h"

#include "framework/diag/fatal_exit.h"
#include "framework/graphics/graphics_device.h"
#include "framework/graphics/screen_mode.h"
#include "framework/graphics/screen_point.h"
#include "framework/graphics/window_redraw.h"
#include "framework/input/input_activation.h"
#include "framework/input/input_devices.h"
#include "framework/input/mouse_input.h"
#include "framework/lifecycle/lifecycle.h"
#include "framework/text/font_handles.h"
#include "framework/window/message_pump.h"
#include "framework/window/window_screen.h"

// Fits ChangeScreenMode to the no-argument shape that WindowScreenCalls takes.
static int RebuildScreen(void) { return ChangeScreenMode(-1, -1, -1, 1, -1); }

// Fits GetFontInfo to the listener shape by always asking about the default font handle.
static int GetDefaultFont(char* face, int* size, int* thickness) {
    return GetFontInfo(face, size, thickness, GetDefaultFontHandle());
}

void ConnectLayers(void) {
    SetFatalExitShutdown(RunShutdownSequence);
    SetPumpService(UpdateJoypadVibration);
    SetFrameEndService(TakeFrameInputEdges);
    // Static, so the address passed down stays valid after ConnectLayers returns.
    static const GraphicsDeviceListeners graphics = {InitFonts,      EndFonts,           RecreateAllFonts,
                                                     GetDefaultFont, SetDefaultFontSize, EndInput};
    SetGraphicsDeviceListeners(&graphics);
    static const WindowScreenCalls screen = {QueryScreenSize, ReapplyDrawRegion, RebuildScreen};
    SetWindowScreenCalls(&screen);
    SetMousePointMapping(ClientPointToScreen);
}
