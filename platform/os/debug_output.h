// The debugger output channel: standard error on this platform.
#pragma once

void OsDebugOutput(const char* text);
