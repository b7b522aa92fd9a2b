// The software path's screen: a picture in system memory that is cleared
// and drawn into by the framework and copied to the window's client area.
#pragma once

#include <cstdint>

struct SoftwareScreen {
    void* pixels;
    int width, height;
    int pitch;          // bytes per row
    int bitsPerPixel;   // 16 (R5G6B5) or 32 (X8R8G8B8)
};

extern SoftwareScreen g_SoftwareScreen;

// Ends the process when the memory is not there.
void CreatePrimarySoftImage(void);
void ReleasePrimarySoftImage(void);
int IsPrimarySoftImageValid(void);
// Fills the whole picture with the clear color.
void ClearPrimarySoftImage(void);
void WaitVerticalBlankSoft(void);
// Copies the picture to the window: the source rectangle of the screen onto
// (0, 0, destination width, destination height) of the client area.
int PresentPrimarySoftImage(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight,
                            int halfSize);
