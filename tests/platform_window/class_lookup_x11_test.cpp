// On a real X server a class registered by one process is found by the
// others on the same display, and only there.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/window/window_class.h"
#include "platform/window/window_system.h"
#include "xvfb_server.h"

static OsResult PlainProc(OsWindow*, uint32_t, OsWParam, OsLParam) { return 0; }

// A child process that registers the class on the display, reports through
// the pipe and holds the class until the pipe closes.
static pid_t RegisterInChild(const std::string& display, const char* className, int* toChild, int* fromChild) {
    int up[2], down[2];
    if (pipe(up) != 0 || pipe(down) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(up[0]);
        close(down[1]);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        OsWindowClass windowClass = {0, PlainProc, nullptr, 0, 5, className};
        char ok = OsRegisterClass(&windowClass) != 0 ? '1' : '0';
        if (write(up[1], &ok, 1) != 1) _exit(2);
        char c;
        while (read(down[0], &c, 1) > 0) {
        }
        _exit(0);
    }
    close(up[1]);
    close(down[0]);
    *toChild = down[1];
    *fromChild = up[0];
    return pid;
}

TEST(ClassLookupX11, SeenByOtherProcessesOfTheDisplay) {
    XvfbServer server;
    ASSERT_TRUE(server.ok());
    XvfbServer otherServer;
    ASSERT_TRUE(otherServer.ok());
    std::string className = "ZavikLookup" + std::to_string(getpid());
    int toChild = -1, fromChild = -1;
    pid_t child = RegisterInChild(server.display(), className.c_str(), &toChild, &fromChild);
    ASSERT_GT(child, 0);
    char ok = 0;
    ASSERT_EQ(read(fromChild, &ok, 1), 1);
    ASSERT_EQ(ok, '1');

    // This process on another display does not see it; on the same one it does.
    pid_t probe = fork();
    if (probe == 0) {
        setenv("DISPLAY", otherServer.display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        _exit(OsFindWindow(className.c_str(), nullptr) == nullptr ? 0 : 1);
    }
    int status = 0;
    waitpid(probe, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    server.UseInThisProcess();
    ASSERT_EQ(OsStartWindowSystem(), 0);
    EXPECT_STREQ(OsWindowSystemDriver(), "x11");
    EXPECT_NE(OsFindWindow(className.c_str(), nullptr), nullptr);

    // The registration ends with the process.
    close(toChild);
    waitpid(child, &status, 0);
    close(fromChild);
    EXPECT_EQ(OsFindWindow(className.c_str(), nullptr), nullptr);
}
