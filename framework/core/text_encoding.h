// The text encoding of the public entries: every text and file name a
// program hands over, and every face name handed back, is Shift-JIS (the
// default) or UTF-8 once SetTextEncoding says so. Each way of reading bytes
// is a row that decodes them to code points at the entry; below the entries
// text drawing sees code points, face names and window titles travel as
// UTF-8, and file names stay the bytes given (the file system keeps names as
// bytes). The log stays Shift-JIS.
//
// Application thread only, no lock.
#pragma once

#include <cstdint>

#include "zavik/zavik.h"

// Plain data, zero at process start: Shift-JIS.
struct TextEncodingState {
    int encoding;  // ZV_ENCODING_SHIFT_JIS or ZV_ENCODING_UTF8
};
extern TextEncodingState g_TextEncoding;

// The ways bytes are read as characters: the two encodings, and the Korean
// code page, in which a Hangul-charset font reads Shift-JIS-mode text.
enum TextCodec { TEXT_CODEC_SHIFT_JIS, TEXT_CODEC_KOREAN, TEXT_CODEC_UTF8 };

// The codec of a font's text: UTF-8 when that is the encoding, else the code
// page of the font's charset index (2 Hangul, the others Shift-JIS).
int TextCodecOfCharset(int charsetIndex);
// Decodes the character at text (length bytes left, at least 1) into its
// code point and returns the bytes it took (at least 1, at most length).
// Bytes that are no character give one replacement: U+30FB for the code
// pages (as their converters do), U+FFFD for UTF-8.
int DecodeCharacter(int codec, const uint8_t* text, int length, uint32_t* codePoint);

// The text, in the current encoding, as UTF-8 (malformed input becomes
// U+FFFD or '?'). The length written, or -1 when out (size bytes) is too
// small; out is always terminated.
int TextToUtf8(const char* text, char* out, int size);
// The text as the Shift-JIS log writes it: the text itself in Shift-JIS
// mode; in UTF-8 mode its conversion into buffer (size bytes), '?' for
// characters Shift-JIS has no code for, cut when it does not fit. "" for
// null.
const char* TextForLog(const char* text, char* buffer, int size);
enum { LOG_NAME_SIZE = 1024 };  // room for any file name in the log
// UTF-8 in the current encoding (characters Shift-JIS has no code for become
// '?'). The length written, or -1 when out is too small.
int Utf8ToText(const char* utf8, char* out, int size);
