/*
 * Helpers shared by the input tests: reading the log as lines, finding and counting whole lines,
 * queuing SDL events, attaching virtual pads, running code in a forked child, and the fixture that
 * starts the library windowed. LinesBetween builds on FindLine, searching for the last line only
 * from where the first was found. PushKey and PushFocus read g_System.window.mainWindow, so they
 * belong after a start, and their events count on the next pump.
 */
#include "input_test_support.h"

#include <unistd.h>

#include "framework/core/system_state.h"
#include "platform/input/direct_input.h"
#include "platform/input/input_test_hooks.h"
#include "platform/os/sleep.h"
#include "platform/window/window.h"
#include "zavik/zavik.h"

// Every trailing line of tabs only, empty ones included, is dropped; for example "...", "\t", ""
// ends at "...". An empty log stays empty.
std::vector<std::string> InputLogLines(const std::string& path) {
    std::vector<std::string> lines = zt::LogLines(path);
    // A failed start leaves the log indented: the closing empty line has tabs.
    while (!lines.empty() && lines.back().find_first_not_of('\t') == std::string::npos) lines.pop_back();
    return lines;
}

// A negative from starts at 0, so LinesBetween may pass a failed -1 search on; -1 means no exact
// match.
int FindLine(const std::vector<std::string>& lines, const std::string& text, int from) {
    for (int i = from < 0 ? 0 : from; i < (int)lines.size(); ++i)
        if (lines[i] == text) return i;
    return -1;
}

// Only whole-line equality counts; a substring search has to be written by the caller.
int CountLines(const std::vector<std::string>& lines, const std::string& text) {
    int count = 0;
    for (const std::string& line : lines) count += line == text;
    return count;
}

std::vector<std::string> LinesBetween(const std::vector<std::string>& lines, const std::string& first,
                                      const std::string& last) {
    // When first and last are the same text, the one line is returned alone.
    int from = FindLine(lines, first), to = FindLine(lines, last, from);
    if (from < 0 || to < 0) return {};
    return std::vector<std::string>(lines.begin() + from, lines.begin() + to + 1);
}

void PushKey(SDL_Scancode code, bool down) {
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = OsGetWindowEventId(g_System.window.mainWindow);
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = code;
    SDL_PushEvent(&event);
}

void PushFocus(bool gained) {
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = OsGetWindowEventId(g_System.window.mainWindow);
    event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&event);
}

// The counts are cast to Uint16; the result is SDL's device index, negative when attaching fails.
int AttachPad(const char* name, int axes, int buttons, int hats) {
    SDL_VirtualJoystickDesc desc = {};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = (Uint16)axes;
    desc.nbuttons = (Uint16)buttons;
    desc.nhats = (Uint16)hats;
    desc.name = name;
    return SDL_JoystickAttachVirtualEx(&desc);
}

// In the child a failed chdir exits 126 and a body that returns exits 0; a failed fork gives -1000
// in the parent.
int RunInChild(const std::string& directory, void (*body)(void*), void* context) {
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(directory.c_str()) != 0) _exit(126);
        body(context);
        _exit(0);
    }
    return pid > 0 ? zt::WaitForExit(pid, 20000) : -1000;
}

// Refusals left by other tests are cleared before the start; a failed start stops the test in
// SetUp.
void RunningInputTest::SetUp() {
    OsInputRefuseNothing();
    ChangeWindowMode(1);
    ASSERT_EQ(InitLibrary(), 0);
}

void RunningInputTest::TearDown() {
    EndLibrary();
    OsInputRefuseNothing();
}

// Polls up to 2000 times with a one-millisecond sleep between asks; when time runs out, the last
// answer is returned even if it differs from wanted.
int RunningInputTest::KeyDownSoon(int code, int wanted) {
    int answer = IsKeyDown(code);
    for (int i = 0; i < 2000 && answer != wanted; ++i) {
        OsSleep(1);
        answer = IsKeyDown(code);
    }
    return answer;
}
