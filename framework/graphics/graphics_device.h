// The graphics device: start-up, shutdown and the screen settings.
#pragma once

#include "zavik/zavik.h"

struct DisplayModeRecord {
    int width, height, colorBits, refreshRate;
};

// What the layers above graphics do as the device comes and goes: fonts live
// on the device, and input is ended by a rebuild. Handed down at start-up; a
// null entry does nothing.
struct GraphicsDeviceListeners {
    int (*startFonts)(void);
    int (*endFonts)(void);
    int (*recreateFonts)(void);
    // The default font's face, size and thickness, kept across a mode change.
    int (*getDefaultFont)(char* face, int* size, int* thickness);
    int (*setDefaultFont)(const char* face, int size, int thickness);
    int (*endInput)(void);
};
void SetGraphicsDeviceListeners(const GraphicsDeviceListeners* listeners);
const GraphicsDeviceListeners* GetGraphicsDeviceListeners(void);

int InitGraphics(void);
int EndGraphics(void);
// The device objects of the chosen path; also used by the device restore.
int CreateGraphicsDevices(void);
int ReleaseGraphicsDevices(void);
int AllowDirect3D9(int allow);
// 1 unless Direct3D 9 use was switched off before start-up.
int IsDirect3D9Allowed(void);
int QueryScreenSize(int* width, int* height);
int QueryColorBitDepth(void);
// Tells the image layer the screen depth and device path in force; called
// after every change of either.
void TellImageScreenFormat(void);
int CountDisplayModes(void);
// Fills out with mode index (all fields -1 when out of range) and returns it.
DisplayModeRecord* GetDisplayModeEntry(DisplayModeRecord* out, int index);
void* GetDirectDrawObject(void);
