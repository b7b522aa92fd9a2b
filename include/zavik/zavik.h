/// \file zavik.h
/// \brief Zavik: the public entries an application calls.
///
/// Texts are Shift-JIS byte strings. Results are 0 for success and -1 for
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
/// while (PumpMessages() == 0 && !IsKeyDown(0x01)) {   // until Escape
///     ClearDrawTarget();
///     DrawFormattedText(0, 0, MakeColor(255, 255, 255), "frame %d", GetMillisecondCount());
///     PresentScreen();
/// }
/// EndLibrary();
/// \endcode
#pragma once

#include <cstdint>

#include "zavik/version.h"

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
/// \return 0, or -1 when the switch fails.
int ChangeWindowMode(int windowed);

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
/// the window alive. Call it once per frame. While the window is inactive it
/// waits until it is active again.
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
/// \param fileName the file's path, Shift-JIS.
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

/// @}
/// \name Keyboard
/// @{

/// Whether a key is held down, read from the keyboard at this call.
/// \param keyCode the key's keyboard scan code, 0 to 255 (0x01 Escape,
///        0x19 P, 0x1C Enter, 0x39 Space, 0xC8 Up, 0xD0 Down, 0xCB Left,
///        0xCD Right).
/// \return 1 while the key is down, 0 when it is up, out of range, or the
///         framework is not running.
int IsKeyDown(int keyCode);

/// @}
/// \name Screen
/// Drawing goes to the draw target: the back screen, shown by
/// PresentScreen(), the front screen, shown as it is drawn, or a graphic.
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
/// \param target #ZV_SCREEN_BACK, #ZV_SCREEN_FRONT, or a graphic made with
///        CreateBlankGraphic().
/// \return 0, or -1 for a value that is neither a screen nor a graphic that
///         can be drawn on, or before InitLibrary().
int SetDrawTarget(int target);

/// Clips all drawing to a rectangle of the draw target (right and bottom
/// excluded). Corners in either order are taken; the rectangle is clamped
/// to the target.
/// \param left,top,right,bottom the rectangle's edges in the target's pixels.
/// \return 0, or -1 when the draw target is not valid.
int SetDrawRegion(int left, int top, int right, int bottom);

/// Clears the draw region of the draw target to black.
/// \return 0.
int ClearDrawTarget(void);

/// Shows the back screen in the window (scaled to the window, enlarged for
/// the half-size screen), waiting for the vertical blank unless
/// SetPresentWait(0) was called.
/// \return 0, or -1 when the framework is not running or the program is to end.
int PresentScreen(void);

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
/// \param flag ignored; pass 1 (a blank graphic can always be a draw target).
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
/// \param fileName the file's path, Shift-JIS.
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

/// Fills a whole graphic with one color.
/// \param handle the graphic.
/// \param red,green,blue,alpha 0 to 255 each (values outside are clamped).
/// \return 0, or -1 for a handle that is not a graphic.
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

/// How scaled and turned graphics are sampled.
/// \param mode 0 nearest pixel, 1 bilinear, 2 anisotropic; other values are
///        ignored.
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
/// \param faceName the face's name, Shift-JIS, or null for the default face.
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
/// \param text the text, Shift-JIS.
/// \param color a color from MakeColor().
/// \param fontHandle the font (GetDefaultFontHandle() for the default one).
/// \param edgeColor the edge's color, for fonts with an edge.
/// \return 0, or -1 (with a log line) for a null text or a handle that is
///         not a font.
int DrawTextWithFont(int x, int y, const char* text, uint32_t color, int fontHandle, uint32_t edgeColor);

/// Draws text formatted like printf, with the default font.
/// \param x,y the text's top-left corner.
/// \param color a color from MakeColor().
/// \param format a printf format, Shift-JIS, then its arguments.
/// \return 0, or -1 (with a log line) for a null format.
///
/// \code
/// DrawFormattedText(0, 0, MakeColor(255, 255, 0), "score %06d", score);
/// \endcode
int DrawFormattedText(int x, int y, uint32_t color, const char* format, ...);

/// @}
