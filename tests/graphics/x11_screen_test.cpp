// The sound-test program on a private X server: its window's client area is
// cleared and presented every frame, so whatever another client paints into
// it is gone a few frames later (below the status line, the only text).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "graphics_test_support.h"
// X last: its macros would clash with the test framework's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include "../platform_window/xvfb_server.h"
#include "../window/xlib_client.h"

namespace {

// The Xlib calls that paint over a window, loaded at run time like the other
// X helpers of the tests.
class XlibPainter {
public:
    explicit XlibPainter(const std::string& display) {
        library_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (library_ == nullptr) return;
        auto open = (Display * (*)(const char*)) dlsym(library_, "XOpenDisplay");
        close_ = (int (*)(Display*))dlsym(library_, "XCloseDisplay");
        createGc_ = (GC(*)(Display*, Drawable, unsigned long, XGCValues*))dlsym(library_, "XCreateGC");
        freeGc_ = (int (*)(Display*, GC))dlsym(library_, "XFreeGC");
        foreground_ = (int (*)(Display*, GC, unsigned long))dlsym(library_, "XSetForeground");
        fill_ = (int (*)(Display*, Drawable, GC, int, int, unsigned, unsigned))dlsym(library_, "XFillRectangle");
        sync_ = (int (*)(Display*, Bool))dlsym(library_, "XSync");
        if (open && close_ && createGc_ && freeGc_ && foreground_ && fill_ && sync_) {
            display_ = open(display.c_str());
        }
    }
    ~XlibPainter() {
        if (display_ != nullptr) close_(display_);
        if (library_ != nullptr) dlclose(library_);
    }
    bool ok() const { return display_ != nullptr; }

    void Fill(Window window, unsigned long color, int width, int height) {
        GC gc = createGc_(display_, window, 0, nullptr);
        foreground_(display_, gc, color);
        fill_(display_, window, gc, 0, 0, (unsigned)width, (unsigned)height);
        freeGc_(display_, gc);
        sync_(display_, False);
    }

private:
    void* library_ = nullptr;
    Display* display_ = nullptr;
    int (*close_)(Display*) = nullptr;
    GC (*createGc_)(Display*, Drawable, unsigned long, XGCValues*) = nullptr;
    int (*freeGc_)(Display*, GC) = nullptr;
    int (*foreground_)(Display*, GC, unsigned long) = nullptr;
    int (*fill_)(Display*, Drawable, GC, int, int, unsigned, unsigned) = nullptr;
    int (*sync_)(Display*, Bool) = nullptr;
};

// Pixels of the rectangle that are not black; -1 when it cannot be read.
int CountNotBlack(XlibClient* client, Window window, int top, int width, int height) {
    std::vector<uint32_t> pixels = client->ReadPixels(window, 0, top, width, height);
    if (pixels.empty()) return -1;
    int count = 0;
    for (uint32_t pixel : pixels) count += pixel != 0;
    return count;
}

bool LogHasLine(const std::string& path, const std::string& text) {
    for (const std::string& line : zt::LogLines(path))
        if (line == text) return true;
    return false;
}

TEST(X11Screen, TheSoundTestKeepsItsClientAreaCleared) {
    XvfbServer server;
    ASSERT_TRUE(server.ok());
    zt::ScopedTempDir dir;
    pid_t pid = server.Start(zt::BuildDir() + "/zavik_soundtest");
    ASSERT_GT(pid, 0);
    const std::string log = dir.path() + "/Log.txt";
    for (int waited = 0; waited < 20000 && !LogHasLine(log, "プログラマブルシェーダーを使用しません"); waited += 20) {
        usleep(20000);
    }
    ASSERT_TRUE(LogHasLine(log, "プログラマブルシェーダーを使用しません"));
    Window window = FindXWindowByTitle(server.display(), "Zavik");
    ASSERT_NE(window, 0u);

    XlibPainter painter(server.display());
    ASSERT_TRUE(painter.ok());
    XlibClient client(server.display());
    ASSERT_TRUE(client.ok());
    for (int round = 0; round < 3; ++round) {
        painter.Fill(window, 0xFFFFFF, 640, 480);
        // The next frames clear what was painted over them; a slow machine
        // (a sanitizer build) only takes longer to get there. Below the status
        // line, which is the only thing drawn.
        int notBlack = -1;
        for (int waited = 0; waited < 20000 && notBlack != 0; waited += 20) {
            notBlack = CountNotBlack(&client, window, 32, 640, 448);
            if (notBlack != 0) usleep(20000);
        }
        EXPECT_EQ(notBlack, 0) << "round " << round;
    }

    client.SendCloseRequest(window);
    EXPECT_EQ(zt::WaitForExit(pid, 20000), 0);
    if (zt::WaitForExit(pid, 0) == -1000) kill(pid, SIGKILL);
}

}  // namespace
