// The real sound-test program on a private X server: a second instance is
// refused while the first keeps running, and the window manager's close
// request ends the first one normally.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "window_test_support.h"
#include "../platform_window/xvfb_server.h"
#include "xlib_client.h"

namespace {

std::vector<std::string> LogOf(const std::string& directory) {
    std::vector<std::string> lines = zt::LogLines(directory + "/Log.txt");
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

bool HasLine(const std::string& directory, const std::string& text) {
    for (const std::string& line : LogOf(directory))
        if (line == text) return true;
    return false;
}

TEST(X11SoundTestProgram, SecondInstanceIsRefusedAndTheCloseRequestEndsTheFirst) {
    XvfbServer server;
    ASSERT_TRUE(server.ok());
    zt::ScopedTempDir dir;
    std::string first = dir.path() + "/first", second = dir.path() + "/second";
    ASSERT_EQ(mkdir(first.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(second.c_str(), 0700), 0);

    pid_t running = server.Start(zt::BuildDir() + "/zavik_soundtest", first);
    ASSERT_GT(running, 0);
    // Start-up ends with the fonts; the close request below must reach the
    // frame loop, not a start-up step still running.
    const char* started = "フォントの初期化は正常に終了しました";
    for (int waited = 0; waited < 20000 && !HasLine(first, started); waited += 20) usleep(20000);
    ASSERT_TRUE(HasLine(first, started));

    pid_t refused = server.Start(zt::BuildDir() + "/zavik_soundtest", second);
    ASSERT_GT(refused, 0);
    EXPECT_EQ(zt::WaitForExit(refused, 20000), 255);
    EXPECT_TRUE(HasLine(second, " ソフトの二重起動検査... 二重起動されています、ソフトを終了します"));
    EXPECT_FALSE(HasLine(second, "ウインドウクラスを登録します... 登録に成功しました"));
    int status = 0;
    EXPECT_EQ(waitpid(running, &status, WNOHANG), 0) << "the first instance ended";

    XlibClient client(server.display());
    ASSERT_TRUE(client.ok());
    Window window = FindXWindowByTitle(server.display(), "Zavik");
    ASSERT_NE(window, 0u);
    client.SendCloseRequest(window);
    EXPECT_EQ(zt::WaitForExit(running, 20000), 0);

    std::vector<std::string> lines = LogOf(first);
    ExpectClosedInOrderWithEmptyDump(lines);
}

}  // namespace
