// Helpers of the main-window tests: a started framework in a fresh directory
// and display events pushed at the main window.
#pragma once

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "test_support.h"

// The log's lines without the empty line that closes the memory dump.
std::vector<std::string> WindowLogLines(void);
// Index of the first line at or after from equal to text; -1 if none.
int FindLogLine(const std::vector<std::string>& lines, const std::string& text, int from = 0);
int CountLogLines(const std::vector<std::string>& lines, const std::string& text);
// The three close lines in order, and the log ending with a dump of 0 blocks.
void ExpectClosedInOrderWithEmptyDump(const std::vector<std::string>& lines);

// Opens Log.txt in the working directory, as start-up does.
void OpenLogHere(void);

// Pushes a window event for the main window into SDL's queue (thread-safe).
void PushMainWindowEvent(Uint8 kind, int data1 = 0, int data2 = 0);

// A windowed start in a fresh directory; ends the library afterwards.
class StartedFramework {
public:
    StartedFramework();
    ~StartedFramework();
    int initResult;
    zt::ScopedTempDir dir;
};
