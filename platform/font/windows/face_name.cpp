// Face names between the program's Shift-JIS and the matcher's UTF-8, by the
// system's own code page tables. It defines what font_internal.h declares
// without including it: the Windows headers define its GDI names as macros.
#include <windows.h>
#include <cstddef>

// Through UTF-16; false when the text is no Shift-JIS or does not fit.
static bool Convert(UINT from, UINT to, const char* text, char* out, size_t size) {
    out[0] = '\0';
    wchar_t wide[512];
    int units = MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, text, -1, wide, 512);
    if (units == 0) return false;
    BOOL lost = FALSE;
    int written = WideCharToMultiByte(to, 0, wide, -1, out, static_cast<int>(size), nullptr,
                                      to == CP_UTF8 ? nullptr : &lost);
    if (written == 0 || lost) {
        out[0] = '\0';
        return false;
    }
    return true;
}

bool FaceNameToUtf8(const char* text, char* out, size_t size) { return Convert(932, CP_UTF8, text, out, size); }

const char* FamilyToShiftJis(const char* family, char* converted, size_t size) {
    return Convert(CP_UTF8, 932, family, converted, size) ? converted : family;
}
