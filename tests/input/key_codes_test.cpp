// The key constants of the public header against the keys they name: each
// key position pressed on the display reads down under its constant and no
// other, every position the keyboard knows has a constant, and the keyboard
// state's reading (systems from Vista on) gives the Japanese layout's codes.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "framework/core/system_state.h"
#include "input_test_support.h"
#include "zavik/zavik.h"

namespace {

// Pairs an SDL key position with the library constant it is expected to read under.
struct KeyRow {
    SDL_Scancode position;
    int code;
};

// Each key position and the constant that names it.
const KeyRow kKeys[] = {
    {SDL_SCANCODE_ESCAPE, ZV_KEY_ESCAPE},
    {SDL_SCANCODE_1, ZV_KEY_1},
    {SDL_SCANCODE_2, ZV_KEY_2},
    {SDL_SCANCODE_3, ZV_KEY_3},
    {SDL_SCANCODE_4, ZV_KEY_4},
    {SDL_SCANCODE_5, ZV_KEY_5},
    {SDL_SCANCODE_6, ZV_KEY_6},
    {SDL_SCANCODE_7, ZV_KEY_7},
    {SDL_SCANCODE_8, ZV_KEY_8},
    {SDL_SCANCODE_9, ZV_KEY_9},
    {SDL_SCANCODE_0, ZV_KEY_0},
    {SDL_SCANCODE_MINUS, ZV_KEY_MINUS},
    {SDL_SCANCODE_EQUALS, ZV_KEY_EQUALS},
    {SDL_SCANCODE_BACKSPACE, ZV_KEY_BACKSPACE},
    {SDL_SCANCODE_TAB, ZV_KEY_TAB},
    {SDL_SCANCODE_Q, ZV_KEY_Q},
    {SDL_SCANCODE_W, ZV_KEY_W},
    {SDL_SCANCODE_E, ZV_KEY_E},
    {SDL_SCANCODE_R, ZV_KEY_R},
    {SDL_SCANCODE_T, ZV_KEY_T},
    {SDL_SCANCODE_Y, ZV_KEY_Y},
    {SDL_SCANCODE_U, ZV_KEY_U},
    {SDL_SCANCODE_I, ZV_KEY_I},
    {SDL_SCANCODE_O, ZV_KEY_O},
    {SDL_SCANCODE_P, ZV_KEY_P},
    {SDL_SCANCODE_LEFTBRACKET, ZV_KEY_LEFT_BRACKET},
    {SDL_SCANCODE_RIGHTBRACKET, ZV_KEY_RIGHT_BRACKET},
    {SDL_SCANCODE_RETURN, ZV_KEY_RETURN},
    {SDL_SCANCODE_LCTRL, ZV_KEY_LEFT_CONTROL},
    {SDL_SCANCODE_A, ZV_KEY_A},
    {SDL_SCANCODE_S, ZV_KEY_S},
    {SDL_SCANCODE_D, ZV_KEY_D},
    {SDL_SCANCODE_F, ZV_KEY_F},
    {SDL_SCANCODE_G, ZV_KEY_G},
    {SDL_SCANCODE_H, ZV_KEY_H},
    {SDL_SCANCODE_J, ZV_KEY_J},
    {SDL_SCANCODE_K, ZV_KEY_K},
    {SDL_SCANCODE_L, ZV_KEY_L},
    {SDL_SCANCODE_SEMICOLON, ZV_KEY_SEMICOLON},
    {SDL_SCANCODE_APOSTROPHE, ZV_KEY_APOSTROPHE},
    {SDL_SCANCODE_GRAVE, ZV_KEY_GRAVE},
    {SDL_SCANCODE_LSHIFT, ZV_KEY_LEFT_SHIFT},
    {SDL_SCANCODE_BACKSLASH, ZV_KEY_BACKSLASH},
    {SDL_SCANCODE_NONUSHASH, ZV_KEY_BACKSLASH},
    {SDL_SCANCODE_Z, ZV_KEY_Z},
    {SDL_SCANCODE_X, ZV_KEY_X},
    {SDL_SCANCODE_C, ZV_KEY_C},
    {SDL_SCANCODE_V, ZV_KEY_V},
    {SDL_SCANCODE_B, ZV_KEY_B},
    {SDL_SCANCODE_N, ZV_KEY_N},
    {SDL_SCANCODE_M, ZV_KEY_M},
    {SDL_SCANCODE_COMMA, ZV_KEY_COMMA},
    {SDL_SCANCODE_PERIOD, ZV_KEY_PERIOD},
    {SDL_SCANCODE_SLASH, ZV_KEY_SLASH},
    {SDL_SCANCODE_RSHIFT, ZV_KEY_RIGHT_SHIFT},
    {SDL_SCANCODE_KP_MULTIPLY, ZV_KEY_PAD_MULTIPLY},
    {SDL_SCANCODE_LALT, ZV_KEY_LEFT_ALT},
    {SDL_SCANCODE_SPACE, ZV_KEY_SPACE},
    {SDL_SCANCODE_CAPSLOCK, ZV_KEY_CAPS_LOCK},
    {SDL_SCANCODE_F1, ZV_KEY_F1},
    {SDL_SCANCODE_F2, ZV_KEY_F2},
    {SDL_SCANCODE_F3, ZV_KEY_F3},
    {SDL_SCANCODE_F4, ZV_KEY_F4},
    {SDL_SCANCODE_F5, ZV_KEY_F5},
    {SDL_SCANCODE_F6, ZV_KEY_F6},
    {SDL_SCANCODE_F7, ZV_KEY_F7},
    {SDL_SCANCODE_F8, ZV_KEY_F8},
    {SDL_SCANCODE_F9, ZV_KEY_F9},
    {SDL_SCANCODE_F10, ZV_KEY_F10},
    {SDL_SCANCODE_NUMLOCKCLEAR, ZV_KEY_NUM_LOCK},
    {SDL_SCANCODE_SCROLLLOCK, ZV_KEY_SCROLL_LOCK},
    {SDL_SCANCODE_KP_7, ZV_KEY_PAD_7},
    {SDL_SCANCODE_KP_8, ZV_KEY_PAD_8},
    {SDL_SCANCODE_KP_9, ZV_KEY_PAD_9},
    {SDL_SCANCODE_KP_MINUS, ZV_KEY_PAD_MINUS},
    {SDL_SCANCODE_KP_4, ZV_KEY_PAD_4},
    {SDL_SCANCODE_KP_5, ZV_KEY_PAD_5},
    {SDL_SCANCODE_KP_6, ZV_KEY_PAD_6},
    {SDL_SCANCODE_KP_PLUS, ZV_KEY_PAD_PLUS},
    {SDL_SCANCODE_KP_1, ZV_KEY_PAD_1},
    {SDL_SCANCODE_KP_2, ZV_KEY_PAD_2},
    {SDL_SCANCODE_KP_3, ZV_KEY_PAD_3},
    {SDL_SCANCODE_KP_0, ZV_KEY_PAD_0},
    {SDL_SCANCODE_KP_PERIOD, ZV_KEY_PAD_PERIOD},
    {SDL_SCANCODE_NONUSBACKSLASH, ZV_KEY_EXTRA_BACKSLASH},
    {SDL_SCANCODE_F11, ZV_KEY_F11},
    {SDL_SCANCODE_F12, ZV_KEY_F12},
    {SDL_SCANCODE_F13, ZV_KEY_F13},
    {SDL_SCANCODE_F14, ZV_KEY_F14},
    {SDL_SCANCODE_F15, ZV_KEY_F15},
    {SDL_SCANCODE_INTERNATIONAL2, ZV_KEY_KANA},
    {SDL_SCANCODE_INTERNATIONAL1, ZV_KEY_RO},
    {SDL_SCANCODE_INTERNATIONAL4, ZV_KEY_CONVERT},
    {SDL_SCANCODE_INTERNATIONAL5, ZV_KEY_NO_CONVERT},
    {SDL_SCANCODE_INTERNATIONAL3, ZV_KEY_YEN},
    {SDL_SCANCODE_KP_EQUALS, ZV_KEY_PAD_EQUALS},
    {SDL_SCANCODE_AUDIOPREV, ZV_KEY_PREVIOUS_TRACK},
    {SDL_SCANCODE_AUDIONEXT, ZV_KEY_NEXT_TRACK},
    {SDL_SCANCODE_KP_ENTER, ZV_KEY_PAD_ENTER},
    {SDL_SCANCODE_RCTRL, ZV_KEY_RIGHT_CONTROL},
    {SDL_SCANCODE_MUTE, ZV_KEY_MUTE},
    {SDL_SCANCODE_AUDIOMUTE, ZV_KEY_MUTE},
    {SDL_SCANCODE_CALCULATOR, ZV_KEY_CALCULATOR},
    {SDL_SCANCODE_AUDIOPLAY, ZV_KEY_PLAY_PAUSE},
    {SDL_SCANCODE_AUDIOSTOP, ZV_KEY_MEDIA_STOP},
    {SDL_SCANCODE_VOLUMEDOWN, ZV_KEY_VOLUME_DOWN},
    {SDL_SCANCODE_VOLUMEUP, ZV_KEY_VOLUME_UP},
    {SDL_SCANCODE_AC_HOME, ZV_KEY_WEB_HOME},
    {SDL_SCANCODE_KP_COMMA, ZV_KEY_PAD_COMMA},
    {SDL_SCANCODE_KP_DIVIDE, ZV_KEY_PAD_DIVIDE},
    {SDL_SCANCODE_PRINTSCREEN, ZV_KEY_PRINT_SCREEN},
    {SDL_SCANCODE_RALT, ZV_KEY_RIGHT_ALT},
    {SDL_SCANCODE_PAUSE, ZV_KEY_PAUSE},
    {SDL_SCANCODE_HOME, ZV_KEY_HOME},
    {SDL_SCANCODE_UP, ZV_KEY_UP},
    {SDL_SCANCODE_PAGEUP, ZV_KEY_PAGE_UP},
    {SDL_SCANCODE_LEFT, ZV_KEY_LEFT},
    {SDL_SCANCODE_RIGHT, ZV_KEY_RIGHT},
    {SDL_SCANCODE_END, ZV_KEY_END},
    {SDL_SCANCODE_DOWN, ZV_KEY_DOWN},
    {SDL_SCANCODE_PAGEDOWN, ZV_KEY_PAGE_DOWN},
    {SDL_SCANCODE_INSERT, ZV_KEY_INSERT},
    {SDL_SCANCODE_DELETE, ZV_KEY_DELETE},
    {SDL_SCANCODE_LGUI, ZV_KEY_LEFT_SUPER},
    {SDL_SCANCODE_RGUI, ZV_KEY_RIGHT_SUPER},
    {SDL_SCANCODE_APPLICATION, ZV_KEY_MENU},
    {SDL_SCANCODE_POWER, ZV_KEY_POWER},
    {SDL_SCANCODE_SLEEP, ZV_KEY_SLEEP},
};

// Runs with the library already started. Each call of CodesDownWith leaves every key released
// again, so positions can be checked one after another.
class KeyCodes : public RunningInputTest {
protected:
    // The codes that read down once Escape, pressed after position, does.
    static std::set<int> CodesDownWith(SDL_Scancode position) {
        // The position is pressed before Escape. Once Escape reads down, the earlier press has
        // been handled too, so Escape serves as the marker.
        PushKey(position, true);
        PushKey(SDL_SCANCODE_ESCAPE, true);
        std::set<int> down;
        // If Escape never reads down, the result is {-1}, which no expected set equals. The test
        // then fails and shows -1, and both keys are left pressed.
        if (KeyDownSoon(ZV_KEY_ESCAPE, 1) != 1) return {-1};
        // All 256 codes are scanned, leaving out Escape, which is down because it is the marker.
        for (int code = 0; code < 256; ++code)
            if (code != ZV_KEY_ESCAPE && IsKeyDown(code)) down.insert(code);
        // Both keys are released, and the code waits until Escape reads up, so the next call
        // starts from a table with nothing held.
        PushKey(position, false);
        PushKey(SDL_SCANCODE_ESCAPE, false);
        KeyDownSoon(ZV_KEY_ESCAPE, 0);
        return down;
    }
};

TEST_F(KeyCodes, EveryKeyPositionReadsUnderItsConstantAlone) {
    std::map<int, int> expected;
    // The map is keyed by position. Two positions each share one constant (the backslash pair and
    // the mute pair), and that is allowed, since the map only goes from position to constant.
    for (const KeyRow& row : kKeys) expected[row.position] = row.code;
    // Pins two constants to the codes that the other input tests use literally.
    EXPECT_EQ(expected[SDL_SCANCODE_ESCAPE], 0x01);
    EXPECT_EQ(expected[SDL_SCANCODE_P], 0x19);
    // Every position SDL knows: one without a row must move no key at all.
    for (int position = 1; position < SDL_NUM_SCANCODES; ++position) {
        // Escape is the marker in CodesDownWith, so it cannot be checked as a position there.
        if (position == SDL_SCANCODE_ESCAPE) continue;
        SCOPED_TRACE(SDL_GetScancodeName((SDL_Scancode)position));
        std::set<int> want;
        // An unlisted position gets an empty set, so any code reading down for it fails the test.
        if (expected.count(position)) want.insert(expected[position]);
        EXPECT_EQ(CodesDownWith((SDL_Scancode)position), want);
    }
}

TEST_F(KeyCodes, TheKeyboardStateGivesTheJapaneseLayoutsCodes) {
    // Vista's code: the keys are read from the keyboard state's virtual keys.
    g_System.report.osCode = 0x108;
    // On this path several positions read under other constants than in kKeys. For example, GRAVE
    // reads as ZV_KEY_AT and NONUSBACKSLASH as ZV_KEY_BACKSLASH rather than the extra backslash.
    // YEN and P are included as rows that stay the same.
    const KeyRow japanese[] = {
        {SDL_SCANCODE_GRAVE, ZV_KEY_AT},           {SDL_SCANCODE_SEMICOLON, ZV_KEY_COLON},
        {SDL_SCANCODE_EQUALS, ZV_KEY_SEMICOLON},   {SDL_SCANCODE_NONUSBACKSLASH, ZV_KEY_BACKSLASH},
        {SDL_SCANCODE_INTERNATIONAL3, ZV_KEY_YEN}, {SDL_SCANCODE_P, ZV_KEY_P},
    };
    for (const KeyRow& row : japanese) {
        SCOPED_TRACE(SDL_GetScancodeName(row.position));
        // Each position must read down under its one constant and under nothing else.
        EXPECT_EQ(CodesDownWith(row.position), std::set<int>{row.code});
    }
}

}  // namespace
