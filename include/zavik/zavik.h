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

// Keyboard: DirectInput scan codes (0x01 Escape, 0x19 P).
int IsKeyDown(int keyCode);

// Screen and drawing. Draw targets: -2 back screen, -4 front screen.
int SetDrawTarget(int target);
int ClearDrawTarget(void);
int PresentScreen(void);
uint32_t MakeColor(int red, int green, int blue);
int DrawFormattedText(int x, int y, uint32_t color, const char* format, ...);
