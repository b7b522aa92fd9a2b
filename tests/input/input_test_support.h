// Helpers of the input tests: a windowed start in a fresh directory, the
// log's lines, keys and focus changes pushed at the main window, virtual pads.
#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

// The log's lines without the empty line that closes the memory dump.
// Formatted log lines end with a line feed of their own: an empty line follows.
std::vector<std::string> InputLogLines(const std::string& path = "Log.txt");
int FindLine(const std::vector<std::string>& lines, const std::string& text, int from = 0);
int CountLines(const std::vector<std::string>& lines, const std::string& text);
// The lines from the first equal to first up to the first equal to last, both included.
std::vector<std::string> LinesBetween(const std::vector<std::string>& lines, const std::string& first,
                                      const std::string& last);

// The library started windowed in a fresh directory, every input device
// allowed, and ended after each test.
class RunningInputTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Asks until the answer comes (each call refreshes at most once per
    // millisecond tick), for up to two seconds; the last answer.
    static int KeyDownSoon(int code, int wanted);
    zt::ScopedTempDir dir;
};

void PushKey(SDL_Scancode code, bool down);
void PushFocus(bool gained);

// A virtual game pad; the test must hold SDL's joystick subsystem.
int AttachPad(const char* name, int axes = 6, int buttons = 15, int hats = 1);

// Runs body in a child process in directory; its exit code, or -1000.
int RunInChild(const std::string& directory, void (*body)(void*), void* context);
