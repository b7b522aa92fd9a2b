// Keys and mouse buttons pressed and released per frame, with display events
// pushed at the main window: every press counts however short, a held key
// counts once, the framework's own waits do not end the program's frame,
// and bad key codes are refused with a log line.
#include <gtest/gtest.h>

#include <string>

#include "framework/core/system_state.h"
#include "input_test_support.h"
#include "platform/window/window.h"
#include "zavik/zavik.h"

namespace {

using FrameEdges = RunningInputTest;

// Queues an SDL button event aimed at the main window's event id, so the library's own pump takes
// it as a click on that window; the point (10, 10) is fixed for every click.
void PushButton(Uint8 button, bool down) {
    SDL_Event event = {};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = OsGetWindowEventId(g_System.window.mainWindow);
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = 10;
    event.button.y = 10;
    SDL_PushEvent(&event);
}

// Queues a key-down with repeat set, as an auto-repeat would arrive, so the held-key test can show
// a repeat is no new press yet leaves the key down.
void PushRepeat(SDL_Scancode code) {
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.windowID = OsGetWindowEventId(g_System.window.mainWindow);
    event.key.state = SDL_PRESSED;
    event.key.repeat = 1;
    event.key.keysym.scancode = code;
    SDL_PushEvent(&event);
}

// What happens before a frame ends, and what the key reads as after it.
struct KeyFrame {
    // Printed by PrintTo and used as the test-name suffix, so it must stay a valid gtest name:
    // letters, digits and underscores only.
    const char* name;
    // Runs between the two pumps of the test; the captureless lambdas of the table convert to this
    // plain function pointer.
    void (*events)(void);
    // The values each call must return once the frame with the events has ended.
    int pressed, released, down;
};

// TwoTaps expects 1, 1, 0 like a single tap: the calls report whether an edge happened in the
// frame, not how many.
const KeyFrame kKeyFrames[] = {
    {"TapWithinOneFrame", [] { PushKey(SDL_SCANCODE_SPACE, true), PushKey(SDL_SCANCODE_SPACE, false); }, 1, 1, 0},
    {"Press", [] { PushKey(SDL_SCANCODE_SPACE, true); }, 1, 0, 1},
    {"TwoTaps", [] {
         // The comma operator keeps both pushes of a tap in the loop body without braces.
         for (int i = 0; i < 2; ++i) PushKey(SDL_SCANCODE_SPACE, true), PushKey(SDL_SCANCODE_SPACE, false);
     }, 1, 1, 0},
    {"Nothing", [] {}, 0, 0, 0},
};

// gtest calls this to print a parameter, so a failure names the case instead of dumping the
// struct's bytes.
void PrintTo(const KeyFrame& frame, std::ostream* out) { *out << frame.name; }

class KeyFrameCase : public RunningInputTest, public ::testing::WithParamInterface<KeyFrame> {};

// The first pump ends the frame start-up left open, so only this case's events fall into the frame
// the second pump ends; RETURN, never touched, must show no edge.
TEST_P(KeyFrameCase, ReadAfterTheFrameEnds) {
    const KeyFrame& frame = GetParam();
    ASSERT_EQ(PumpMessages(), 0);
    frame.events();
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_EQ(IsKeyPressed(ZV_KEY_SPACE), frame.pressed);
    EXPECT_EQ(IsKeyReleased(ZV_KEY_SPACE), frame.released);
    EXPECT_EQ(IsKeyDown(ZV_KEY_SPACE), frame.down);
    EXPECT_EQ(IsKeyPressed(ZV_KEY_RETURN), 0);
    // The next frame, with nothing new, has no edges.
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_EQ(IsKeyPressed(ZV_KEY_SPACE), 0);
    EXPECT_EQ(IsKeyReleased(ZV_KEY_SPACE), 0);
}

// The name generator turns each table entry's name into the suffix of its test, for example
// Frames/KeyFrameCase.ReadAfterTheFrameEnds/TwoTaps.
INSTANTIATE_TEST_SUITE_P(Frames, KeyFrameCase, ::testing::ValuesIn(kKeyFrames),
                         [](const ::testing::TestParamInfo<KeyFrame>& info) { return std::string(info.param.name); });

TEST_F(FrameEdges, HeldKeyCountsOnceAndRepeatsAreNotPresses) {
    PushKey(SDL_SCANCODE_LEFT, true);
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_EQ(IsKeyPressed(ZV_KEY_LEFT), 1);
    PushRepeat(SDL_SCANCODE_LEFT);
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_EQ(IsKeyPressed(ZV_KEY_LEFT), 0);
    EXPECT_EQ(IsKeyDown(ZV_KEY_LEFT), 1);
    PushKey(SDL_SCANCODE_LEFT, false);
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_EQ(IsKeyReleased(ZV_KEY_LEFT), 1);
    EXPECT_EQ(IsKeyPressed(ZV_KEY_LEFT), 0);
}

// Loss and gain are queued before one pump and no key-up is ever pushed, yet Z reads released in
// that frame: losing focus ends held keys.
TEST_F(FrameEdges, FocusLossReleasesHeldKeys) {
    PushKey(SDL_SCANCODE_Z, true);
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_EQ(IsKeyPressed(ZV_KEY_Z), 1);
    PushFocus(false);
    PushFocus(true);
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_EQ(IsKeyReleased(ZV_KEY_Z), 1);
}

// Between the pushes and PumpMessages only the framework's wait runs; X reading no press until the
// pump shows the wait handled the events without ending the frame, and the mouse edges follow the
// same rule.
TEST_F(FrameEdges, TheFrameworksWaitsDoNotEndTheFrame) {
    ASSERT_EQ(PumpMessages(), 0);
    PushKey(SDL_SCANCODE_X, true);
    PushKey(SDL_SCANCODE_X, false);
    PushButton(SDL_BUTTON_LEFT, true);
    PushButton(SDL_BUTTON_LEFT, false);
    // The wait handles the events, yet they belong to the frame it is in.
    EXPECT_EQ(WaitMilliseconds(20), 0);
    EXPECT_EQ(IsKeyPressed(ZV_KEY_X), 0);
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_EQ(IsKeyPressed(ZV_KEY_X), 1);
    EXPECT_EQ(IsKeyReleased(ZV_KEY_X), 1);
    EXPECT_EQ(GetMouseInputPressed(), ZV_MOUSE_INPUT_LEFT);
    EXPECT_EQ(GetMouseInputReleased(), ZV_MOUSE_INPUT_LEFT);
}

// Right is pressed and released and middle pressed within one frame, so pressed holds both,
// released only right and held only middle; middle's release shows in the next frame and an empty
// frame after it clears it.
TEST_F(FrameEdges, MouseClicksShorterThanAFrame) {
    ASSERT_EQ(PumpMessages(), 0);
    PushButton(SDL_BUTTON_RIGHT, true);
    PushButton(SDL_BUTTON_RIGHT, false);
    PushButton(SDL_BUTTON_MIDDLE, true);
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_EQ(GetMouseInputPressed(), ZV_MOUSE_INPUT_RIGHT | ZV_MOUSE_INPUT_MIDDLE);
    EXPECT_EQ(GetMouseInputReleased(), ZV_MOUSE_INPUT_RIGHT);
    EXPECT_EQ(GetMouseInput(), ZV_MOUSE_INPUT_MIDDLE);
    PushButton(SDL_BUTTON_MIDDLE, false);
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_EQ(GetMouseInputPressed(), 0);
    EXPECT_EQ(GetMouseInputReleased(), ZV_MOUSE_INPUT_MIDDLE);
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_EQ(GetMouseInputReleased(), 0);
}

// A bad code returns -1, apart from 0 for no edge, and each refused call writes its own line: one
// from IsKeyPressed and one from IsKeyReleased make two per code.
TEST_F(FrameEdges, BadKeyCodesAreRefusedWithALogLine) {
    for (int code : {-1, 256, 100000}) {
        EXPECT_EQ(IsKeyPressed(code), -1) << code;
        EXPECT_EQ(IsKeyReleased(code), -1) << code;
    }
    EndLibrary();
    std::vector<std::string> lines = InputLogLines();
    for (const char* code : {"-1", "256", "100000"}) {
        std::string text = std::string("キーコード ") + code + " は 0 から 255 の間ではありません";
        int count = 0;
        for (const std::string& line : lines) count += line.find(text) != std::string::npos;
        EXPECT_EQ(count, 2) << code;
    }
}

// With the library stopped, the key queries answer 0 while the mouse queries refuse with -1.
TEST(FrameEdgesStopped, BeforeTheLibraryRuns) {
    EXPECT_EQ(IsKeyPressed(ZV_KEY_SPACE), 0);
    EXPECT_EQ(IsKeyReleased(ZV_KEY_SPACE), 0);
    EXPECT_EQ(GetMouseInputPressed(), -1);
    EXPECT_EQ(GetMouseInputReleased(), -1);
}

}  // namespace
