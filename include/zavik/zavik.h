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

/// Sets the volume of a sound, also while it plays; the change is heard
/// within a few milliseconds, ramped so that it never clicks.
/// @param volume hundredths of a decibel, -10000 (silent) to 0 (full level,
///   the level of a new sound).
/// @param soundHandle a handle of LoadSoundFile or LoadSoundFromMemory; all of
///   its buffers take the volume.
/// @return 0, or -1 for a handle that is not valid or (with a log line) a
///   volume out of range.
int SetSoundVolume(int volume, int soundHandle);
/// Gives the volume last set (0 for a new sound).
/// @param soundHandle a sound handle.
/// @param volume receives the volume in hundredths of a decibel, -10000..0
///   (through a pointer, as -1 is a volume).
/// @return 0, or -1 for a handle that is not valid or a null pointer.
int GetSoundVolume(int soundHandle, int* volume);
/// Sets the balance of a sound, also while it plays, ramped like the volume.
/// @param pan hundredths of a decibel taken off the other side: -10000 (left
///   only) to 0 (centre, the pan of a new sound) to 10000 (right only); -600
///   plays the right side 6 dB softer.
/// @param soundHandle a sound handle; all of its buffers take the pan.
/// @return 0, or -1 for a handle that is not valid or (with a log line) a pan
///   out of range.
int SetSoundPan(int pan, int soundHandle);
/// Gives the pan last set (0 for a new sound).
/// @param soundHandle a sound handle.
/// @param pan receives the pan, -10000..10000.
/// @return 0, or -1 for a handle that is not valid or a null pointer.
int GetSoundPan(int soundHandle, int* pan);
/// Sets the rate a sound's samples are played at, also while it plays (the
/// speed ramped over a few milliseconds, like the volume): twice the sound's
/// own rate plays it an octave higher in half the time.
/// @param frequency Hz, 100 to 100000, or 0 for the sound's own rate.
/// @param soundHandle a sound handle; all of its buffers take the frequency.
/// @return 0, or -1 for a handle that is not valid or (with a log line) a
///   frequency out of range.
int SetSoundFrequency(int frequency, int soundHandle);
/// Gives the rate a sound plays at.
/// @param soundHandle a sound handle.
/// @return the frequency in Hz (the sound's own rate until one is set), or -1
///   for a handle that is not valid.
int GetSoundFrequency(int soundHandle);

/// Plays a music file as it decodes, a block at a time on a worker thread,
/// so that memory stays small whatever its length. One music plays at a
/// time: a new one stops the one before. Ogg Vorbis, MP3 and RIFF WAVE are
/// read, from disk or from an archive standing for a directory of the path.
/// A file that turns out damaged while it plays ends the music with a log
/// line.
/// @param fileName the file's path (Shift-JIS).
/// @param playType 0 play once and return when it has ended (messages are
///   pumped meanwhile), 1 play once in the background, 3 loop: after the last
///   sample comes the loop point's (SetMusicLoopPoint), with no gap.
/// @return 0, or -1 (with a log line) when the file cannot be played or the
///   play type is not one of these; -1 without a line before InitLibrary.
int PlayMusic(const char* fileName, int playType);
/// Stops the music and releases its file; the next PlayMusic starts afresh.
/// @return 0, also when no music is loaded.
int StopMusic(void);
/// Holds the music where it is; ResumeMusic goes on from there.
/// @return 0, or -1 when no music is loaded.
int PauseMusic(void);
/// @return 0, or -1 when no music is paused.
int ResumeMusic(void);
/// @return 1 while the music sounds, 0 when it has ended, is paused or none
///   is loaded.
int IsMusicPlaying(void);
/// Sets where a looping music goes on after its last sample, for the music
/// playing (from its next loop on) and for the music started after.
/// @param sampleFrame samples per channel from the start of the file, 0 (the
///   default) or more; a point at or past the end loops to the start.
/// @return 0, or -1 with a log line for a negative point.
int SetMusicLoopPoint(int sampleFrame);
/// @return the loop point in samples per channel.
int GetMusicLoopPoint(void);
/// @return the sample of the file being heard (samples per channel from the
///   start, back at the loop point after each loop), or -1 when no music is
///   loaded.
int GetMusicPosition(void);
/// Sets the music's volume, for the music playing (ramped without a click)
/// and for the music started after.
/// @param volume hundredths of a decibel, -10000 (silent) to 0 (full level,
///   the default).
/// @return 0, or -1 with a log line for a volume out of range.
int SetMusicVolume(int volume);
/// @return the music volume in hundredths of a decibel, -10000..0.
int GetMusicVolume(void);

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
