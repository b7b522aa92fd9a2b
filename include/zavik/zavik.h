// Zavik: the public entries an application calls.
//
// Texts are Shift-JIS byte strings, or UTF-8 ones after
// SetTextEncoding(ZV_ENCODING_UTF8). Results are 0 for success and -1 for
// failure unless an entry says otherwise; handles are plain ints, -1 for none.
#pragma once

#include <cstdint>

// Life of the framework.
int ChangeWindowMode(int windowed);   // 1 windowed, 0 full screen
int InitLibrary(void);
int EndLibrary(void);

// Messages and time.
int PumpMessages(void);               // 0 go on, -1 the program is to end
void WaitWhileInactive(void);
int WaitMilliseconds(int milliseconds);
int GetMillisecondCount(void);

// Text encodings and the window title.

/// The encodings SetTextEncoding takes.
enum { ZV_ENCODING_SHIFT_JIS = 0, ZV_ENCODING_UTF8 = 1 };

/// Chooses the encoding of every text a program hands over or gets back:
/// drawn strings and formats (DrawTextWithFont, DrawFormattedText), face
/// names (CreateFontToHandle, SetDefaultFontSize, GetFontInfo's output),
/// file names (LoadSoundFile, LoadGraphicFile) and the window title
/// (SetMainWindowTitle). Works before InitLibrary, after it, and between
/// any two calls; the log stays Shift-JIS. In UTF-8, text draws every
/// character the font has; bytes that are no well-formed UTF-8 (overlong
/// forms, surrogates, cut sequences) draw as U+FFFD, one per bad part.
/// @param encoding ZV_ENCODING_SHIFT_JIS (the default) or ZV_ENCODING_UTF8.
/// @return 0, or -1 for any other value (the encoding stays as it was).
int SetTextEncoding(int encoding);

/// The encoding SetTextEncoding chose.
/// @return ZV_ENCODING_SHIFT_JIS or ZV_ENCODING_UTF8.
int GetTextEncoding(void);

/// Sets the title of the main window, in the current text encoding. Works
/// before InitLibrary (the window is made with it; the title also names the
/// window's class, as the first title always has) and after it (the window
/// shows it at once). The default title is "Zavik".
/// @param title a string of up to 255 bytes once in UTF-8; not null.
/// @return 0, or -1 for a null or longer title (with a log line while the
///         library runs); the title stays as it was then.
int SetMainWindowTitle(const char* title);

// Sound.
int LoadSoundFile(const char* fileName, int bufferCount, int unused);
int LoadSoundFromMemory(const void* fileImage, int imageSize, int bufferCount, int unused);
int StartSound(int soundHandle, int playType, int fromTop);
int StopSound(int soundHandle);
int IsSoundPlaying(int soundHandle);
int SetSoundPlayPosition(int milliseconds, int soundHandle);
int GetSoundPlayPosition(int soundHandle);
int DeleteSoundHandle(int soundHandle);   // stops the sound first
int DeleteAllSoundHandles(void);

// Keyboard: DirectInput scan codes (0x01 Escape, 0x19 P).
int IsKeyDown(int keyCode);

// Screen. Draw targets: -2 back screen, -4 front screen, or a graphic.
int ChangeScreenMode(int width, int height, int colorBits, int forceFlag, int refreshRate);
int QueryVirtualScreenState(int* width, int* height, int* colorBits);   // each pointer may be null
// 1 (default): presenting waits for the vertical blank. The device takes it
// when it is created: call it before InitLibrary (called later, it changes
// nothing until a screen mode change creates the device again).
int SetPresentWait(int flag);
int GetPresentWait(void);
int SetDrawTarget(int target);
int SetDrawRegion(int left, int top, int right, int bottom);   // clips all drawing
int ClearDrawTarget(void);
int PresentScreen(void);

// Graphics: handles to pictures held in textures.
typedef void (*GraphicsRestoreFunction)(void);
int SetCreateGraphicColorBits(int bits);          // 16 or 32; 0 follows the screen
int SetCreateGraphicAlphaChannel(int flag);
int SetCreateGraphicColorKey(int flag);
int SetCreateGraphicTransparentColor(uint32_t color);   // 0x00RRGGBB
int CreateBlankGraphic(int width, int height, int flag);
int CreateSubGraphic(int x, int y, int width, int height, int source);
int LoadGraphicFile(const char* fileName);   // BMP, TGA, PNG or JPEG; read again after a device rebuild
int DeleteGraphic(int handle);
int DeleteAllGraphics(void);
int GetGraphicSize(int handle, int* width, int* height);   // -2 and -4 give the screen size
int FillGraphic(int handle, int red, int green, int blue, int alpha);
int SetGraphicDeleteNotify(int handle, int* notify);        // *notify becomes 1 at deletion
int SetGraphicsRestoreCallback(GraphicsRestoreFunction function);   // refills graphics after a device rebuild

// Drawing state: blend mode 0 none, 1 alpha, 2 add, 3 subtract, 4 multiply.
int SetBlendMode(int mode, int param);                // param 0..255
int SetDrawTint(int red, int green, int blue);
void SetTintFromColor(uint32_t color);
int SetBlendSourceGraphic(int handle, int param1, int param2);   // -1: none
int SetTextureFilterMode(int mode);                   // 0 point, 1 bilinear, 2 anisotropic

// Drawing. right < left or bottom < top mirrors a stretched picture.
int DrawGraphicAt(int x, int y, int handle, int transparent);
int DrawGraphicPart(int x, int y, int sourceX, int sourceY, int width, int height, int handle, int transparent,
                    int mirror);
int DrawGraphicStretched(int left, int top, int right, int bottom, int handle, int transparent);
int DrawGraphicPartStretched(int left, int top, int right, int bottom, int sourceX, int sourceY, int width,
                             int height, int handle, int transparent);
// The graphic's top-left, top-right, bottom-left and bottom-right corners.
int DrawGraphicQuad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int handle,
                    int transparent);
int DrawFilledBox(int left, int top, int right, int bottom, uint32_t color);

// Colors: MakeColor gives the value the drawing calls take.
uint32_t MakeColor(int red, int green, int blue);
int SplitColor(uint32_t value, int* red, int* green, int* blue);

// Fonts and text. -1 asks for the default of any int argument and font.
int CreateFontToHandle(const char* faceName, int size, int thickness, int fontType, int charsetIndex,
                       int edgeSize, int italic, int slotIndex, int checkNumber);
int DeleteFontHandle(int fontHandle);
int SetDefaultFontSize(const char* faceName, int size, int thickness);
int SetFontSpacing(int spacing, int fontHandle);
int SetFontDeleteNotify(int fontHandle, int* notify);
int GetFontInfo(char* faceName, int* size, int* thickness, int fontHandle);   // each pointer may be null
int GetFontSize(int fontHandle);
int GetDefaultFontHandle(void);
int IsFontHandleValid(int value);
int DrawTextWithFont(int x, int y, const char* text, uint32_t color, int fontHandle, uint32_t edgeColor);
int DrawFormattedText(int x, int y, uint32_t color, const char* format, ...);
