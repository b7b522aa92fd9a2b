/*
 * Translates SDL scancode events into two 256-entry key tables, one by scan code and one by
 * virtual key, plus per-scan-code press and release edge flags, all held in the shared
 * window-system record under its lock. UpdateKeyTables records one key event and ReleaseAllKeys
 * drops every held key at once; both notify the single registered listener after unlocking.
 * Readers copy whole tables, and OsTakeKeyEdges also clears the edge flags, so one taker sees each
 * edge.
 */
#include "platform/window/keyboard_state.h"

#include <SDL2/SDL.h>
#include <cstring>

#include "platform/window/window_internal.h"

// Scan code and virtual key of each SDL key position.
struct KeyCodes {
    // The SDL scancode looked up; entries are searched in order, so the first match wins.
    SDL_Scancode sdl;
    // Index into scanCodeKeys and the edge tables; two SDL keys may share one.
    unsigned char scanCode;
    // Index into virtualKeys; 0 means the event leaves the virtual-key table untouched.
    unsigned char virtualKey;
};

// Searched linearly by CodesOf; a scancode absent from it is ignored by every function here.
static const KeyCodes s_keys[] = {
    {SDL_SCANCODE_ESCAPE, 0x01, 0x1B},
    {SDL_SCANCODE_1, 0x02, '1'}, {SDL_SCANCODE_2, 0x03, '2'}, {SDL_SCANCODE_3, 0x04, '3'},
    {SDL_SCANCODE_4, 0x05, '4'}, {SDL_SCANCODE_5, 0x06, '5'}, {SDL_SCANCODE_6, 0x07, '6'},
    {SDL_SCANCODE_7, 0x08, '7'}, {SDL_SCANCODE_8, 0x09, '8'}, {SDL_SCANCODE_9, 0x0A, '9'},
    {SDL_SCANCODE_0, 0x0B, '0'},
    {SDL_SCANCODE_MINUS, 0x0C, 0xBD}, {SDL_SCANCODE_EQUALS, 0x0D, 0xBB},
    {SDL_SCANCODE_BACKSPACE, 0x0E, 0x08}, {SDL_SCANCODE_TAB, 0x0F, 0x09},
    {SDL_SCANCODE_Q, 0x10, 'Q'}, {SDL_SCANCODE_W, 0x11, 'W'}, {SDL_SCANCODE_E, 0x12, 'E'},
    {SDL_SCANCODE_R, 0x13, 'R'}, {SDL_SCANCODE_T, 0x14, 'T'}, {SDL_SCANCODE_Y, 0x15, 'Y'},
    {SDL_SCANCODE_U, 0x16, 'U'}, {SDL_SCANCODE_I, 0x17, 'I'}, {SDL_SCANCODE_O, 0x18, 'O'},
    {SDL_SCANCODE_P, 0x19, 'P'},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A, 0xDB}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B, 0xDD},
    {SDL_SCANCODE_RETURN, 0x1C, 0x0D}, {SDL_SCANCODE_LCTRL, 0x1D, 0xA2},
    {SDL_SCANCODE_A, 0x1E, 'A'}, {SDL_SCANCODE_S, 0x1F, 'S'}, {SDL_SCANCODE_D, 0x20, 'D'},
    {SDL_SCANCODE_F, 0x21, 'F'}, {SDL_SCANCODE_G, 0x22, 'G'}, {SDL_SCANCODE_H, 0x23, 'H'},
    {SDL_SCANCODE_J, 0x24, 'J'}, {SDL_SCANCODE_K, 0x25, 'K'}, {SDL_SCANCODE_L, 0x26, 'L'},
    {SDL_SCANCODE_SEMICOLON, 0x27, 0xBA}, {SDL_SCANCODE_APOSTROPHE, 0x28, 0xDE},
    {SDL_SCANCODE_GRAVE, 0x29, 0xC0}, {SDL_SCANCODE_LSHIFT, 0x2A, 0xA0},
    {SDL_SCANCODE_BACKSLASH, 0x2B, 0xDC}, {SDL_SCANCODE_NONUSHASH, 0x2B, 0xDC},
    {SDL_SCANCODE_Z, 0x2C, 'Z'}, {SDL_SCANCODE_X, 0x2D, 'X'}, {SDL_SCANCODE_C, 0x2E, 'C'},
    {SDL_SCANCODE_V, 0x2F, 'V'}, {SDL_SCANCODE_B, 0x30, 'B'}, {SDL_SCANCODE_N, 0x31, 'N'},
    {SDL_SCANCODE_M, 0x32, 'M'},
    {SDL_SCANCODE_COMMA, 0x33, 0xBC}, {SDL_SCANCODE_PERIOD, 0x34, 0xBE}, {SDL_SCANCODE_SLASH, 0x35, 0xBF},
    {SDL_SCANCODE_RSHIFT, 0x36, 0xA1}, {SDL_SCANCODE_KP_MULTIPLY, 0x37, 0x6A},
    {SDL_SCANCODE_LALT, 0x38, 0xA4}, {SDL_SCANCODE_SPACE, 0x39, 0x20}, {SDL_SCANCODE_CAPSLOCK, 0x3A, 0x14},
    {SDL_SCANCODE_F1, 0x3B, 0x70}, {SDL_SCANCODE_F2, 0x3C, 0x71}, {SDL_SCANCODE_F3, 0x3D, 0x72},
    {SDL_SCANCODE_F4, 0x3E, 0x73}, {SDL_SCANCODE_F5, 0x3F, 0x74}, {SDL_SCANCODE_F6, 0x40, 0x75},
    {SDL_SCANCODE_F7, 0x41, 0x76}, {SDL_SCANCODE_F8, 0x42, 0x77}, {SDL_SCANCODE_F9, 0x43, 0x78},
    {SDL_SCANCODE_F10, 0x44, 0x79},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, 0x90}, {SDL_SCANCODE_SCROLLLOCK, 0x46, 0x91},
    {SDL_SCANCODE_KP_7, 0x47, 0x67}, {SDL_SCANCODE_KP_8, 0x48, 0x68}, {SDL_SCANCODE_KP_9, 0x49, 0x69},
    {SDL_SCANCODE_KP_MINUS, 0x4A, 0x6D},
    {SDL_SCANCODE_KP_4, 0x4B, 0x64}, {SDL_SCANCODE_KP_5, 0x4C, 0x65}, {SDL_SCANCODE_KP_6, 0x4D, 0x66},
    {SDL_SCANCODE_KP_PLUS, 0x4E, 0x6B},
    {SDL_SCANCODE_KP_1, 0x4F, 0x61}, {SDL_SCANCODE_KP_2, 0x50, 0x62}, {SDL_SCANCODE_KP_3, 0x51, 0x63},
    {SDL_SCANCODE_KP_0, 0x52, 0x60}, {SDL_SCANCODE_KP_PERIOD, 0x53, 0x6E},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, 0xE2},
    {SDL_SCANCODE_F11, 0x57, 0x7A}, {SDL_SCANCODE_F12, 0x58, 0x7B},
    {SDL_SCANCODE_F13, 0x64, 0x7C}, {SDL_SCANCODE_F14, 0x65, 0x7D}, {SDL_SCANCODE_F15, 0x66, 0x7E},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70, 0x15},   // kana
    {SDL_SCANCODE_INTERNATIONAL1, 0x73, 0xC1},   // ro / backslash-underscore
    {SDL_SCANCODE_INTERNATIONAL4, 0x79, 0x1C},   // henkan (convert)
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B, 0x1D},   // muhenkan (no convert)
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D, 0xDC},   // yen
    {SDL_SCANCODE_KP_EQUALS, 0x8D, 0x92},
    {SDL_SCANCODE_AUDIOPREV, 0x90, 0xB1},
    {SDL_SCANCODE_AUDIONEXT, 0x99, 0xB0},
    {SDL_SCANCODE_KP_ENTER, 0x9C, 0x0D}, {SDL_SCANCODE_RCTRL, 0x9D, 0xA3},
    {SDL_SCANCODE_MUTE, 0xA0, 0xAD}, {SDL_SCANCODE_AUDIOMUTE, 0xA0, 0xAD},
    {SDL_SCANCODE_CALCULATOR, 0xA1, 0xB7},
    {SDL_SCANCODE_AUDIOPLAY, 0xA2, 0xB3}, {SDL_SCANCODE_AUDIOSTOP, 0xA4, 0xB2},
    {SDL_SCANCODE_VOLUMEDOWN, 0xAE, 0xAE}, {SDL_SCANCODE_VOLUMEUP, 0xB0, 0xAF},
    {SDL_SCANCODE_AC_HOME, 0xB2, 0xAC},
    {SDL_SCANCODE_KP_COMMA, 0xB3, 0x6C}, {SDL_SCANCODE_KP_DIVIDE, 0xB5, 0x6F},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7, 0x2C}, {SDL_SCANCODE_RALT, 0xB8, 0xA5},
    {SDL_SCANCODE_PAUSE, 0xC5, 0x13},
    {SDL_SCANCODE_HOME, 0xC7, 0x24}, {SDL_SCANCODE_UP, 0xC8, 0x26}, {SDL_SCANCODE_PAGEUP, 0xC9, 0x21},
    {SDL_SCANCODE_LEFT, 0xCB, 0x25}, {SDL_SCANCODE_RIGHT, 0xCD, 0x27},
    {SDL_SCANCODE_END, 0xCF, 0x23}, {SDL_SCANCODE_DOWN, 0xD0, 0x28}, {SDL_SCANCODE_PAGEDOWN, 0xD1, 0x22},
    {SDL_SCANCODE_INSERT, 0xD2, 0x2D}, {SDL_SCANCODE_DELETE, 0xD3, 0x2E},
    {SDL_SCANCODE_LGUI, 0xDB, 0x5B}, {SDL_SCANCODE_RGUI, 0xDC, 0x5C}, {SDL_SCANCODE_APPLICATION, 0xDD, 0x5D},
    {SDL_SCANCODE_POWER, 0xDE, 0x00}, {SDL_SCANCODE_SLEEP, 0xDF, 0x5F},
};

// Returns null for an unlisted scancode; each event pays a linear scan of the table.
static const KeyCodes* CodesOf(int sdlScancode) {
    for (const KeyCodes& key : s_keys) {
        if (key.sdl == sdlScancode) return &key;
    }
    return nullptr;
}

int ScanCodeOfScancode(int sdlScancode) {
    const KeyCodes* codes = CodesOf(sdlScancode);
    return codes != nullptr ? codes->scanCode : 0;
}

int VirtualKeyOfScancode(int sdlScancode) {
    const KeyCodes* codes = CodesOf(sdlScancode);
    // A listed key whose virtual key is 0 gives the same 0 as an unlisted one.
    return codes != nullptr ? codes->virtualKey : 0;
}

// The plain shift, control and alt keys (0x10-0x12) are down while either
// of their left and right keys is.
static void UpdateSharedKey(unsigned char shared, unsigned char left, unsigned char right) {
    unsigned char* keys = g_windowSystem.virtualKeys;
    int down = (keys[left] & 0x80) || (keys[right] & 0x80);
    // Keeps bit 0 of the combined entry and sets bit 7 from the two sides: left held with right
    // released leaves it down.
    keys[shared] = (unsigned char)((keys[shared] & 0x01) | (down ? 0x80 : 0));
}

// A single listener slot, written without the lock; a later set replaces the earlier one.
static void (*s_keyChangeListener)(void);

void OsSetKeyChangeListener(void (*listener)(void)) { s_keyChangeListener = listener; }

void UpdateKeyTables(int sdlScancode, int down) {
    const KeyCodes* codes = CodesOf(sdlScancode);
    if (codes == nullptr) return;
    WindowSystemLock();
    unsigned char* scanKey = &g_windowSystem.scanCodeKeys[codes->scanCode];
    // Auto-repeat arrives as more presses of a held key: not new edges.
    if (down && *scanKey == 0) g_windowSystem.keysPressed[codes->scanCode] = 1;
    // A release while the key is already recorded up leaves no edge.
    if (!down && *scanKey != 0) g_windowSystem.keysReleased[codes->scanCode] = 1;
    *scanKey = down ? 0x80 : 0;
    if (codes->virtualKey != 0) {
        unsigned char* key = &g_windowSystem.virtualKeys[codes->virtualKey];
        int wasDown = (*key & 0x80) != 0;
        unsigned char toggle = *key & 0x01;
        // The toggle bit flips only on an up-to-down transition, so auto-repeat does not flip it.
        if (down && !wasDown) toggle ^= 0x01;
        *key = (unsigned char)(toggle | (down ? 0x80 : 0));
        // Recomputed after every key that has a virtual key, so the combined entries always follow
        // their two sides.
        UpdateSharedKey(0x10, 0xA0, 0xA1);
        UpdateSharedKey(0x11, 0xA2, 0xA3);
        UpdateSharedKey(0x12, 0xA4, 0xA5);
    }
    WindowSystemUnlock();
    // Called after unlocking, so the listener can read the tables through the locking getters.
    if (s_keyChangeListener != nullptr) s_keyChangeListener();
}

void ReleaseAllKeys(void) {
    WindowSystemLock();
    int changed = 0;
    // Every held scan-code key gets a release edge, so takers see those keys go up.
    for (int code = 0; code < 256; ++code) {
        unsigned char& key = g_windowSystem.scanCodeKeys[code];
        if (key != 0) g_windowSystem.keysReleased[code] = 1;
        // OR-ing the stored values makes changed non-zero when any key was held.
        changed |= key;
        key = 0;
    }
    // Clears bit 7 and keeps the toggle bits, so toggle states survive the release.
    for (unsigned char& key : g_windowSystem.virtualKeys) key &= 0x01;
    WindowSystemUnlock();
    // The listener is told only when some scan-code key actually was down.
    if (changed && s_keyChangeListener != nullptr) s_keyChangeListener();
}

void OsGetScanCodeKeyState(unsigned char keys[256]) {
    WindowSystemLock();
    // Copies exactly 256 bytes; the caller's buffer must hold that many.
    memcpy(keys, g_windowSystem.scanCodeKeys, 256);
    WindowSystemUnlock();
}

void OsGetKeyboardState(unsigned char keys[256]) {
    WindowSystemLock();
    memcpy(keys, g_windowSystem.virtualKeys, 256);
    WindowSystemUnlock();
}

void OsTakeKeyEdges(unsigned char pressed[256], unsigned char released[256]) {
    WindowSystemLock();
    memcpy(pressed, g_windowSystem.keysPressed, 256);
    memcpy(released, g_windowSystem.keysReleased, 256);
    // Cleared under the same lock as the copy, so no edge can arrive between copy and clear and be
    // lost.
    memset(g_windowSystem.keysPressed, 0, sizeof g_windowSystem.keysPressed);
    memset(g_windowSystem.keysReleased, 0, sizeof g_windowSystem.keysReleased);
    WindowSystemUnlock();
}
