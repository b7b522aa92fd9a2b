// The window title on a real X server (a private Xvfb): a title set in UTF-8
// before start-up names the window the server shows, and titles set after
// it, in either encoding, show at once. The server's own record of the
// title (_NET_WM_NAME, read with xprop) is the witness.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../platform_window/xvfb_server.h"
#include "framework/core/system_state.h"
#include "window_test_support.h"
#include "xlib_client.h"
#include "zavik/zavik.h"

namespace {

const char* U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

std::string CommandOutput(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    pclose(pipe);
    return out;
}

// The window's title as the X server holds it, in UTF-8.
std::string ServerTitle(const std::string& display, Window window) {
    std::string line = CommandOutput("LC_ALL=C.UTF-8 DISPLAY=" + display + " xprop -notype -id " +
                                     std::to_string(window) + " _NET_WM_NAME");
    size_t first = line.find('"'), last = line.rfind('"');
    return first != std::string::npos && last > first ? line.substr(first + 1, last - first - 1) : line;
}

// The one window of this process (SDL names the process on its windows).
Window OurWindow(const std::string& display) {
    std::string out = CommandOutput("DISPLAY=" + display + " xdotool search --pid " + std::to_string(getpid()));
    return (Window)strtoul(out.c_str(), nullptr, 10);
}

TEST(X11WindowTitle, SetBeforeAndAfterStartUpInEitherEncoding) {
    XvfbServer server;
    ASSERT_TRUE(server.ok());
    server.UseInThisProcess();
    zt::ScopedTempDir dir;
    ASSERT_EQ(SetTextEncoding(ZV_ENCODING_UTF8), 0);
    const std::string first = U8(u8"Zavik タイトル é한汉");
    ASSERT_EQ(SetMainWindowTitle(first.c_str()), 0);
    ChangeWindowMode(1);
    ASSERT_EQ(InitLibrary(), 0);
    Window ours = OurWindow(server.display());
    ASSERT_NE(ours, 0u);
    EXPECT_EQ(ServerTitle(server.display(), ours), first);

    const std::string second = U8(u8"二つ目 ñ 🎮");
    ASSERT_EQ(SetMainWindowTitle(second.c_str()), 0);
    EXPECT_EQ(ServerTitle(server.display(), ours), second);

    // The same window in Shift-JIS: the program's literals are Shift-JIS.
    ASSERT_EQ(SetTextEncoding(ZV_ENCODING_SHIFT_JIS), 0);
    ASSERT_EQ(SetMainWindowTitle("三つ目 ｶﾅ"), 0);
    EXPECT_EQ(ServerTitle(server.display(), ours), U8(u8"三つ目 ｶﾅ"));
    // Refused: the title stays.
    EXPECT_EQ(SetMainWindowTitle(nullptr), -1);
    EXPECT_EQ(SetMainWindowTitle(std::string(300, 'x').c_str()), -1);
    EXPECT_EQ(ServerTitle(server.display(), ours), U8(u8"三つ目 ｶﾅ"));
    EndLibrary();
}

}  // namespace
