// Starting the window system as a program started from a shell without any
// display does: it ends on the offscreen driver, and the probes on the way
// leave standard error clean.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/window/window_system.h"
#include "test_support.h"

namespace {

TEST(WindowSystemStart, NoDisplayAtAllEndsOffscreenWithoutNoiseOnStandardError) {
    for (const char* variable : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
        unsetenv(variable);
    static int started = -1;
    std::string text = zt::StandardErrorOf([] { started = OsStartWindowSystem(); });
    EXPECT_EQ(started, 0);
    EXPECT_STREQ(OsWindowSystemDriver(), "offscreen");
    EXPECT_EQ(text, "");
}

}  // namespace
