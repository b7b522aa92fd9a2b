// Presses and releases for real on a private X server: a key tapped and a
// button clicked with xdotool between two frames are never lost, and a key
// held over several frames is pressed once and released once.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../platform_window/xvfb_server.h"
#include "../window/xlib_client.h"
#include "input_test_support.h"
#include "pump_until.h"
#include "zavik/zavik.h"

namespace {

using zt::PumpUntil;

bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

// The edges each frame reports, added up until the condition holds.
struct EdgeCount {
    int pressed = 0, released = 0, mousePressed = 0, mouseReleased = 0;
    void Add(int key) {
        pressed += IsKeyPressed(key);
        released += IsKeyReleased(key);
        mousePressed |= GetMouseInputPressed();
        mouseReleased |= GetMouseInputReleased();
    }
};

TEST(RealFrameEdges, TapsClicksAndHeldKeys) {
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

    // Down and up before the program looks again: both still reach it.
    EdgeCount tap;
    ASSERT_TRUE(RunCommand("xdotool keydown space keyup space"));
    EXPECT_TRUE(PumpUntil([&] {
        tap.Add(ZV_KEY_SPACE);
        return tap.released > 0;
    }));
    EXPECT_EQ(tap.pressed, 1);
    EXPECT_EQ(tap.released, 1);

    // Held over frames: one press, then none until the one release.
    EdgeCount held;
    ASSERT_TRUE(RunCommand("xdotool keydown a"));
    EXPECT_TRUE(PumpUntil([&] {
        held.Add(ZV_KEY_A);
        return IsKeyDown(ZV_KEY_A) == 1;
    }));
    for (int frame = 0; frame < 5; ++frame) {
        PumpMessages();
        held.Add(ZV_KEY_A);
    }
    ASSERT_TRUE(RunCommand("xdotool keyup a"));
    EXPECT_TRUE(PumpUntil([&] {
        held.Add(ZV_KEY_A);
        return held.released > 0;
    }));
    EXPECT_EQ(held.pressed, 1);
    EXPECT_EQ(held.released, 1);

    // A click of the right button over the window.
    EdgeCount click;
    ASSERT_TRUE(RunCommand("xdotool mousemove --window " + std::to_string(ours) + " 100 100 click 3"));
    EXPECT_TRUE(PumpUntil([&] {
        click.Add(ZV_KEY_SPACE);
        return click.mouseReleased != 0;
    }));
    EXPECT_EQ(click.mousePressed, ZV_MOUSE_INPUT_RIGHT);
    EXPECT_EQ(click.mouseReleased, ZV_MOUSE_INPUT_RIGHT);
    EXPECT_EQ(EndLibrary(), 0);
}

}  // namespace
