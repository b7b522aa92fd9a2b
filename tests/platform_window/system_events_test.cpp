// Display events pushed into SDL's queue come out as the messages Windows
// would give.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <csignal>

#include "platform/window/keyboard_state.h"
#include "platform/window/message_queue.h"
#include "platform/window/translate_message.h"
#include "platform/window/window.h"
#include "platform/window/window_activation.h"
#include "platform/window/window_constants.h"
#include "platform/window/window_geometry.h"
#include "platform/window/window_paint.h"
#include "platform/window/window_show.h"
#include "window_recorder.h"

// Each test shows a fresh recorder window at 100,100 sized 650 by 509, dispatches what showing
// produced and clears the record. That way only messages coming from the pushed events are seen.
class SystemEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterRecorderClass();
        window = CreateRecorderWindow(100, 100, 650, 509);
        ASSERT_NE(window, nullptr);
        OsShowWindow(window, SW_SHOW);
        DispatchAll();
        Recorded().clear();
    }
    // data1 and data2 carry the position or the size for the kinds that have one, and stay 0 for
    // the others.
    void PushWindowEvent(Uint8 kind, int data1 = 0, int data2 = 0) {
        SDL_Event event = {};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = OsGetWindowEventId(window);
        event.window.event = kind;
        event.window.data1 = data1;
        event.window.data2 = data2;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    // Only the SDL scan code is given; the layer derives the virtual key and the message scan code
    // from it. The repeat flag stands for a key that was already down.
    void PushKey(SDL_Scancode code, bool down, bool repeat = false) {
        SDL_Event event = {};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = OsGetWindowEventId(window);
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat;
        event.key.keysym.scancode = code;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    // Peeks once (which turns the pushed events into messages) and returns
    // the message found, if any, without dispatching it.
    bool PeekOne(OsMessage* message) { return OsPeekMessage(message, nullptr, 0, 0, PM_REMOVE) != 0; }
    OsWindow* window = nullptr;
};

TEST_F(SystemEventsTest, CloseButtonPostsClose) {
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    OsMessage message;
    ASSERT_TRUE(PeekOne(&message));
    // The close button becomes a posted WM_CLOSE for that window rather than an immediate destroy.
    EXPECT_EQ(message.message, (uint32_t)WM_CLOSE);
    EXPECT_EQ(message.window, window);
    // Posted, not sent: the procedure has not seen it yet.
    EXPECT_TRUE(RecordedOf({WM_CLOSE}).empty());
    OsDispatchMessage(&message);   // the default procedure destroys the window
    EXPECT_EQ(RecordedIds({WM_CLOSE, WM_DESTROY}), (std::vector<uint32_t>{WM_CLOSE, WM_DESTROY}));
    EXPECT_EQ(OsIsWindow(window), 0);
}

TEST_F(SystemEventsTest, FocusChangesSendActivation) {
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    OsMessage message;
    // Focus changes are sent, not posted, so the queue stays empty while the recorder has already
    // seen them.
    EXPECT_FALSE(PeekOne(&message));
    auto lost = RecordedOf({WM_ACTIVATE, WM_ACTIVATEAPP});
    ASSERT_EQ(lost.size(), 2u);
    // On losing focus the window is told first, with WA_INACTIVE, and then the application, with
    // 0. No window stays active.
    EXPECT_EQ(lost[0].message, (uint32_t)WM_ACTIVATE);
    EXPECT_EQ(lost[0].wParam, (OsWParam)WA_INACTIVE);
    EXPECT_EQ(lost[1].message, (uint32_t)WM_ACTIVATEAPP);
    EXPECT_EQ(lost[1].wParam, 0u);
    EXPECT_EQ(OsGetActiveWindow(), nullptr);

    Recorded().clear();
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);   // a repeat changes nothing
    EXPECT_FALSE(PeekOne(&message));
    auto gained = RecordedOf({WM_ACTIVATE, WM_ACTIVATEAPP});
    ASSERT_EQ(gained.size(), 2u);
    // Gaining focus reverses the order: the application first with 1, then the window with
    // WA_ACTIVE. The repeated gain adds no second pair.
    EXPECT_EQ(gained[0].message, (uint32_t)WM_ACTIVATEAPP);
    EXPECT_EQ(gained[0].wParam, 1u);
    EXPECT_EQ(gained[1].message, (uint32_t)WM_ACTIVATE);
    EXPECT_EQ(gained[1].wParam, (OsWParam)WA_ACTIVE);
    EXPECT_EQ(OsGetActiveWindow(), window);
}

TEST_F(SystemEventsTest, MovesAndResizesSendMoveAndSize) {
    // The display reports the client area's corner and size.
    PushWindowEvent(SDL_WINDOWEVENT_MOVED, 300, 200);
    PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600);
    OsMessage message;
    while (PeekOne(&message)) OsDispatchMessage(&message);
    auto moves = RecordedOf({WM_MOVE, WM_SIZE});
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].message, (uint32_t)WM_MOVE);
    // WM_MOVE and WM_SIZE carry the client position and size exactly as reported.
    EXPECT_EQ(moves[0].lParam, OsMakeLParam(300, 200));
    EXPECT_EQ(moves[1].message, (uint32_t)WM_SIZE);
    EXPECT_EQ(moves[1].lParam, OsMakeLParam(800, 600));
    OsRect rect;
    OsGetWindowRect(window, &rect);
    // The window rectangle adds the frame around the client: 5 on the left, right and bottom and
    // 24 on top. So 300 - 5 = 295, 200 - 24 = 176, 300 + 800 + 5 = 1105 and 200 + 600 + 5 = 805.
    EXPECT_EQ(rect.left, 295);
    EXPECT_EQ(rect.top, 176);
    EXPECT_EQ(rect.right, 1105);
    EXPECT_EQ(rect.bottom, 805);
    // The same place again is no move.
    Recorded().clear();
    PushWindowEvent(SDL_WINDOWEVENT_MOVED, 300, 200);
    while (PeekOne(&message)) OsDispatchMessage(&message);
    EXPECT_TRUE(RecordedOf({WM_MOVE, WM_SIZE}).empty());
}

TEST_F(SystemEventsTest, ExposureLeadsToPaint) {
    PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    OsMessage message;
    ASSERT_TRUE(PeekOne(&message));
    // Exposure makes the window due for painting, which the next peek returns as WM_PAINT.
    EXPECT_EQ(message.message, (uint32_t)WM_PAINT);
    OsDispatchMessage(&message);
    // Dispatching painted and validated the window, so nothing follows.
    EXPECT_FALSE(PeekOne(&message));
}

TEST_F(SystemEventsTest, MinimizeAndRestoreFromTheDisplay) {
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    OsMessage message;
    while (PeekOne(&message)) OsDispatchMessage(&message);
    EXPECT_EQ(OsIsIconic(window), 1);
    auto sizes = RecordedOf({WM_SIZE});
    ASSERT_EQ(sizes.size(), 1u);
    // Minimizing from the display makes the window iconic and sends one WM_SIZE with
    // SIZE_MINIMIZED; restoring sends one with SIZE_RESTORED.
    EXPECT_EQ(sizes[0].wParam, (OsWParam)SIZE_MINIMIZED);
    Recorded().clear();
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    while (PeekOne(&message)) OsDispatchMessage(&message);
    EXPECT_EQ(OsIsIconic(window), 0);
    sizes = RecordedOf({WM_SIZE});
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, (OsWParam)SIZE_RESTORED);
}

TEST_F(SystemEventsTest, KeysUpdateTheTablesAndPostKeyMessages) {
    PushKey(SDL_SCANCODE_P, true);
    OsMessage message;
    ASSERT_TRUE(PeekOne(&message));
    EXPECT_EQ(message.message, (uint32_t)WM_KEYDOWN);
    // The key message carries the virtual key, here 'P'.
    EXPECT_EQ(message.wParam, (OsWParam)'P');
    // lParam packs a repeat count of 1 in its low word and the scan code, 0x19 for this key, in
    // bits 16 to 23.
    EXPECT_EQ(message.lParam, (OsLParam)(1 | (0x19 << 16)));
    unsigned char scan[256], virtualKeys[256];
    OsGetScanCodeKeyState(scan);
    OsGetKeyboardState(virtualKeys);
    // Both tables mark a held key with 0x80, and the virtual key table also flips bit 0x01 on each
    // press.
    EXPECT_EQ(scan[0x19], 0x80);
    EXPECT_EQ(virtualKeys['P'] & 0x80, 0x80);
    EXPECT_EQ(virtualKeys['P'] & 0x01, 0x01);

    PushKey(SDL_SCANCODE_P, true, true);
    ASSERT_TRUE(PeekOne(&message));
    // A repeat event sets bit 30, the key's previous state.
    EXPECT_NE(message.lParam & (1 << 30), 0);   // was down before

    PushKey(SDL_SCANCODE_P, false);
    ASSERT_TRUE(PeekOne(&message));
    EXPECT_EQ(message.message, (uint32_t)WM_KEYUP);
    // A release sets both bit 30 (was down) and bit 31 (going up), so the top two bits read 3.
    EXPECT_EQ((uint32_t)message.lParam >> 30, 3u);
    OsGetScanCodeKeyState(scan);
    OsGetKeyboardState(virtualKeys);
    EXPECT_EQ(scan[0x19], 0);
    EXPECT_EQ(virtualKeys['P'], 0x01);   // up, toggled once
}

TEST_F(SystemEventsTest, KeyTableCodes) {
    // The extended keys here have scan codes of 0x80 and above, which index the scan table
    // directly. The message keeps only their low seven bits and marks the extension in bit 24, so
    // 0x9D goes out as 0x1D with bit 24 set. Where virtualKey and messageKey differ, as 0xA0 and
    // 0x10 do for left shift, both table entries are marked down.
    struct KeyCase {
        SDL_Scancode sdl;
        int scanCode, virtualKey, messageKey;
        bool extended;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01, 0x1B, 0x1B, false},
        {SDL_SCANCODE_LSHIFT, 0x2A, 0xA0, 0x10, false},
        {SDL_SCANCODE_RCTRL, 0x9D, 0xA3, 0x11, true},
        {SDL_SCANCODE_UP, 0xC8, 0x26, 0x26, true},
        {SDL_SCANCODE_KP_ENTER, 0x9C, 0x0D, 0x0D, true},
        {SDL_SCANCODE_F12, 0x58, 0x7B, 0x7B, false},
        {SDL_SCANCODE_INTERNATIONAL3, 0x7D, 0xDC, 0xDC, false},
    };
    for (const KeyCase& c : cases) {
        PushKey(c.sdl, true);
        OsMessage message;
        ASSERT_TRUE(PeekOne(&message)) << c.scanCode;
        EXPECT_EQ(message.wParam, (OsWParam)c.messageKey) << c.scanCode;
        EXPECT_EQ((message.lParam >> 16) & 0xFF, c.scanCode & 0x7F) << c.scanCode;
        EXPECT_EQ((message.lParam >> 24) & 1, c.extended ? 1 : 0) << c.scanCode;
        unsigned char scan[256], virtualKeys[256];
        OsGetScanCodeKeyState(scan);
        OsGetKeyboardState(virtualKeys);
        EXPECT_EQ(scan[c.scanCode], 0x80) << c.scanCode;
        EXPECT_EQ(virtualKeys[c.virtualKey] & 0x80, 0x80) << c.scanCode;
        EXPECT_EQ(virtualKeys[c.messageKey] & 0x80, 0x80) << c.scanCode;
        // Each key is released before the next case so no held key carries over.
        PushKey(c.sdl, false);
        ASSERT_TRUE(PeekOne(&message));
        OsGetScanCodeKeyState(scan);
        EXPECT_EQ(scan[c.scanCode], 0) << c.scanCode;
    }
}

TEST_F(SystemEventsTest, TranslateMessageTypesCharacters) {
    OsMessage message;
    PushKey(SDL_SCANCODE_A, true);
    ASSERT_TRUE(PeekOne(&message));
    // Translating a key-down returns 1 and posts a WM_CHAR, which the next peek returns. Without
    // shift the letter comes out lower case.
    EXPECT_EQ(OsTranslateMessage(&message), 1);
    ASSERT_TRUE(PeekOne(&message));
    EXPECT_EQ(message.message, (uint32_t)WM_CHAR);
    EXPECT_EQ(message.wParam, (OsWParam)'a');
    PushKey(SDL_SCANCODE_LSHIFT, true);
    PushKey(SDL_SCANCODE_1, true);
    ASSERT_TRUE(PeekOne(&message));   // shift
    // Shift is already down when the 1 key is translated, which yields '!'.
    EXPECT_EQ(OsTranslateMessage(&message), 1);
    ASSERT_TRUE(PeekOne(&message));   // 1
    OsTranslateMessage(&message);
    ASSERT_TRUE(PeekOne(&message));
    EXPECT_EQ(message.message, (uint32_t)WM_CHAR);
    EXPECT_EQ(message.wParam, (OsWParam)'!');
    OsMessage user = {window, WM_USER, 0, 0, 0};
    // A message that is not a key message is not translated, and the call returns 0.
    EXPECT_EQ(OsTranslateMessage(&user), 0);
}

TEST_F(SystemEventsTest, AltF4ClosesThroughTheDefaultProcedure) {
    PushKey(SDL_SCANCODE_LALT, true);
    PushKey(SDL_SCANCODE_F4, true);
    DispatchAll();
    // Alt itself and F4 pressed while Alt is held both arrive as WM_SYSKEYDOWN. The default
    // procedure turns Alt+F4 into WM_SYSCOMMAND, which leads on to WM_CLOSE and WM_DESTROY.
    EXPECT_EQ(RecordedIds({WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}),
              (std::vector<uint32_t>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
    EXPECT_EQ(OsIsWindow(window), 0);
}

TEST_F(SystemEventsTest, MouseMovesAreMergedAndButtonsPosted) {
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = OsGetWindowEventId(window);
    for (int i = 0; i < 5; ++i) {
        event.motion.x = 10 + i;
        event.motion.y = 20;
        SDL_PushEvent(&event);
    }
    SDL_Event click = {};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.windowID = OsGetWindowEventId(window);
    click.button.button = SDL_BUTTON_LEFT;
    click.button.x = 3;
    click.button.y = 4;
    SDL_PushEvent(&click);
    DispatchAll();
    auto moves = RecordedOf({WM_MOUSEMOVE});
    // The five moves merge into a single WM_MOUSEMOVE at the last point, 14,20, while the button
    // press is posted on its own at 3,4.
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].lParam, OsMakeLParam(14, 20));
    auto clicks = RecordedOf({WM_LBUTTONDOWN});
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].lParam, OsMakeLParam(3, 4));
}

TEST_F(SystemEventsTest, EventsOfUnknownWindowsAreDropped) {
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = 987654;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&event);
    OsMessage message;
    // The close event names no window of ours, so it is dropped without any message.
    EXPECT_FALSE(PeekOne(&message));
}

TEST_F(SystemEventsTest, TerminationRequestClosesEveryWindow) {
    OsWindow* second = CreateRecorderWindow(0, 0, 100, 100);
    ASSERT_NE(second, nullptr);
    // Raising SIGTERM in the process closes both windows: each gets WM_CLOSE and ends up
    // destroyed.
    raise(SIGTERM);
    DispatchAll();
    auto closes = RecordedOf({WM_CLOSE});
    ASSERT_EQ(closes.size(), 2u);
    EXPECT_EQ(OsIsWindow(window), 0);
    EXPECT_EQ(OsIsWindow(second), 0);
}
