// UTF-8 paths for the system's wide-character calls, and the system's error
// codes as errno values, for the pieces whose callers speak UTF-8 and errno.
#pragma once

#include <windows.h>

#include <string>

// The path as UTF-16, or an empty string when it is empty (errno ENOENT) or
// not UTF-8 (errno EILSEQ).
std::wstring WidePath(const char* path);
// A UTF-16 name as UTF-8.
std::string Utf8Name(const wchar_t* name);
// Sets errno from the system's last error; returns -1 for the caller to pass on.
int FailWithSystemError(void);
