// Log.txt: the framework's running account of start-up, shutdown and errors.
#pragma once

#include <cstdarg>
#include <cstddef>

int OpenLog(void);
// Both writes always give -1, so an operation can report and fail at once.
int WriteLog(const char* text);
int WriteLogFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
int LogIndent(void);
int LogOutdent(void);

// vsnprintf into buffer; a text that does not fit is cut on a character
// boundary (no lone Shift-JIS lead byte at its end). Returns the length.
int FormatLogText(char* buffer, size_t size, const char* format, va_list args);
