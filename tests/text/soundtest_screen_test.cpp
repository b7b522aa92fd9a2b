// The sound-test program on a private X server: its status line is read
// back from the window and compared with the platform font's rendering of
// the same string, before P, while the sound plays, and after P again.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "text_test_support.h"
#include "test_support.h"
// X last: its macros would clash with the test framework's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include "../platform_window/xvfb_server.h"
#include "../window/xlib_client.h"

namespace {

enum { AREA_WIDTH = 240, AREA_HEIGHT = 24 };

TextMask ShownMask(XlibClient* reader, Window window) {
    std::vector<uint32_t> pixels = reader->ReadPixels(window, 0, 0, AREA_WIDTH, AREA_HEIGHT);
    if (pixels.empty()) return TextMask{AREA_WIDTH, AREA_HEIGHT, std::vector<uint8_t>(AREA_WIDTH * AREA_HEIGHT, 0xFF)};
    return DrawnTextMask([&](int x, int y) { return pixels[(size_t)y * AREA_WIDTH + x]; }, 0xFFFFFF, AREA_WIDTH,
                         AREA_HEIGHT);
}

// Waits until the window shows prefix and a number that satisfies accept;
// the number, or -1 with what was last shown in *why.
template <typename Accept>
int WaitForNumber(XlibClient* reader, Window window, const std::string& prefix, Accept accept, std::string* why) {
    for (int waited = 0; waited < 10000; waited += 50) {
        int number = ReadShownNumber(ShownMask(reader, window), prefix);
        if (number >= 0 && accept(number)) return number;
        if (number >= 0) *why = prefix + std::to_string(number);
        usleep(50000);
    }
    return -1;
}

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

TEST(SoundTestScreen, TheStatusLineShowsWaitingPlayingAndWaitingAgain) {
    XvfbServer server;
    ASSERT_TRUE(server.ok());
    zt::ScopedTempDir dir;
    ASSERT_TRUE(Shell(zt::BuildDir() + "/tools/tonegen/zavik_tonegen TestSound.wav 8"));
    pid_t pid = server.Start(zt::BuildDir() + "/zavik_soundtest");
    ASSERT_GT(pid, 0);
    Window window = 0;
    for (int waited = 0; waited < 20000 && window == 0; waited += 100) {
        window = FindXWindowByTitle(server.display(), "Zavik");
        if (window == 0) usleep(100000);
    }
    ASSERT_NE(window, 0u);
    XlibClient reader(server.display());
    ASSERT_TRUE(reader.ok());
    std::string why;
    EXPECT_EQ(WaitForNumber(&reader, window, "待機中 > ", [](int ms) { return ms == 0; }, &why), 0) << why;

    XlibClient client(server.display());
    ASSERT_TRUE(client.ok());
    for (int i = 0; i < 200 && client.Focus() != window; ++i) usleep(10000);
    ASSERT_EQ(client.Focus(), window);

    // P starts the sound one second in: the count starts near 1000. One
    // xdotool run holds the key long enough for a slow frame to see it and
    // shorter than the program's debouncing wait, whatever the load.
    const std::string pressP = "DISPLAY=" + server.display() + " xdotool keydown p sleep 0.2 keyup p";
    ASSERT_TRUE(Shell(pressP));
    // Whatever the load, the shown count lies between that start and the
    // eight seconds of the sound.
    constexpr int soundLength = 8000;
    int playing = WaitForNumber(&reader, window, "再生 > ", [](int ms) { return ms >= 1000 && ms < soundLength; }, &why);
    EXPECT_GE(playing, 1000) << why;

    // P again stops it where it stands. The program draws its first playing
    // line after its pause that reads no keys, and P was up by then.
    ASSERT_TRUE(Shell(pressP));
    int stopped = WaitForNumber(&reader, window, "待機中 > ", [](int ms) { return ms == 0 || (ms >= 1000 && ms < soundLength); }, &why);
    EXPECT_GE(stopped, 0) << why;

    client.SendCloseRequest(window);
    EXPECT_EQ(zt::WaitForExit(pid, 20000), 0);
    if (zt::WaitForExit(pid, 0) == -1000) kill(pid, SIGKILL);
}

}  // namespace
