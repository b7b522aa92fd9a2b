/// \file zavik.h
/// \brief Zavik: the public entries an application calls.
///
/// Texts are Shift-JIS byte strings, or UTF-8 ones after
/// SetTextEncoding(ZV_ENCODING_UTF8). Results are 0 for success and -1 for
/// failure unless an entry says otherwise; handles are plain ints, -1 for
/// none. Failures that matter also write a line to `Log.txt`, the log in the
/// directory the program starts in. Calls made before InitLibrary() or after
/// EndLibrary() never end the program: those that need the running library
/// return at once, while the settings meant for before a start work as always.
///
/// A minimal program:
/// \code
/// ChangeWindowMode(1);
/// if (InitLibrary() == -1) return -1;
/// SetDrawTarget(ZV_SCREEN_BACK);
/// while (PumpMessages() == 0 && !IsKeyDown(ZV_KEY_ESCAPE)) {
///     ClearDrawTarget();
///     DrawFormattedText(0, 0, MakeColor(255, 255, 255), "frame %d", GetMillisecondCount());
///     PresentScreen();
/// }
/// EndLibrary();
/// \endcode
#pragma once

#include <stdint.h>

#include "zavik/version.h"

#ifdef __cplusplus
extern "C" {
#endif

/// \name Life of the framework
/// @{

/// The version of the library linked in, as #ZAVIK_VERSION counts it.
/// \return 10000 x major + 100 x minor + patch; compare it with #ZAVIK_VERSION
///         to see whether the header and the library agree.
int GetZavikVersion(void);

/// Chooses a window or the full screen. Called before InitLibrary() it sets
/// how the program starts; called later it switches at once, rebuilding the
/// screen (graphics are refilled as after any device rebuild).
/// \param windowed 1 (or any non-zero value) for a window, 0 for the full screen.
/// \return 0, or -1 when the switch fails: a display that cannot show the
///         full screen leaves the program in its window, as GetWindowMode()
///         then tells.
int ChangeWindowMode(int windowed);

/// The mode the program runs in, or starts in when called before
/// InitLibrary().
/// \return 1 for a window, 0 for the full screen.
int GetWindowMode(void);

/// Starts the framework: the log, the window (640 x 480 unless
/// ChangeScreenMode() said otherwise), the drawing device, sound, input and
/// fonts. A second call while it runs does nothing. A second program that
/// starts while one runs in the same directory is refused.
/// \return 0 when the framework runs, -1 when start-up failed (the log says
///         why; the program should end).
int InitLibrary(void);

/// Ends the framework: frees every handle, closes the window and the devices,
/// and writes the allocator's report (what was left allocated) to the log.
/// Does nothing when the framework is not running.
/// \return 0.
int EndLibrary(void);

/// @}
/// \name Messages and time
/// @{

/// Handles what the window system has sent (keys, focus, closing) and keeps
/// the window alive. Call it once per frame: each call ends a frame, and the
/// keys and mouse buttons pressed and released since the call before become
/// the ones IsKeyPressed, IsKeyReleased, GetMouseInputPressed and
/// GetMouseInputReleased report. While the window is inactive it waits until
/// it is active again.
/// \return 0 to go on, -1 when the program is to end (the window was closed,
///         or the framework is ending).
int PumpMessages(void);

/// Waits, handling messages, while the window is inactive (minimised or
/// without focus in full screen). Returns at once when it is active or when
/// there is no window.
void WaitWhileInactive(void);

/// Waits the given time while handling messages, so the window stays alive.
/// \param milliseconds how long to wait; 0 or less only handles messages once.
/// \return 0; the wait ends early when the program is to end.
int WaitMilliseconds(int milliseconds);

/// A millisecond clock for measuring time.
/// \return milliseconds since an arbitrary start, 0 to 2^31 - 1; the count
///         wraps to 0 after about 24.8 days, so compare differences.
int GetMillisecondCount(void);

/// @}
/// \name Text encodings and the window title
/// @{

/// The encodings SetTextEncoding takes.
enum {
    ZV_ENCODING_SHIFT_JIS = 0,  ///< Shift-JIS (code page 932), the default
    ZV_ENCODING_UTF8 = 1,       ///< UTF-8
};

/// Chooses the encoding of every text a program hands over or gets back:
/// drawn strings and formats (DrawTextWithFont, DrawFormattedText), face
/// names (CreateFontToHandle, SetDefaultFontSize, GetFontInfo's output),
/// file names (LoadSoundFile, LoadGraphicFile) and the window title
/// (SetMainWindowTitle). Works before InitLibrary, after it, and between
/// any two calls; the log stays Shift-JIS. In UTF-8, text draws every
/// character the font has; bytes that are no well-formed UTF-8 (overlong
/// forms, surrogates, cut sequences) draw as U+FFFD, one per bad part.
/// \param encoding ZV_ENCODING_SHIFT_JIS (the default) or ZV_ENCODING_UTF8.
/// \return 0, or -1 for any other value (the encoding stays as it was).
int SetTextEncoding(int encoding);

/// The encoding SetTextEncoding chose.
/// \return ZV_ENCODING_SHIFT_JIS or ZV_ENCODING_UTF8.
int GetTextEncoding(void);

/// Sets the title of the main window, in the current text encoding. Works
/// before InitLibrary (the window is made with it; the title also names the
/// window's class, as the first title always has) and after it (the window
/// shows it at once). The default title is "Zavik".
/// \param title a string of up to 255 bytes once in UTF-8; not null.
/// \return 0, or -1 for a null or longer title (with a log line while the
///         library runs); the title stays as it was then.
int SetMainWindowTitle(const char* title);

/// @}
/// \name Sound
/// A sound handle holds a decoded sound in one or more buffers, so that it
/// can play over itself (each StartSound() takes the next buffer).
/// @{

/// Play type of StartSound(): play and wait, handling messages, until the
/// sound ends (the frame loop stops meanwhile).
#define ZV_PLAY_WAIT 0
/// Play type of StartSound(): start playing and return at once.
#define ZV_PLAY_BACK 1
/// Play type of StartSound(): play over and over from the start until stopped.
#define ZV_PLAY_LOOP 3

/// Loads a sound file: WAVE (PCM, IMA and MS ADPCM, G.711 and other codecs),
/// Ogg Vorbis or MP3, from disk or from an archive standing for a directory
/// (`DIR.zva` for `DIR/`), decoded whole into sound buffers.
/// \param fileName the file's path, in the current text encoding.
/// \param bufferCount how many buffers (1 to 10): how many times the sound
///        can play over itself at once.
/// \param unused pass -1.
/// \return a sound handle, or -1 (with a log line) when the file is missing,
///         no reader takes it, or it decodes to fewer than 4 bytes or to more
///         than 256 MB; also for a null name.
int LoadSoundFile(const char* fileName, int bufferCount, int unused);

/// Loads a sound from a file image already in memory, like LoadSoundFile().
/// The image is copied; it may be freed after the call.
/// \param fileImage the file's bytes.
/// \param imageSize their count.
/// \param bufferCount 1 to 10, as for LoadSoundFile().
/// \param unused pass -1.
/// \return a sound handle, or -1 (with a log line) for a null image, a
///         negative size, or a sound that does not load.
int LoadSoundFromMemory(const void* fileImage, int imageSize, int bufferCount, int unused);

/// Plays a sound.
/// \param soundHandle a handle from LoadSoundFile() or LoadSoundFromMemory().
/// \param playType #ZV_PLAY_WAIT (blocks until the end), #ZV_PLAY_BACK or
///        #ZV_PLAY_LOOP.
/// \param fromTop 1 to start from the beginning (restarting the buffer if it
///        plays); 0 to go on from the current position (a buffer that already
///        plays goes on untouched).
/// \return 0, or -1 for a handle that is not a sound.
///
/// \code
/// int shot = LoadSoundFile("shot.wav", 4, -1);   // up to 4 shots at once
/// StartSound(shot, ZV_PLAY_BACK, 1);
/// \endcode
int StartSound(int soundHandle, int playType, int fromTop);

/// Stops every buffer of a sound; the position stays where it stopped.
/// \param soundHandle the sound.
/// \return 0, or -1 for a handle that is not a sound.
int StopSound(int soundHandle);

/// Whether a sound plays.
/// \param soundHandle the sound.
/// \return 1 while any of its buffers plays, 0 when none does, -1 for a handle
///         that is not a sound.
int IsSoundPlaying(int soundHandle);

/// Moves the current buffer's position; the next StartSound() with fromTop 0
/// plays from there.
/// \param milliseconds the position from the start; a position before the
///        start or past the end leaves the position as it was.
/// \param soundHandle the sound.
/// \return 0, or -1 for a handle that is not a sound.
int SetSoundPlayPosition(int milliseconds, int soundHandle);

/// The current buffer's position.
/// \param soundHandle the sound.
/// \return the position in milliseconds from the start, or -1 for a handle
///         that is not a sound.
int GetSoundPlayPosition(int soundHandle);

/// Stops a sound and frees it; the handle is no longer valid.
/// \param soundHandle the sound.
/// \return 0, or -1 for a handle that is not a sound.
int DeleteSoundHandle(int soundHandle);

/// Stops and frees every sound.
/// \return 0, or -1 when the sound device is not running.
int DeleteAllSoundHandles(void);

/// Sets the volume of a sound, also while it plays; the change is heard
/// within a few milliseconds, ramped so that it never clicks.
/// \param volume hundredths of a decibel, -10000 (silent) to 0 (full level,
///   the level of a new sound).
/// \param soundHandle a handle of LoadSoundFile or LoadSoundFromMemory; all of
///   its buffers take the volume.
/// \return 0, or -1 for a handle that is not valid or (with a log line) a
///   volume out of range.
int SetSoundVolume(int volume, int soundHandle);
/// Gives the volume last set (0 for a new sound).
/// \param soundHandle a sound handle.
/// \param volume receives the volume in hundredths of a decibel, -10000..0
///   (through a pointer, as -1 is a volume).
/// \return 0, or -1 for a handle that is not valid or a null pointer.
int GetSoundVolume(int soundHandle, int* volume);
/// Sets the balance of a sound, also while it plays, ramped like the volume.
/// \param pan hundredths of a decibel taken off the other side: -10000 (left
///   only) to 0 (centre, the pan of a new sound) to 10000 (right only); -600
///   plays the right side 6 dB softer.
/// \param soundHandle a sound handle; all of its buffers take the pan.
/// \return 0, or -1 for a handle that is not valid or (with a log line) a pan
///   out of range.
int SetSoundPan(int pan, int soundHandle);
/// Gives the pan last set (0 for a new sound).
/// \param soundHandle a sound handle.
/// \param pan receives the pan, -10000..10000.
/// \return 0, or -1 for a handle that is not valid or a null pointer.
int GetSoundPan(int soundHandle, int* pan);
/// Sets the rate a sound's samples are played at, also while it plays (the
/// speed ramped over a few milliseconds, like the volume): twice the sound's
/// own rate plays it an octave higher in half the time.
/// \param frequency Hz, 100 to 100000, or 0 for the sound's own rate.
/// \param soundHandle a sound handle; all of its buffers take the frequency.
/// \return 0, or -1 for a handle that is not valid or (with a log line) a
///   frequency out of range.
int SetSoundFrequency(int frequency, int soundHandle);
/// Gives the rate a sound plays at.
/// \param soundHandle a sound handle.
/// \return the frequency in Hz (the sound's own rate until one is set), or -1
///   for a handle that is not valid.
int GetSoundFrequency(int soundHandle);

/// @}
/// \name Music
/// Long music streamed from its file while it plays.
/// @{

/// Plays a music file as it decodes, a block at a time on a worker thread,
/// so that memory stays small whatever its length. One music plays at a
/// time: a new one stops the one before, ramped out over a few
/// milliseconds. Ogg Vorbis, MP3 and RIFF WAVE are read, from disk or from an
/// archive standing for a directory of the path. A loop seam costs the same
/// wherever the loop point lies. A file that turns out damaged while it
/// plays (an MP3 frame that cannot be one, an Ogg file cut off or garbled)
/// ends the music where the damage begins, with a log line.
/// \param fileName the file's path, in the current text encoding.
/// \param playType 0 play once and return when it has ended (messages are
///   pumped meanwhile), 1 play once in the background, 3 loop: after the last
///   sample comes the loop point's (SetMusicLoopPoint), with no gap.
/// \return 0, or -1 (with a log line) when the file cannot be played or the
///   play type is not one of these; -1 without a line before InitLibrary.
int PlayMusic(const char* fileName, int playType);
/// Stops the music, ramped out over a few milliseconds, and releases its
/// file; the next PlayMusic starts afresh.
/// \return 0, also when no music is loaded.
int StopMusic(void);
/// Holds the music where it is, ramped out over a few milliseconds;
/// ResumeMusic goes on from there, ramped in.
/// \return 0, or -1 when no music is loaded.
int PauseMusic(void);
/// \return 0, or -1 when no music is paused.
int ResumeMusic(void);
/// \return 1 while the music sounds, 0 when it has ended, is paused or none
///   is loaded.
int IsMusicPlaying(void);
/// Sets where a looping music goes on after its last sample, for the music
/// playing (from its next loop on) and for the music started after.
/// \param sampleFrame samples per channel from the start of the file, 0 (the
///   default) or more; a point at or past the end loops to the start.
/// \return 0, or -1 with a log line for a negative point.
int SetMusicLoopPoint(int sampleFrame);
/// \return the loop point in samples per channel.
int GetMusicLoopPoint(void);
/// \return the sample of the file being heard (samples per channel from the
///   start, back at the loop point after each loop, also after the loop
///   point changed while the music plays), or -1 when no music is loaded.
int GetMusicPosition(void);
/// Sets the music's volume, for the music playing (ramped without a click)
/// and for the music started after.
/// \param volume hundredths of a decibel, -10000 (silent) to 0 (full level,
///   the default).
/// \return 0, or -1 with a log line for a volume out of range.
int SetMusicVolume(int volume);
/// \return the music volume in hundredths of a decibel, -10000..0.
int GetMusicVolume(void);

/// @}
/// \name Keyboard, mouse and joypads
/// @{

/// Key codes for IsKeyDown: keyboard scan codes, the numbering of the key
/// positions (not of the characters they type). ZV_KEY_A is the key where A
/// sits on a US or Japanese keyboard, whatever the layout prints on it.
/// Each value is named after the key at its position on a US keyboard
/// (ZV_KEY_PAD_ for the numeric pad); the keys a US keyboard lacks, or whose
/// name does not say it all, say more beside them.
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
/// \param keyCode a ZV_KEY_* code, 0..255.
/// \return 1 while the key is down, 0 otherwise (and for codes outside
///   0..255). The first call after input was stopped starts it again and
///   answers with that start's result (0, or -1).
int IsKeyDown(int keyCode);
/// Whether a key went down in the last frame: between the two latest calls
/// of PumpMessages. Every press counts, however short: a key pressed and
/// released within one frame reads as both pressed and released in it.
/// Held keys repeating do not count again.
/// \param keyCode a ZV_KEY_* code, 0..255.
/// \return 1 when the key went down in the last frame, 0 otherwise (and
///   before InitLibrary), -1 for a code outside 0..255 (logged).
int IsKeyPressed(int keyCode);
/// Whether a key went up in the last frame (see IsKeyPressed); a key held
/// when the window loses the keyboard counts as released then.
/// \param keyCode a ZV_KEY_* code, 0..255.
/// \return 1 when the key went up in the last frame, 0 otherwise (and
///   before InitLibrary), -1 for a code outside 0..255 (logged).
int IsKeyReleased(int keyCode);

/// Mouse buttons in the mask GetMouseInput returns.
enum ZvMouseButton {
    ZV_MOUSE_INPUT_LEFT = 0x01,    ///< the left (primary) button
    ZV_MOUSE_INPUT_RIGHT = 0x02,   ///< the right button
    ZV_MOUSE_INPUT_MIDDLE = 0x04,  ///< the middle button (pressing the wheel)
    ZV_MOUSE_INPUT_X1 = 0x08,  ///< the first side button (back)
    ZV_MOUSE_INPUT_X2 = 0x10,  ///< the second side button (forward)
};

/// Where the mouse pointer was last seen over the main window, in the
/// screen's coordinates: the ones drawing uses, whatever the window scale, a
/// half-size screen or full screen.
/// \param x, y receive the position; each may be null. A pointer dragged
///   out of the window or beyond the picture lies outside the screen.
/// \return 0, or -1 before InitLibrary and while the pointer has not yet
///   been over the main window.
int GetMousePoint(int* x, int* y);
/// The mouse buttons held now.
/// \return a mask of ZV_MOUSE_INPUT_* bits (0 when none is held), or -1
///   before InitLibrary or when the mouse cannot be read (logged).
int GetMouseInput(void);
/// The mouse buttons that went down in the last frame: between the two
/// latest calls of PumpMessages, however short the click.
/// \return a mask of ZV_MOUSE_INPUT_* bits (0 when none), or -1 before
///   InitLibrary.
int GetMouseInputPressed(void);
/// The mouse buttons that went up in the last frame (see
/// GetMouseInputPressed).
/// \return a mask of ZV_MOUSE_INPUT_* bits (0 when none), or -1 before
///   InitLibrary.
int GetMouseInputReleased(void);
/// How far the wheel turned since the last call, in whole notches; a part
/// of a notch is kept for the next call.
/// \return notches, positive away from the user, negative towards; 0 also
///   before InitLibrary and when the mouse cannot be read.
int GetMouseWheelRotation(void);
/// Shows or hides the mouse cursor over the main window. Switching the
/// window mode shows it again in a window and hides it in full screen.
/// \param flag 1 shows, 0 hides; any other value is refused (logged).
/// \return 0, or -1 before InitLibrary or for a bad flag.
int SetMouseCursorVisible(int flag);

/// The number of joypads, at most 16. Pads are numbered 0.. in the order
/// the system lists them; when one arrives or leaves, the next joypad call
/// numbers them anew.
/// \return the count, or -1 before InitLibrary.
int GetJoypadCount(void);
/// The buttons held on a joypad.
/// \param pad 0..15.
/// \param buttons receives bit n set while button n (0..31) is held; may be null.
/// \return 0, or -1 for a pad that is not attached (a number outside 0..15
///   is also logged), or before InitLibrary.
int GetJoypadButtons(int pad, uint32_t* buttons);
/// The position of one of a joypad's sticks, each axis in -1000..1000 with
/// 0 inside the dead zone (see SetJoypadDeadZone).
/// \param pad 0..15.
/// \param stick 0 the left stick (X, Y axes), 1 the right stick (Z, Z-rotation axes).
/// \param x, y receive left -1000 .. right 1000 and up -1000 .. down 1000; each may be null.
/// \return 0, or -1 for a pad that is not attached, a bad stick (logged)
///   or before InitLibrary.
int GetJoypadStick(int pad, int stick, int* x, int* y);
/// The direction of a joypad's hat (point-of-view switch).
/// \param pad 0..15.
/// \param hat 0..3.
/// \param angle receives hundredths of degrees clockwise from up (0 up,
///   9000 right, 18000 down, 27000 left), or -1 while centred; may be null.
/// \return 0, or -1 for a pad that is not attached, a bad hat (logged) or
///   before InitLibrary.
int GetJoypadHat(int pad, int hat, int* angle);
/// The dead zone of the joypads' sticks: the share of each axis's half
/// travel around the centre that reads as 0, the rest still spanning the
/// whole range. It applies to every pad, attached now or later, and may be
/// set before InitLibrary.
/// \param zone 0..1000 thousandths of the half travel; the framework starts with 250.
/// \return 0, or -1 for a zone outside 0..1000 (logged).
int SetJoypadDeadZone(int zone);

/// @}
/// \name Screen
/// Drawing goes to the draw target: the back screen, shown by
/// PresentScreen(), the front screen, shown as it is drawn, or, while the
/// framework draws in software (no drawing device), a graphic.
/// @{

/// Draw target: the back screen, shown by PresentScreen().
#define ZV_SCREEN_BACK (-2)
/// Draw target: the front screen, shown as it is drawn.
#define ZV_SCREEN_FRONT (-4)

/// Sets the screen's size, color depth and refresh rate. Before InitLibrary()
/// it sets the first screen; later it rebuilds the screen (graphics are
/// refilled as after any device rebuild). 320 x 240 is shown enlarged to
/// 640 x 480.
/// \param width screen width in pixels, or -1 to keep it.
/// \param height screen height in pixels, or -1 to keep it.
/// \param colorBits 16 or 32, or -1 to keep it.
/// \param forceFlag 1 rebuilds even when nothing changes; 0 does not.
/// \param refreshRate in Hz, or -1 to keep it.
/// \return 0; -1 with a log line for a value below -1.
int ChangeScreenMode(int width, int height, int colorBits, int forceFlag, int refreshRate);

/// The size and depth drawing sees (320 x 240 for the half-size screen).
/// \param width receives the width; may be null.
/// \param height receives the height; may be null.
/// \param colorBits receives the color depth; may be null.
/// \return 0.
int QueryVirtualScreenState(int* width, int* height, int* colorBits);

/// Whether presenting waits for the vertical blank (1, the default) or not
/// (0, as fast as the program draws). The device takes it when it is
/// created: call it before InitLibrary() (called later, it changes nothing
/// until a screen mode change creates the device again).
/// \param flag 1 to wait, 0 not to.
/// \return 0.
int SetPresentWait(int flag);

/// \return 1 when presenting waits for the vertical blank, 0 when not.
int GetPresentWait(void);

/// Chooses where drawing goes. A target of another size than the last one
/// resets the draw region to the whole target; one of the same size keeps it.
/// When a rebuild of the screen (a mode change, a lost device) cannot draw
/// into the graphic that is the target any more (it was deleted, or the
/// rebuild moved from software onto the drawing device), a log line says
/// so, and every drawing call and ClearDrawTarget() return -1 without
/// drawing until SetDrawTarget() chooses a target again.
/// \param target #ZV_SCREEN_BACK, #ZV_SCREEN_FRONT, or a graphic that can be
///        drawn into: while the framework draws in software, any graphic made
///        there; on the drawing device, none.
/// \return 0, or -1 for a value that is neither a screen nor a graphic that
///         can be drawn into, or before InitLibrary().
int SetDrawTarget(int target);

/// Clips all drawing to a rectangle of the draw target (right and bottom
/// excluded). Corners in either order are taken; the rectangle is clamped
/// to the target.
/// \param left,top,right,bottom the rectangle's edges in the target's pixels.
/// \return 0, or -1 when the draw target is not valid.
int SetDrawRegion(int left, int top, int right, int bottom);

/// Fills the whole draw target, whatever the draw region, with the clear
/// color (black), and resets the depth buffer where there is one.
/// \return 0, or -1 while the draw target could not be bound again after a
///         rebuild (see SetDrawTarget()).
int ClearDrawTarget(void);

/// Shows the back screen in the window (scaled to the window, enlarged for
/// the half-size screen), waiting for the vertical blank unless
/// SetPresentWait(0) was called. With a frame rate set (SetFrameRate) it
/// first waits until the next frame is due.
/// \return 0, or -1 when the framework is not running or the program is to end.
int PresentScreen(void);

/// Paces PresentScreen to a number of frames per second, for when the
/// vertical-blank wait is off or the display runs at another rate: each
/// present waits until one period after the one before was due. May be set
/// before InitLibrary.
/// \param framesPerSecond 1..1000, or 0 not to pace (the start value).
/// \return 0, or -1 for a rate outside 0..1000 (logged).
int SetFrameRate(int framesPerSecond);
/// The frame rate PresentScreen is paced to.
/// \return frames per second, 0 when it is not paced.
int GetFrameRate(void);
/// How long the last frame took: the time between the two latest calls of
/// PresentScreen, pacing included.
/// \return microseconds, 0 before the second PresentScreen.
int GetFrameTime(void);

/// @}
/// \name Graphics
/// Graphics are pictures held in textures, named by handles. The creation
/// settings apply to the graphics made after them.
/// @{

/// A function the framework calls after it rebuilt the drawing device, to
/// fill again the graphics that were drawn into rather than loaded.
typedef void (*GraphicsRestoreFunction)(void);

/// The color depth of graphics made from now on.
/// \param bits 16 or 32; 0 follows the screen.
/// \return 0.
int SetCreateGraphicColorBits(int bits);

/// Whether graphics made from now on keep an alpha channel.
/// \param flag 1 to keep it, 0 not to.
/// \return 0.
int SetCreateGraphicAlphaChannel(int flag);

/// Whether graphics made from now on treat the transparent color as
/// see-through when drawn with transparency.
/// \param flag 1 to use the color key, 0 not to.
/// \return 0.
int SetCreateGraphicColorKey(int flag);

/// The color that becomes see-through in graphics made with the color key.
/// \param color 0x00RRGGBB.
/// \return 0.
int SetCreateGraphicTransparentColor(uint32_t color);

/// Makes an empty graphic.
/// \param width width in pixels, 1 to 16384.
/// \param height height in pixels, 1 to 16384 (64M pixels in all at most).
/// \param flag ignored; pass 1. A blank graphic can be a draw target only
///        while the framework draws in software (see SetDrawTarget()).
/// \return a graphic handle, or -1 (with a log line for a size too large) for
///         a size out of range.
int CreateBlankGraphic(int width, int height, int flag);

/// Makes a graphic that shows a rectangle of another and shares its pixels.
/// \param x left of the rectangle in the source, 0 to its width - 1.
/// \param y top of the rectangle, 0 to its height - 1.
/// \param width the rectangle's width (cut at the source's edge).
/// \param height the rectangle's height (cut at the source's edge).
/// \param source the graphic it shows a part of.
/// \return a graphic handle, or -1 for a source that is not a graphic or a
///         rectangle with nothing of the source in it.
int CreateSubGraphic(int x, int y, int width, int height, int source);

/// Loads a picture: BMP, TGA, PNG or JPEG, from disk or from an archive. The
/// graphic is read again from the file after a device rebuild.
/// \param fileName the file's path, in the current text encoding.
/// \return a graphic handle, or -1 (with a log line) for a missing or damaged
///         file, a null name, or a picture over 16384 pixels on a side or 64M
///         pixels in all.
///
/// \code
/// int ship = LoadGraphicFile("ship.png");
/// DrawGraphicAt(100, 200, ship, 1);   // 1: use its alpha / color key
/// \endcode
int LoadGraphicFile(const char* fileName);

/// Frees a graphic; a graphic that is the draw target stops receiving drawing.
/// \param handle the graphic.
/// \return 0, or -1 for a handle that is not a graphic.
int DeleteGraphic(int handle);

/// Frees every graphic.
/// \return 0.
int DeleteAllGraphics(void);

/// A graphic's size.
/// \param handle the graphic, or #ZV_SCREEN_BACK / #ZV_SCREEN_FRONT for the screen.
/// \param width receives the width.
/// \param height receives the height.
/// \return 0, or -1 for a handle that is neither.
int GetGraphicSize(int handle, int* width, int* height);

/// Fills a whole graphic with one color, when it is one the drawing device
/// can draw into. No graphic is that today: on the device and in software
/// alike the call checks the handle and leaves the pixels as they are.
/// \param handle the graphic.
/// \param red,green,blue,alpha 0 to 255 each (values outside are clamped).
/// \return 0, or -1 for a handle that is not a graphic, or on the drawing
///         device when it is gone.
int FillGraphic(int handle, int red, int green, int blue, int alpha);

/// Has the framework set an int to 1 when a graphic is deleted (by the
/// program, DeleteAllGraphics() or the end of the framework).
/// \param handle the graphic.
/// \param notify the int: set to 0 now, to 1 at the deletion; null to stop.
/// \return 0, or -1 for a handle that is not a graphic.
int SetGraphicDeleteNotify(int handle, int* notify);

/// Sets the function that refills graphics after a device rebuild (a screen
/// mode or window mode change): drawn-into graphics come back empty.
/// \param function the function, or null for none.
/// \return 0.
int SetGraphicsRestoreCallback(GraphicsRestoreFunction function);

/// @}
/// \name Drawing state
/// @{

/// Blend mode: draw as is.
#define ZV_BLEND_NONE 0
/// Blend mode: mix with what is there by the picture's alpha times the parameter.
#define ZV_BLEND_ALPHA 1
/// Blend mode: add to what is there.
#define ZV_BLEND_ADD 2
/// Blend mode: subtract from what is there.
#define ZV_BLEND_SUBTRACT 3
/// Blend mode: multiply with what is there.
#define ZV_BLEND_MULTIPLY 4

/// How the following drawing mixes with what is already there.
/// \param mode #ZV_BLEND_NONE, #ZV_BLEND_ALPHA, #ZV_BLEND_ADD,
///        #ZV_BLEND_SUBTRACT or #ZV_BLEND_MULTIPLY.
/// \param param strength, 0 to 255 (clamped).
/// \return 0, or -1 for an unknown mode (the setting stays).
int SetBlendMode(int mode, int param);

/// Multiplies the color of the following drawing (255, 255, 255: unchanged).
/// \param red,green,blue 0 to 255 each (values outside are clamped).
/// \return 0.
int SetDrawTint(int red, int green, int blue);

/// SetDrawTint() with a color made by MakeColor().
/// \param color the tint.
void SetTintFromColor(uint32_t color);

/// A graphic whose alpha decides where the following drawing lands, for
/// wipes and masks: a pixel is drawn where the source's alpha plus param1
/// (saturating at 255) is greater than param2.
/// \param handle the graphic, or -1 for none.
/// \param param1 0 to 255 (clamped), added to the source's alpha.
/// \param param2 0 to 255 (clamped), the threshold.
/// \return 0, or -1 for a handle that is not a graphic (the setting stays).
int SetBlendSourceGraphic(int handle, int param1, int param2);

/// Texture filter mode: the nearest pixel.
#define ZV_FILTER_NEAREST 0
/// Texture filter mode: bilinear, smooth when turned or scaled.
#define ZV_FILTER_BILINEAR 1
/// Texture filter mode: anisotropic (sampled as bilinear by this device).
#define ZV_FILTER_ANISOTROPIC 2

/// How scaled and turned graphics are sampled.
/// \param mode #ZV_FILTER_NEAREST, #ZV_FILTER_BILINEAR or
///        #ZV_FILTER_ANISOTROPIC; other values are ignored.
/// \return 0.
int SetTextureFilterMode(int mode);

/// @}
/// \name Drawing
/// Every drawing call draws on the draw target within its draw region, with
/// the drawing state. `transparent` 1 uses the graphic's alpha channel or
/// color key, 0 draws it opaque.
/// @{

/// Draws a graphic with its top-left corner at a point.
/// \param x,y the top-left corner in the target's pixels.
/// \param handle the graphic.
/// \param transparent 1 to use its alpha or color key, 0 for opaque.
/// \return 0, or -1 for a handle that is not a graphic.
int DrawGraphicAt(int x, int y, int handle, int transparent);

/// Draws a rectangle of a graphic at a point.
/// \param x,y the top-left corner where it lands.
/// \param sourceX,sourceY the rectangle's top-left corner in the graphic.
/// \param width,height the rectangle's size (not negative).
/// \param handle the graphic.
/// \param transparent 1 to use its alpha or color key, 0 for opaque.
/// \param mirror 1 to draw it mirrored left to right.
/// \return 0, or -1 for a handle that is not a graphic or a negative size.
int DrawGraphicPart(int x, int y, int sourceX, int sourceY, int width, int height, int handle, int transparent,
                    int mirror);

/// Draws a graphic stretched onto a rectangle; right < left or bottom < top
/// mirrors it.
/// \param left,top,right,bottom the rectangle.
/// \param handle the graphic.
/// \param transparent 1 to use its alpha or color key, 0 for opaque.
/// \return 0, or -1 for a handle that is not a graphic.
int DrawGraphicStretched(int left, int top, int right, int bottom, int handle, int transparent);

/// Draws a rectangle of a graphic stretched onto another rectangle; right <
/// left or bottom < top mirrors it.
/// \param left,top,right,bottom where it lands.
/// \param sourceX,sourceY,width,height the rectangle in the graphic (sizes
///        not negative).
/// \param handle the graphic.
/// \param transparent 1 to use its alpha or color key, 0 for opaque.
/// \return 0, or -1 for a handle that is not a graphic or a negative size.
int DrawGraphicPartStretched(int left, int top, int right, int bottom, int sourceX, int sourceY, int width,
                             int height, int handle, int transparent);

/// Draws a graphic onto any four corners: turned, scaled or skewed.
/// \param x1,y1 where the graphic's top-left corner lands.
/// \param x2,y2 where its top-right corner lands.
/// \param x3,y3 where its bottom-left corner lands.
/// \param x4,y4 where its bottom-right corner lands.
/// \param handle the graphic.
/// \param transparent 1 to use its alpha or color key, 0 for opaque.
/// \return 0, or -1 for a handle that is not a graphic.
///
/// \code
/// // a 32 x 32 graphic turned by angle around (cx, cy)
/// float c = std::cos(angle) * 16, s = std::sin(angle) * 16;
/// DrawGraphicQuad(cx - c + s, cy - s - c, cx + c + s, cy + s - c,
///                 cx - c - s, cy - s + c, cx + c - s, cy + s + c, sprite, 1);
/// \endcode
int DrawGraphicQuad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int handle,
                    int transparent);

/// Fills a rectangle (right and bottom excluded) with a color, under the
/// blend mode.
/// \param left,top,right,bottom the rectangle, corners in either order.
/// \param color a color from MakeColor().
/// \return 0, or -1 when nothing can be drawn (no device).
int DrawFilledBox(int left, int top, int right, int bottom, uint32_t color);

/// @}
/// \name Colors
/// @{

/// The value the drawing calls take for a color.
/// \param red,green,blue 0 to 255 each.
/// \return the color in the screen's format.
uint32_t MakeColor(int red, int green, int blue);

/// Splits a value made by MakeColor() into its parts.
/// \param value the color.
/// \param red,green,blue receive 0 to 255 each.
/// \return 0, or -1 for a null pointer.
int SplitColor(uint32_t value, int* red, int* green, int* blue);

/// @}
/// \name Fonts and text
/// DrawFormattedText() uses the default font; DrawTextWithFont() takes a
/// handle, GetDefaultFontHandle() among them.
/// @{

/// Makes a font. The face is matched among the installed fonts (a Japanese
/// Gothic face when none is named or found).
/// \param faceName the face's name in the current text encoding, or null for the default face.
/// \param size height in pixels (more than 0; -1: 16).
/// \param thickness weight 0 to 9 (-1: 6).
/// \param fontType 0 plain, 1 with an edge, 2 antialiased, 3 both (-1: 0).
/// \param charsetIndex 0 any, 1 Shift-JIS, 2 Hangul (-1: the system's).
/// \param edgeSize the edge's width, 0 (none) to 64 (-1: 1).
/// \param italic 1 for slanted glyphs.
/// \param slotIndex a slot to use, or -1 for any free one.
/// \param checkNumber -1.
/// \return a font handle, or -1 with a log line for values out of range or
///         when no slot is free.
int CreateFontToHandle(const char* faceName, int size, int thickness, int fontType, int charsetIndex,
                       int edgeSize, int italic, int slotIndex, int checkNumber);

/// Frees a font.
/// \param fontHandle the font.
/// \return 0, or -1 for a handle that is not a font.
int DeleteFontHandle(int fontHandle);

/// Sets the size and thickness of the default font (used when a font
/// handle is -1).
/// \param faceName ignored; pass null.
/// \param size height in pixels (-1: 16).
/// \param thickness 0 to 9 (-1: 6).
/// \return 0, or -1 when the framework is not running or the font cannot be made.
int SetDefaultFontSize(const char* faceName, int size, int thickness);

/// Extra pixels between characters of a font.
/// \param spacing pixels added after each character (may be negative).
/// \param fontHandle the font.
/// \return 0, or -1 for a handle that is not a font.
int SetFontSpacing(int spacing, int fontHandle);

/// Has the framework set an int to 1 when a font is deleted.
/// \param fontHandle the font.
/// \param notify the int: set to 0 now, to 1 at the deletion; null to stop.
/// \return 0, or -1 for a handle that is not a font.
int SetFontDeleteNotify(int fontHandle, int* notify);

/// A font's face, size and thickness.
/// \param faceName receives the face's name: room for 256 bytes; may be null.
/// \param size receives the size; may be null.
/// \param thickness receives the thickness; may be null.
/// \param fontHandle the font.
/// \return 0, or -1 for a handle that is not a font.
int GetFontInfo(char* faceName, int* size, int* thickness, int fontHandle);

/// \param fontHandle the font.
/// \return its size in pixels, or -1 for a handle that is not a font.
int GetFontSize(int fontHandle);

/// \return the default font's handle, or -1 when the framework is not running.
int GetDefaultFontHandle(void);

/// \param value any int.
/// \return 1 when it is a font handle, 0 when not.
int IsFontHandleValid(int value);

/// Draws a line of text with a font.
/// \param x,y the text's top-left corner.
/// \param text the text, in the current text encoding.
/// \param color a color from MakeColor().
/// \param fontHandle the font (GetDefaultFontHandle() for the default one).
/// \param edgeColor the edge's color, for fonts with an edge.
/// \return 0, or -1 (with a log line) for a null text or a handle that is
///         not a font.
int DrawTextWithFont(int x, int y, const char* text, uint32_t color, int fontHandle, uint32_t edgeColor);

/// Draws text formatted like printf, with the default font.
/// \param x,y the text's top-left corner.
/// \param color a color from MakeColor().
/// \param format a printf format in the current text encoding, then its arguments.
/// \return 0, or -1 (with a log line) for a null format.
///
/// \code
/// DrawFormattedText(0, 0, MakeColor(255, 255, 0), "score %06d", score);
/// \endcode
int DrawFormattedText(int x, int y, uint32_t color, const char* format, ...);

/// @}

#ifdef __cplusplus
}
#endif
