/*
 * Turns a WM_KEYDOWN taken from the queue into a WM_CHAR posted to the same window. The character
 * comes from a fixed US layout and from the shift, control and caps-lock state in the window
 * system's virtual-key table, read under the lock. Other key messages are only acknowledged with
 * 1, and non-key messages get 0.
 */
#include "platform/window/translate_message.h"

#include "platform/window/message_queue.h"
#include "platform/window/window_constants.h"
#include "platform/window/window_internal.h"

// The character a virtual key types on a US layout, 0 for none.
static int CharacterOf(int virtualKey, int shift, int capsLock) {
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        // Caps lock flips what shift does. For virtual key 'A', shift alone or caps lock alone
        // gives 'A', while both together or neither give 'a'.
        return (shift != capsLock) ? virtualKey : virtualKey - 'A' + 'a';
    }
    if (virtualKey >= '0' && virtualKey <= '9') {
        static const char shifted[] = ")!@#$%^&*(";
        return shift ? shifted[virtualKey - '0'] : virtualKey;
    }
    // Numpad digits 0x60 to 0x69 give '0' to '9' whatever shift says.
    if (virtualKey >= 0x60 && virtualKey <= 0x69) return '0' + virtualKey - 0x60;
    switch (virtualKey) {
    case 0x08: return 0x08;
    case 0x09: return 0x09;
    case 0x0D: return 0x0D;
    case 0x1B: return 0x1B;
    case 0x20: return ' ';
    case 0x6A: return '*';
    case 0x6B: return '+';
    case 0x6D: return '-';
    case 0x6E: return '.';
    case 0x6F: return '/';
    case 0xBA: return shift ? ':' : ';';
    case 0xBB: return shift ? '+' : '=';
    case 0xBC: return shift ? '<' : ',';
    case 0xBD: return shift ? '_' : '-';
    case 0xBE: return shift ? '>' : '.';
    case 0xBF: return shift ? '?' : '/';
    case 0xC0: return shift ? '~' : '`';
    case 0xDB: return shift ? '{' : '[';
    case 0xDC: return shift ? '|' : '\\';
    case 0xDD: return shift ? '}' : ']';
    case 0xDE: return shift ? '"' : '\'';
    default: return 0;
    }
}

int OsTranslateMessage(const OsMessage* message) {
    if (message == nullptr) return 0;
    uint32_t id = message->message;
    if (id != WM_KEYDOWN && id != WM_KEYUP && id != WM_SYSKEYDOWN && id != WM_SYSKEYUP) return 0;
    // Key releases and the system key messages type nothing but still count as key messages.
    if (id != WM_KEYDOWN) return 1;
    WindowSystemLock();
    int shift = (g_windowSystem.virtualKeys[0x10] & 0x80) != 0;
    int control = (g_windowSystem.virtualKeys[0x11] & 0x80) != 0;
    // Bit 0x80 of an entry means the key is held; bit 0x01 of the caps-lock entry is its toggle.
    int capsLock = g_windowSystem.virtualKeys[0x14] & 0x01;
    WindowSystemUnlock();
    // With control held, no character is posted for any key.
    int character = control ? 0 : CharacterOf((int)message->wParam, shift, capsLock);
    if (character != 0) {
        // The WM_CHAR reuses the key message's lParam, so its repeat count and scan code match the
        // key press.
        OsPostMessage(message->window, WM_CHAR, (OsWParam)character, message->lParam);
    }
    return 1;
}
