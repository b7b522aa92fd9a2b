// Zavik: the public entries an application calls.
//
// Texts are Shift-JIS byte strings. Results are 0 for success and -1 for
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

/// Key codes for IsKeyDown: keyboard scan codes, the numbering of the key
/// positions (not of the characters they type). ZV_KEY_A is the key where A
/// sits on a US or Japanese keyboard, whatever the layout prints on it.
enum ZvKeyCode {
    ZV_KEY_ESCAPE = 0x01,
    ZV_KEY_1 = 0x02,
    ZV_KEY_2 = 0x03,
    ZV_KEY_3 = 0x04,
    ZV_KEY_4 = 0x05,
    ZV_KEY_5 = 0x06,
    ZV_KEY_6 = 0x07,
    ZV_KEY_7 = 0x08,
    ZV_KEY_8 = 0x09,
    ZV_KEY_9 = 0x0A,
    ZV_KEY_0 = 0x0B,
    ZV_KEY_MINUS = 0x0C,
    ZV_KEY_EQUALS = 0x0D,
    ZV_KEY_BACKSPACE = 0x0E,
    ZV_KEY_TAB = 0x0F,
    ZV_KEY_Q = 0x10,
    ZV_KEY_W = 0x11,
    ZV_KEY_E = 0x12,
    ZV_KEY_R = 0x13,
    ZV_KEY_T = 0x14,
    ZV_KEY_Y = 0x15,
    ZV_KEY_U = 0x16,
    ZV_KEY_I = 0x17,
    ZV_KEY_O = 0x18,
    ZV_KEY_P = 0x19,
    ZV_KEY_LEFT_BRACKET = 0x1A,
    ZV_KEY_RIGHT_BRACKET = 0x1B,
    ZV_KEY_RETURN = 0x1C,
    ZV_KEY_LEFT_CONTROL = 0x1D,
    ZV_KEY_A = 0x1E,
    ZV_KEY_S = 0x1F,
    ZV_KEY_D = 0x20,
    ZV_KEY_F = 0x21,
    ZV_KEY_G = 0x22,
    ZV_KEY_H = 0x23,
    ZV_KEY_J = 0x24,
    ZV_KEY_K = 0x25,
    ZV_KEY_L = 0x26,
    ZV_KEY_SEMICOLON = 0x27,
    ZV_KEY_APOSTROPHE = 0x28,
    ZV_KEY_GRAVE = 0x29,  ///< ` and ~; 半角/全角 on Japanese keyboards
    ZV_KEY_LEFT_SHIFT = 0x2A,
    ZV_KEY_BACKSLASH = 0x2B,
    ZV_KEY_Z = 0x2C,
    ZV_KEY_X = 0x2D,
    ZV_KEY_C = 0x2E,
    ZV_KEY_V = 0x2F,
    ZV_KEY_B = 0x30,
    ZV_KEY_N = 0x31,
    ZV_KEY_M = 0x32,
    ZV_KEY_COMMA = 0x33,
    ZV_KEY_PERIOD = 0x34,
    ZV_KEY_SLASH = 0x35,
    ZV_KEY_RIGHT_SHIFT = 0x36,
    ZV_KEY_PAD_MULTIPLY = 0x37,
    ZV_KEY_LEFT_ALT = 0x38,
    ZV_KEY_SPACE = 0x39,
    ZV_KEY_CAPS_LOCK = 0x3A,
    ZV_KEY_F1 = 0x3B,
    ZV_KEY_F2 = 0x3C,
    ZV_KEY_F3 = 0x3D,
    ZV_KEY_F4 = 0x3E,
    ZV_KEY_F5 = 0x3F,
    ZV_KEY_F6 = 0x40,
    ZV_KEY_F7 = 0x41,
    ZV_KEY_F8 = 0x42,
    ZV_KEY_F9 = 0x43,
    ZV_KEY_F10 = 0x44,
    ZV_KEY_NUM_LOCK = 0x45,
    ZV_KEY_SCROLL_LOCK = 0x46,
    ZV_KEY_PAD_7 = 0x47,
    ZV_KEY_PAD_8 = 0x48,
    ZV_KEY_PAD_9 = 0x49,
    ZV_KEY_PAD_MINUS = 0x4A,
    ZV_KEY_PAD_4 = 0x4B,
    ZV_KEY_PAD_5 = 0x4C,
    ZV_KEY_PAD_6 = 0x4D,
    ZV_KEY_PAD_PLUS = 0x4E,
    ZV_KEY_PAD_1 = 0x4F,
    ZV_KEY_PAD_2 = 0x50,
    ZV_KEY_PAD_3 = 0x51,
    ZV_KEY_PAD_0 = 0x52,
    ZV_KEY_PAD_PERIOD = 0x53,
    ZV_KEY_EXTRA_BACKSLASH = 0x56,  ///< the key left of Z on ISO keyboards
    ZV_KEY_F11 = 0x57,
    ZV_KEY_F12 = 0x58,
    ZV_KEY_F13 = 0x64,
    ZV_KEY_F14 = 0x65,
    ZV_KEY_F15 = 0x66,
    ZV_KEY_KANA = 0x70,        ///< Japanese かな
    ZV_KEY_RO = 0x73,          ///< Japanese ろ (backslash and underscore)
    ZV_KEY_CONVERT = 0x79,     ///< Japanese 変換
    ZV_KEY_NO_CONVERT = 0x7B,  ///< Japanese 無変換
    ZV_KEY_YEN = 0x7D,         ///< Japanese ¥
    ZV_KEY_PAD_EQUALS = 0x8D,
    ZV_KEY_PREVIOUS_TRACK = 0x90,
    ZV_KEY_AT = 0x91,     ///< Japanese @; see IsKeyDown
    ZV_KEY_COLON = 0x92,  ///< Japanese :; see IsKeyDown
    ZV_KEY_NEXT_TRACK = 0x99,
    ZV_KEY_PAD_ENTER = 0x9C,  ///< the numeric pad's Enter
    ZV_KEY_RIGHT_CONTROL = 0x9D,
    ZV_KEY_MUTE = 0xA0,
    ZV_KEY_CALCULATOR = 0xA1,
    ZV_KEY_PLAY_PAUSE = 0xA2,
    ZV_KEY_MEDIA_STOP = 0xA4,
    ZV_KEY_VOLUME_DOWN = 0xAE,
    ZV_KEY_VOLUME_UP = 0xB0,
    ZV_KEY_WEB_HOME = 0xB2,
    ZV_KEY_PAD_COMMA = 0xB3,
    ZV_KEY_PAD_DIVIDE = 0xB5,
    ZV_KEY_PRINT_SCREEN = 0xB7,
    ZV_KEY_RIGHT_ALT = 0xB8,
    ZV_KEY_PAUSE = 0xC5,
    ZV_KEY_HOME = 0xC7,
    ZV_KEY_UP = 0xC8,
    ZV_KEY_PAGE_UP = 0xC9,
    ZV_KEY_LEFT = 0xCB,
    ZV_KEY_RIGHT = 0xCD,
    ZV_KEY_END = 0xCF,
    ZV_KEY_DOWN = 0xD0,
    ZV_KEY_PAGE_DOWN = 0xD1,
    ZV_KEY_INSERT = 0xD2,
    ZV_KEY_DELETE = 0xD3,
    ZV_KEY_LEFT_SUPER = 0xDB,   ///< the left Windows (Super) key
    ZV_KEY_RIGHT_SUPER = 0xDC,  ///< the right Windows (Super) key
    ZV_KEY_MENU = 0xDD,         ///< the application (context menu) key
    ZV_KEY_POWER = 0xDE,
    ZV_KEY_SLEEP = 0xDF,
};

/// Whether a key is held down. Keys are read by position; only where the
/// framework reads them from the system's virtual keys (a reported Windows
/// Vista or later) do the Japanese layout's ZV_KEY_AT and ZV_KEY_COLON occur.
/// @param keyCode a ZV_KEY_* code, 0..255.
/// @return 1 while the key is down, 0 otherwise (and for codes outside
///   0..255). The first call after input was stopped starts it again and
///   answers with that start's result (0, or -1).
int IsKeyDown(int keyCode);

/// Mouse buttons in the mask GetMouseInput returns.
enum ZvMouseButton {
    ZV_MOUSE_INPUT_LEFT = 0x01,
    ZV_MOUSE_INPUT_RIGHT = 0x02,
    ZV_MOUSE_INPUT_MIDDLE = 0x04,
    ZV_MOUSE_INPUT_X1 = 0x08,  ///< the first side button (back)
    ZV_MOUSE_INPUT_X2 = 0x10,  ///< the second side button (forward)
};

/// Where the mouse pointer was last seen over the main window, in the
/// screen's coordinates: the ones drawing uses, whatever the window scale, a
/// half-size screen or full screen.
/// @param x, y receive the position; each may be null. A pointer dragged
///   out of the window or beyond the picture lies outside the screen.
/// @return 0, or -1 before InitLibrary and while the pointer has not yet
///   been over the main window.
int GetMousePoint(int* x, int* y);
/// The mouse buttons held now.
/// @return a mask of ZV_MOUSE_INPUT_* bits (0 when none is held), or -1
///   before InitLibrary or when the mouse cannot be read (logged).
int GetMouseInput(void);
/// How far the wheel turned since the last call, in whole notches; a part
/// of a notch is kept for the next call.
/// @return notches, positive away from the user, negative towards; 0 also
///   before InitLibrary and when the mouse cannot be read.
int GetMouseWheelRotation(void);
/// Shows or hides the mouse cursor over the main window. Switching the
/// window mode shows it again in a window and hides it in full screen.
/// @param flag 1 shows, 0 hides; any other value is refused (logged).
/// @return 0, or -1 before InitLibrary or for a bad flag.
int SetMouseCursorVisible(int flag);

/// The number of joypads, at most 16. Pads are numbered 0.. in the order
/// the system lists them; when one arrives or leaves, the next joypad call
/// numbers them anew.
/// @return the count, or -1 before InitLibrary.
int GetJoypadCount(void);
/// The buttons held on a joypad.
/// @param pad 0..15.
/// @param buttons receives bit n set while button n (0..31) is held; may be null.
/// @return 0, or -1 for a pad that is not attached (a number outside 0..15
///   is also logged), or before InitLibrary.
int GetJoypadButtons(int pad, uint32_t* buttons);
/// The position of one of a joypad's sticks, each axis in -1000..1000 with
/// 0 inside the dead zone (see SetJoypadDeadZone).
/// @param pad 0..15.
/// @param stick 0 the left stick (X, Y axes), 1 the right stick (Z, Z-rotation axes).
/// @param x, y receive left -1000 .. right 1000 and up -1000 .. down 1000; each may be null.
/// @return 0, or -1 for a pad that is not attached, a bad stick (logged)
///   or before InitLibrary.
int GetJoypadStick(int pad, int stick, int* x, int* y);
/// The direction of a joypad's hat (point-of-view switch).
/// @param pad 0..15.
/// @param hat 0..3.
/// @param angle receives hundredths of degrees clockwise from up (0 up,
///   9000 right, 18000 down, 27000 left), or -1 while centred; may be null.
/// @return 0, or -1 for a pad that is not attached, a bad hat (logged) or
///   before InitLibrary.
int GetJoypadHat(int pad, int hat, int* angle);
/// The dead zone of the joypads' sticks: the share of each axis's half
/// travel around the centre that reads as 0, the rest still spanning the
/// whole range. It applies to every pad, attached now or later, and may be
/// set before InitLibrary.
/// @param zone 0..1000 thousandths of the half travel; the framework starts with 250.
/// @return 0, or -1 for a zone outside 0..1000 (logged).
int SetJoypadDeadZone(int zone);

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
