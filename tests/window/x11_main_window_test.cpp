// The main window on a real X server (a private Xvfb): real focus changes
// pause the program, real key presses reach the key tables, and the window
// manager's close request ends the program in order.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "framework/core/system_state.h"
#include "platform/os/sleep.h"
#include "platform/window/keyboard_state.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_activation.h"
#include "platform/window/window_system.h"
#include "pump_until.h"
#include "window_test_support.h"
#include "zavik/zavik.h"
#include "../platform_window/xvfb_server.h"
#include "xlib_client.h"

namespace {

using zt::PumpUntil;

bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

TEST(X11MainWindow, FocusKeysAndTheCloseRequest) {
    XvfbServer server;
    ASSERT_TRUE(server.ok());
    server.UseInThisProcess();
    zt::ScopedTempDir dir;
    ChangeWindowMode(1);
    ASSERT_EQ(InitLibrary(), 0);
    EXPECT_STREQ(OsWindowSystemDriver(), "x11");

    // Centred on 1280 x 1024 by the frame of 650 x 509.
    EXPECT_EQ(g_System.window.clientLeft, (1280 - 650) / 2);
    EXPECT_EQ(g_System.window.clientTop, (1024 - 509) / 2);

    XlibClient other(server.display());
    ASSERT_TRUE(other.ok());
    Window ours = FindXWindowByTitle(server.display(), "Zavik");
    ASSERT_NE(ours, 0u);
    // Raised at start-up, the window has the input focus.
    EXPECT_TRUE(PumpUntil([&] { return other.Focus() == ours; }));
    EXPECT_EQ(g_System.window.active, 1);

    // Another client's window takes the focus: the program pauses inside
    // PumpMessages until the window has the focus again.
    Window theirs = other.MakeWindow();
    other.SetFocus(theirs);
    std::atomic<bool> focusBack{false};
    std::thread giveBack([&] {
        OsSleep(500);
        focusBack = true;
        other.SetFocus(ours);
    });
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_TRUE(focusBack.load());
    EXPECT_EQ(g_System.window.active, 1);
    giveBack.join();

    // A real key press lands in both key tables.
    ASSERT_TRUE(RunCommand("xdotool keydown p"));
    unsigned char scan[256] = {}, virtualKeys[256] = {};
    EXPECT_TRUE(PumpUntil([&] {
        OsGetScanCodeKeyState(scan);
        return scan[0x19] == 0x80;
    }));
    OsGetKeyboardState(virtualKeys);
    EXPECT_EQ(virtualKeys['P'] & 0x80, 0x80);
    ASSERT_TRUE(RunCommand("xdotool keyup p"));
    EXPECT_TRUE(PumpUntil([&] {
        OsGetScanCodeKeyState(scan);
        return scan[0x19] == 0;
    }));

    // The window manager's close button.
    other.SendCloseRequest(ours);
    EXPECT_TRUE(PumpUntil([] { return g_System.window.quit == 1; }));
    EXPECT_EQ(PumpMessages(), -1);
    EXPECT_EQ(EndLibrary(), 0);

    std::vector<std::string> lines = WindowLogLines();
    ExpectClosedInOrderWithEmptyDump(lines);
}

}  // namespace
