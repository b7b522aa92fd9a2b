#include "platform/os/debug_output.h"

#include <windows.h>
#include <io.h>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The Shift-JIS text as UTF-16 for the debugger and the console, and as UTF-8
// for standard error sent to a file or a pipe (what the Linux build writes
// there too). A byte that does not start a character of code page 932 is
// passed to UTF-8 as it is and shown as U+FFFD in UTF-16.
void Convert(const char* text, std::wstring* wide, std::string* utf8) {
    size_t length = std::strlen(text);
    for (size_t at = 0; at < length;) {
        int size = at + 1 < length && IsDBCSLeadByteEx(932, static_cast<BYTE>(text[at])) ? 2 : 1;
        wchar_t character[2];
        int made = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, text + at, size, character, 2);
        if (made <= 0) {
            wide->push_back(L'\xFFFD');
            utf8->push_back(text[at]);
            ++at;
            continue;
        }
        char bytes[8];
        int written = WideCharToMultiByte(CP_UTF8, 0, character, made, bytes, sizeof bytes, nullptr, nullptr);
        wide->append(character, made);
        utf8->append(bytes, written > 0 ? written : 0);
        at += size;
    }
}

// Writes to the handle behind standard error as it is: no text-mode line-end
// translation, so the bytes match the Linux build's.
void WriteAll(HANDLE handle, const char* bytes, size_t left) {
    while (left > 0) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes, static_cast<DWORD>(left), &written, nullptr) || written == 0) return;
        bytes += written;
        left -= written;
    }
}

}  // namespace

// The framework's texts are Shift-JIS. The debugger gets them as UTF-16, so
// they read right whatever the system's own code page; a console gets them
// the same way, and standard error sent elsewhere gets UTF-8.
void OsDebugOutput(const char* text) {
    if (text == nullptr || *text == '\0') return;
    std::wstring wide;
    std::string utf8;
    Convert(text, &wide, &utf8);
    OutputDebugStringW(wide.c_str());
    std::fflush(stderr);
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stderr)));
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return;
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        DWORD written = 0;
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
        WriteAll(handle, utf8.data(), utf8.size());
    }
}
