// Log.txt: the framework's running account of start-up, shutdown and errors.
#pragma once

int OpenLog(void);
// Both writes always give -1, so an operation can report and fail at once.
int WriteLog(const char* text);
int WriteLogFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
int LogIndent(void);
int LogOutdent(void);
