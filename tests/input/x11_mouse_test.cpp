// The mouse for real on a private X server: the pointer moved and clicked
// with xdotool over a scaled window, a small screen, full screen and a
// half-size full screen, read back in the screen's coordinates, with the
// buttons and the wheel.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../platform_window/xvfb_server.h"
#include "../window/xlib_client.h"
#include "framework/core/system_state.h"
#include "input_test_support.h"
#include "platform/os/sleep.h"
#include "pump_until.h"
#include "zavik/zavik.h"

namespace {

bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

using zt::PumpUntil;

struct Screen {
    const char* name;
    int windowed;
    double scale;
    int small;               // 320 x 240: half-size in full screen, a small window else
    int pointerX, pointerY;  // in the X window
    int screenX, screenY;    // worked out by hand from the presentation
};

const Screen kScreens[] = {
    {"Window", 1, 1, 0, 123, 45, 123, 45},
    {"WindowScaledTwice", 1, 2, 0, 247, 91, 123, 45},
    // In a window a 320 x 240 screen is a window of that size.
    {"SmallScreenWindow", 1, 1, 1, 247, 91, 247, 91},
    {"FullScreen", 0, 1, 0, 600, 470, 600, 470},
    {"HalfSizeFullScreen", 0, 1, 1, 600, 470, 300, 235},
};

void PrintTo(const Screen& screen, std::ostream* out) { *out << screen.name; }

class RealMouse : public ::testing::TestWithParam<Screen> {};

TEST_P(RealMouse, PointerButtonsAndWheelReachTheCalls) {
    const Screen& screen = GetParam();
    // Full screen takes the display's one mode: the screen's size.
    XvfbServer server(screen.windowed ? "1280x1024x24" : "640x480x24");
    ASSERT_TRUE(server.ok());
    server.UseInThisProcess();
    zt::ScopedTempDir dir;
    g_System.settings.windowScaleX = g_System.settings.windowScaleY = screen.scale;
    ChangeWindowMode(screen.windowed);
    ASSERT_EQ(InitLibrary(), 0);
    if (screen.small) {
        ASSERT_EQ(ChangeScreenMode(320, 240, 32, 0, -1), 0);
    }
    Window ours = FindXWindowByTitle(server.display(), "Zavik");
    ASSERT_NE(ours, 0u);
    std::string xdotool = "xdotool ";
    ASSERT_TRUE(RunCommand(xdotool + "mousemove --window " + std::to_string(ours) + " " +
                           std::to_string(screen.pointerX) + " " + std::to_string(screen.pointerY)));
    int x = -1, y = -1;
    EXPECT_TRUE(PumpUntil([&] { return GetMousePoint(&x, &y) == 0 && x == screen.screenX && y == screen.screenY; }))
        << x << "," << y;

    ASSERT_TRUE(RunCommand(xdotool + "mousedown 1 mousedown 3"));
    EXPECT_TRUE(PumpUntil([] { return GetMouseInput() == (ZV_MOUSE_INPUT_LEFT | ZV_MOUSE_INPUT_RIGHT); }));
    ASSERT_TRUE(RunCommand(xdotool + "mouseup 1 mouseup 3 mousedown 2"));
    EXPECT_TRUE(PumpUntil([] { return GetMouseInput() == ZV_MOUSE_INPUT_MIDDLE; }));
    ASSERT_TRUE(RunCommand(xdotool + "mouseup 2"));
    EXPECT_TRUE(PumpUntil([] { return GetMouseInput() == 0; }));

    // X reports the wheel as buttons 4 (away) and 5 (towards).
    GetMouseWheelRotation();
    int turned = 0;
    auto turnedBy = [&](int wanted) {
        return PumpUntil([&] {
            turned += GetMouseWheelRotation();
            return turned == wanted;
        });
    };
    ASSERT_TRUE(RunCommand(xdotool + "click 4 click 4 click 4"));
    EXPECT_TRUE(turnedBy(3)) << turned;
    ASSERT_TRUE(RunCommand(xdotool + "click 5"));
    EXPECT_TRUE(turnedBy(2)) << turned;
    EXPECT_EQ(EndLibrary(), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, RealMouse, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<Screen>& info) { return std::string(info.param.name); });

}  // namespace
