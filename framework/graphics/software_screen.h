// The software path's screen: a software image in system memory that is
// cleared and drawn into by the framework and copied to the window's client
// area, with two images of its size that serve as format templates.
#pragma once

#include "framework/image/mem_img.h"

struct SoftwareScreen {
    MemImgHeader primary;
    MemImgHeader plainTemplate;
    MemImgHeader alphaTemplate;
    MemImgHeader* drawImage;    // where software drawing goes; null: nowhere
};

extern SoftwareScreen g_SoftwareScreen;

// Ends the process when the primary image cannot be made.
void CreatePrimarySoftImage(void);
void ReleasePrimarySoftImage(void);
int IsPrimarySoftImageValid(void);
// Fills the whole draw image with the clear color.
void ClearSoftwareDrawImage(void);
// Drawing goes into the graphic's image, or the screen's for null.
void SelectSoftwareDrawImage(MemImgHeader* graphicImage);
// A graphic's image that goes away no longer takes drawing.
void ForgetSoftwareDrawImage(const MemImgHeader* graphicImage);
void WaitVerticalBlankSoft(void);
// Copies the picture to the window: the screen's source rectangle onto
// (0, 0, destination width, destination height) of the client area.
int PresentPrimarySoftImage(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight,
                            int halfSize);
