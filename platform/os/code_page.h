// Code pages: a character of Shift-JIS (932) or Korean (949) decoded to its
// Unicode code point, and whole texts converted between those code pages and
// UTF-8 (65001), as MultiByteToWideChar and WideCharToMultiByte do on
// Windows. Built on iconv.
//
// Threads: OsDecodeCodePageCharacter keeps one converter per code page
// without a lock and belongs to the application thread; OsConvertText opens
// its own converter and may be called from any thread.
#pragma once

#include <cstdint>

enum { OS_CP_SHIFT_JIS = 932, OS_CP_KOREAN = 949, OS_CP_UTF8 = 65001 };

// The code point of one character of the code page, given as its 1 or 2
// bytes. 1, or 0 when the bytes are no character of the code page (or more
// than one) or the code page is unknown.
int OsDecodeCodePageCharacter(int codePage, const uint8_t* bytes, int length, uint32_t* codePoint);

// Converts the NUL-terminated text from one code page to another into out
// (size bytes, terminator included). A character the target cannot hold,
// and bytes that are no character of the source, become '?'. Returns the
// length written, or -1 when out is too small (out then holds what fit) or
// the code pages are unknown (out then is empty).
int OsConvertText(int fromCodePage, int toCodePage, const char* text, char* out, int size);
