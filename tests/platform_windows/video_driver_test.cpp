// What the Windows forms of the platform layer choose where the Linux forms
// choose otherwise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/window/window_system.h"

// The program's window is a real system window when the user names no
// driver: never a headless stand-in found after a failed X11 start.
TEST(WindowsWindowSystem, StartsOnTheSystemsOwnWindowsWhenNoDriverIsNamed) {
    ASSERT_EQ(_putenv("SDL_VIDEODRIVER="), 0);
    ASSERT_EQ(std::getenv("SDL_VIDEODRIVER"), nullptr);
    ASSERT_EQ(OsStartWindowSystem(), 0);
    EXPECT_STREQ(OsWindowSystemDriver(), "windows");
}
