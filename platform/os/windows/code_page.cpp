#include "platform/os/code_page.h"

#include <windows.h>
#include <cstring>

namespace {

bool Known(int codePage) {
    return codePage == OS_CP_SHIFT_JIS || codePage == OS_CP_KOREAN || codePage == OS_CP_UTF8;
}

// The byte count of the character that starts at text (never past its end):
// a lead byte and its trail for the double-byte code pages, a lead byte and
// the continuation bytes its lead byte announces for UTF-8.
int CharacterLength(int codePage, const uint8_t* text) {
    if (codePage != OS_CP_UTF8) return IsDBCSLeadByteEx(static_cast<UINT>(codePage), text[0]) && text[1] ? 2 : 1;
    int wanted = text[0] >= 0xF0 ? 4 : text[0] >= 0xE0 ? 3 : text[0] >= 0xC0 ? 2 : 1;
    int length = 1;
    while (length < wanted && text[length] != 0) ++length;
    return length;
}

// The UTF-16 form of exactly one character (one unit or a surrogate pair);
// 0 when the bytes are no single character of the code page.
int DecodeToUtf16(int codePage, const uint8_t* bytes, int length, wchar_t wide[2]) {
    wchar_t units[4];
    int count = MultiByteToWideChar(static_cast<UINT>(codePage), MB_ERR_INVALID_CHARS,
                                    reinterpret_cast<const char*>(bytes), length, units, 4);
    bool pair = count == 2 && IS_HIGH_SURROGATE(units[0]) && IS_LOW_SURROGATE(units[1]);
    if (count != 1 && !pair) return 0;
    wide[0] = units[0];
    wide[1] = units[1];
    return count;
}

}  // namespace

int OsDecodeCodePageCharacter(int codePage, const uint8_t* bytes, int length, uint32_t* codePoint) {
    if (bytes == nullptr || codePoint == nullptr || length < 1 || length > 2) return 0;
    if (codePage != OS_CP_SHIFT_JIS && codePage != OS_CP_KOREAN) return 0;
    wchar_t wide[2];
    int units = DecodeToUtf16(codePage, bytes, length, wide);
    if (units == 0) return 0;
    *codePoint = units == 1 ? wide[0] : 0x10000u + ((wide[0] - 0xD800u) << 10) + (wide[1] - 0xDC00u);
    return 1;
}

// One character at a time, so that a byte that is no character, or a
// character the target cannot hold, becomes '?' and the rest goes on.
int OsConvertText(int fromCodePage, int toCodePage, const char* text, char* out, int size) {
    if (out == nullptr || size <= 0) return -1;
    out[0] = '\0';
    if (text == nullptr || !Known(fromCodePage) || !Known(toCodePage)) return -1;
    const uint8_t* in = reinterpret_cast<const uint8_t*>(text);
    int used = 0;
    while (*in != 0) {
        int length = CharacterLength(fromCodePage, in);
        wchar_t wide[2];
        int units = DecodeToUtf16(fromCodePage, in, length, wide);
        char bytes[8] = {'?'};
        int count = 1;
        if (units == 0) {
            // The first byte is given up; UTF-8 continuation bytes go with it.
            length = 1;
            while (fromCodePage == OS_CP_UTF8 && (in[length] & 0xC0) == 0x80) ++length;
        } else if (toCodePage == OS_CP_UTF8) {
            count = WideCharToMultiByte(CP_UTF8, 0, wide, units, bytes, sizeof bytes, nullptr, nullptr);
        } else {
            BOOL lost = FALSE;
            count = WideCharToMultiByte(static_cast<UINT>(toCodePage), WC_NO_BEST_FIT_CHARS, wide, units, bytes,
                                        sizeof bytes, nullptr, &lost);
            if (lost || count <= 0) {
                bytes[0] = '?';
                count = 1;
            }
        }
        if (used + count > size - 1) {
            out[used] = '\0';
            return -1;
        }
        std::memcpy(out + used, bytes, static_cast<size_t>(count));
        used += count;
        in += length;
    }
    out[used] = '\0';
    return used;
}
