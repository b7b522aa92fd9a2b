// The input devices: the DirectInput object, the system mouse and keyboard
// and up to sixteen joypads, started with the library and ended with it (and
// by every graphics device restore). Without DirectInput the keyboard is read
// from the window system's keyboard state and joysticks are only counted.
#pragma once

#include <cstdint>

struct OsDirectInput;
struct OsInputDevice;
struct OsInputEffect;
struct OsEvent;

enum { MAX_JOYPADS = 16, JOYPAD_STATE_SIZE = 80, JOYPAD_NAME_SIZE = 260 };
// The joystick state's offsets of the four axes each pad is set up with.
enum { PAD_OFFSET_X = 0, PAD_OFFSET_Y = 4, PAD_OFFSET_Z = 8, PAD_OFFSET_RZ = 20 };

struct JoypadRecord {
    OsInputDevice* device;
    OsInputEffect* constantEffect;
    OsInputEffect* periodicEffect;
    OsEvent* event;
    unsigned char state[JOYPAD_STATE_SIZE];   // the standard joystick state
    int vibrationOn;
    int playTime, elapsedTime, lastTime;
    int constantEffectRunning, periodicEffectRunning;
    char instanceName[JOYPAD_NAME_SIZE];
    char productName[JOYPAD_NAME_SIZE];
};

struct InputState {
    int directInputUnavailable;   // survives the zeroing of InitInput
    int joypadDeadZoneChosen;     // the program's dead zone: survives it too
    int joypadDeadZone;           // 0..10000 of the half travel, once chosen
    int directInput8;
    OsDirectInput* directInput;   // null: not started; INPUT_WITHOUT_DIRECT_INPUT: started without it
    OsInputDevice* mouse;
    OsInputDevice* keyboard;
    OsEvent* keyboardEvent;
    uint32_t lastRefreshTime;
    unsigned char keyStates[256];   // KeyStateTable
    int padCount;
    JoypadRecord pads[MAX_JOYPADS];
    int mouseWheel;           // the wheel's turn not yet reported, 120 per notch
    uint32_t padListChanges;  // the platform's arrival and departure count last looked at
    // The edges of the frame that the last PumpMessages closed: by scan code
    // 1 when the key went down (up) in it; the same for the mouse's buttons.
    unsigned char keysPressed[256];
    unsigned char keysReleased[256];
    uint32_t mousePressed;
    uint32_t mouseReleased;
};

// The direct input field while input runs without DirectInput.
#define INPUT_WITHOUT_DIRECT_INPUT ((OsDirectInput*)(intptr_t)-1)

extern InputState g_Input;

int InitInput(void);
int EndInput(void);
int InitJoypads(void);
int ReleaseJoypads(void);
// The dead zone every pad gets: 2500 (a quarter of the half travel) until
// the program chooses another.
uint32_t JoypadDeadZone(void);
// For the mouse and joypad queries: 0 when input runs, started again first
// if something had ended it (as IsKeyDown does); -1 while the library is
// not running or the program is closing, or when the start fails.
int StartInputForQuery(void);
// Ends a frame: the key and button edges gathered since the last call
// become the ones the pressed and released queries answer with.
void TakeFrameInputEdges(void);
// 1 when the key table was refreshed, 0 when it was left as it was.
int RefreshKeyboardState(void);
