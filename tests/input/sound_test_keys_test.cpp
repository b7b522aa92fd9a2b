// The sound test's keys: Escape ends the program (exit 0, the close lines,
// no block left) and P reaches IsKeyDown, with display key events pushed
// headless and with real key presses on a private X server; keys pressed
// while another window has the focus are not seen.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "framework/core/system_state.h"
#include "framework/input/input_devices.h"
#include "input_test_support.h"
#include "platform/os/sleep.h"
#include "platform/window/keyboard_state.h"
#include "platform/window/message_queue.h"
#include "platform/window/window_constants.h"
#include "pump_until.h"
#include "zavik/zavik.h"
#include "../platform_window/xvfb_server.h"
#include "../window/xlib_client.h"

namespace {

// The sound test's frame loop as far as its keys go: 1 when Escape ended
// it, 0 when the window closed, -1 when frames ran out. P presses are counted.
int RunFrames(int frames, int* pPresses) {
    for (int i = 0; i < frames; ++i) {
        if (PumpMessages() != 0) return 0;
        if (IsKeyDown(ZV_KEY_ESCAPE)) return 1;
        if (IsKeyDown(ZV_KEY_P)) {
            ++*pPresses;
            WaitMilliseconds(333);
        }
        ClearDrawTarget();
        PresentScreen();
        OsSleep(1);
    }
    return -1;
}

void ExpectClosedInOrderWithEmptyDump(const std::vector<std::string>& lines) {
    int closing = FindLine(lines, "ウインドウを閉じようとしています");
    ASSERT_GE(closing, 0);
    ASSERT_LT(closing + 2, (int)lines.size());
    EXPECT_EQ(lines[closing + 1], "ウインドウが破棄されようとしています");
    EXPECT_EQ(lines[closing + 2], "ソフトを終了する準備が整いました");
    EXPECT_EQ(lines[lines.size() - 2], "Alloc memory dump");
    EXPECT_NE(lines.back().find("Alloc num:0"), std::string::npos);
}

TEST(SoundTestKeys, PushedPThenEscapeHeadless) {
    zt::ScopedTempDir dir;
    ChangeWindowMode(1);
    ASSERT_EQ(InitLibrary(), 0);
    int presses = 0;
    PushKey(SDL_SCANCODE_P, true);
    PushKey(SDL_SCANCODE_P, false);
    // A press and release between two frames can be missed, as on Windows;
    // held over a frame it is seen.
    EXPECT_EQ(RunFrames(20, &presses), -1);
    PushKey(SDL_SCANCODE_P, true);
    for (int i = 0; i < 50 && presses == 0; ++i) RunFrames(1, &presses);
    EXPECT_GE(presses, 1);
    PushKey(SDL_SCANCODE_P, false);
    PushKey(SDL_SCANCODE_ESCAPE, true);
    EXPECT_EQ(RunFrames(200, &presses), 1);
    EXPECT_EQ(EndLibrary(), 0);
    ExpectClosedInOrderWithEmptyDump(InputLogLines());
}

bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

bool HasLine(const std::string& path, const std::string& text) { return FindLine(InputLogLines(path), text) >= 0; }

TEST(SoundTestKeys, RealEscapeEndsTheProgramOnAnXServer) {
    XvfbServer server;
    ASSERT_TRUE(server.ok());
    zt::ScopedTempDir dir;
    pid_t pid = server.Start(zt::BuildDir() + "/zavik_soundtest");
    ASSERT_GT(pid, 0);
    const std::string log = dir.path() + "/Log.txt";
    // Keys count from the frame loop on; start-up ends with the fonts.
    const char* started = "フォントの初期化は正常に終了しました";
    for (int waited = 0; waited < 20000 && !HasLine(log, started); waited += 20) usleep(20000);
    ASSERT_TRUE(HasLine(log, started));
    XlibClient client(server.display());
    ASSERT_TRUE(client.ok());
    Window ours = FindXWindowByTitle(server.display(), "Zavik");
    ASSERT_NE(ours, 0u);
    for (int i = 0; i < 200 && client.Focus() != ours; ++i) usleep(10000);
    ASSERT_EQ(client.Focus(), ours);
    // P toggles; Escape ends it. After P the program pauses 333 ms without
    // reading keys, so Escape is held well past that pause.
    std::string xdotool = "DISPLAY=" + server.display() + " xdotool ";
    ASSERT_TRUE(RunCommand(xdotool + "keydown p sleep 0.1 keyup p"));
    ASSERT_TRUE(RunCommand(xdotool + "keydown Escape sleep 1 keyup Escape"));
    EXPECT_EQ(zt::WaitForExit(pid, 20000), 0);
    ExpectClosedInOrderWithEmptyDump(InputLogLines(log));
}

using zt::PumpUntil;

TEST(SoundTestKeys, RealKeysReachIsKeyDownOnlyWithTheFocus) {
    XvfbServer server;
    ASSERT_TRUE(server.ok());
    server.UseInThisProcess();
    zt::ScopedTempDir dir;
    ChangeWindowMode(1);
    ASSERT_EQ(InitLibrary(), 0);
    XlibClient other(server.display());
    ASSERT_TRUE(other.ok());
    Window ours = FindXWindowByTitle(server.display(), "Zavik");
    ASSERT_NE(ours, 0u);
    ASSERT_TRUE(PumpUntil([&] { return other.Focus() == ours; }));

    ASSERT_TRUE(RunCommand("xdotool keydown p"));
    EXPECT_TRUE(PumpUntil([] { return IsKeyDown(ZV_KEY_P) == 1; }));
    ASSERT_TRUE(RunCommand("xdotool keyup p"));
    EXPECT_TRUE(PumpUntil([] { return IsKeyDown(ZV_KEY_P) == 0; }));

    // Another window has the focus: its keys are not ours. Checked while it
    // holds the focus, once X has handed the press to that window: the
    // tables the display's key events fill show no Q, held or toggled.
    // The pump keeps an inactive window's caller inside, so the display's
    // events are taken here by peeking, which leaves the messages queued.
    auto peek = [] {
        OsMessage message;
        OsPeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE);
        OsSleep(10);
    };
    Window theirs = other.MakeWindow();
    other.SetFocus(theirs);
    for (int i = 0; i < 1000 && g_System.window.active != 0; ++i) peek();
    ASSERT_EQ(g_System.window.active, 0);
    ASSERT_TRUE(RunCommand("xdotool keydown q"));
    ASSERT_TRUE(other.KeyPressArrives(theirs));
    for (int i = 0; i < 20; ++i) peek();
    ASSERT_EQ(other.Focus(), theirs);
    unsigned char scanCodes[256], virtualKeys[256];
    OsGetScanCodeKeyState(scanCodes);
    OsGetKeyboardState(virtualKeys);
    EXPECT_EQ(scanCodes[0x10], 0);
    EXPECT_EQ(virtualKeys['Q'], 0);
    ASSERT_TRUE(RunCommand("xdotool keyup q"));

    // IsKeyDown waits while the window is inactive. Keys held then read as
    // held once the focus is back.
    std::atomic<bool> focusBack{false};
    std::thread giveBack([&] {
        OsSleep(300);
        RunCommand("xdotool keydown Shift_L keydown a");
        focusBack = true;
        other.SetFocus(ours);
    });
    int q = IsKeyDown(ZV_KEY_Q);
    EXPECT_TRUE(focusBack.load());
    giveBack.join();
    EXPECT_EQ(q, 0);
    EXPECT_TRUE(PumpUntil([] { return IsKeyDown(ZV_KEY_LEFT_SHIFT) == 1; }));
    EXPECT_TRUE(PumpUntil([] { return IsKeyDown(ZV_KEY_A) == 1; }));
    EXPECT_EQ(IsKeyDown(ZV_KEY_Q), 0);
    RunCommand("xdotool keyup a keyup Shift_L");
    EXPECT_TRUE(PumpUntil([] { return IsKeyDown(ZV_KEY_LEFT_SHIFT) == 0 && IsKeyDown(ZV_KEY_A) == 0; }));
    EXPECT_EQ(EndLibrary(), 0);
}

}  // namespace
