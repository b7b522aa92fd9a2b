// A second X client for the tests, with Xlib loaded at run time (the
// framework itself never talks to X): it can own a window, take the input
// focus, hear the key presses its window gets, send the window manager's
// close request to any window, and read what the X server shows in one.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class XlibClient {
public:
    explicit XlibClient(const std::string& display) {
        library_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (library_ == nullptr) return;
        open_ = (Display * (*)(const char*)) dlsym(library_, "XOpenDisplay");
        close_ = (int (*)(Display*))dlsym(library_, "XCloseDisplay");
        root_ = (Window(*)(Display*))dlsym(library_, "XDefaultRootWindow");
        create_ = (Window(*)(Display*, Window, int, int, unsigned, unsigned, unsigned, unsigned long,
                             unsigned long))dlsym(library_, "XCreateSimpleWindow");
        map_ = (int (*)(Display*, Window))dlsym(library_, "XMapRaised");
        focus_ = (int (*)(Display*, Window, int, Time))dlsym(library_, "XSetInputFocus");
        getFocus_ = (int (*)(Display*, Window*, int*))dlsym(library_, "XGetInputFocus");
        sync_ = (int (*)(Display*, Bool))dlsym(library_, "XSync");
        atom_ = (Atom(*)(Display*, const char*, Bool))dlsym(library_, "XInternAtom");
        send_ = (Status(*)(Display*, Window, Bool, long, XEvent*))dlsym(library_, "XSendEvent");
        select_ = (int (*)(Display*, Window, long))dlsym(library_, "XSelectInput");
        checkEvent_ = (Bool(*)(Display*, Window, int, XEvent*))dlsym(library_, "XCheckTypedWindowEvent");
        getImage_ = (XImage * (*)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int))
            dlsym(library_, "XGetImage");
        if (open_ && close_ && root_ && create_ && map_ && focus_ && getFocus_ && sync_ && atom_ && send_ && select_ &&
            checkEvent_ && getImage_) {
            display_ = open_(display.c_str());
        }
    }
    ~XlibClient() {
        if (display_ != nullptr) close_(display_);
        if (library_ != nullptr) dlclose(library_);
    }
    XlibClient(const XlibClient&) = delete;
    XlibClient& operator=(const XlibClient&) = delete;

    bool ok() const { return display_ != nullptr; }

    // A mapped window of this client, which hears its key presses.
    Window MakeWindow() {
        Window window = create_(display_, root_(display_), 0, 0, 200, 200, 0, 0, 0);
        select_(display_, window, KeyPressMask);
        map_(display_, window);
        sync_(display_, False);
        return window;
    }
    // Waits up to about ten seconds for a key press on a window of this client.
    bool KeyPressArrives(Window window) {
        XEvent event;
        for (int i = 0; i < 1000; ++i) {
            sync_(display_, False);
            if (checkEvent_(display_, window, KeyPress, &event)) return true;
            usleep(10000);
        }
        return false;
    }
    Window Focus() {
        Window window = 0;
        int revert = 0;
        getFocus_(display_, &window, &revert);
        return window;
    }
    void SetFocus(Window window) {
        focus_(display_, window, RevertToParent, CurrentTime);
        sync_(display_, False);
    }
    // What a window manager sends when the close button is pressed.
    void SendCloseRequest(Window window) {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = atom_(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long)atom_(display_, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        send_(display_, window, False, NoEventMask, &event);
        sync_(display_, False);
    }

    // The window's pixels inside the rectangle as the X server holds them,
    // row by row as 0x00RRGGBB; empty when they cannot be read.
    std::vector<uint32_t> ReadPixels(Window window, int left, int top, int width, int height) {
        std::vector<uint32_t> pixels;
        XImage* image = getImage_(display_, window, left, top, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
        if (image == nullptr) return pixels;
        pixels.reserve((size_t)width * (size_t)height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) pixels.push_back((uint32_t)image->f.get_pixel(image, x, y) & 0xFFFFFF);
        image->f.destroy_image(image);
        return pixels;
    }

private:
    void* library_ = nullptr;
    Display* display_ = nullptr;
    Display* (*open_)(const char*) = nullptr;
    int (*close_)(Display*) = nullptr;
    Window (*root_)(Display*) = nullptr;
    Window (*create_)(Display*, Window, int, int, unsigned, unsigned, unsigned, unsigned long, unsigned long) = nullptr;
    int (*map_)(Display*, Window) = nullptr;
    int (*focus_)(Display*, Window, int, Time) = nullptr;
    int (*getFocus_)(Display*, Window*, int*) = nullptr;
    int (*sync_)(Display*, Bool) = nullptr;
    Atom (*atom_)(Display*, const char*, Bool) = nullptr;
    Status (*send_)(Display*, Window, Bool, long, XEvent*) = nullptr;
    int (*select_)(Display*, Window, long) = nullptr;
    Bool (*checkEvent_)(Display*, Window, int, XEvent*) = nullptr;
    XImage* (*getImage_)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
};

// The X window of the first window whose title is exactly title, found
// with xdotool; 0 when there is none.
inline Window FindXWindowByTitle(const std::string& display, const std::string& title) {
    std::string command = "DISPLAY=" + display + " xdotool search --name '^" + title + "$' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return 0;
    unsigned long id = 0;
    if (fscanf(pipe, "%lu", &id) != 1) id = 0;
    pclose(pipe);
    return (Window)id;
}
