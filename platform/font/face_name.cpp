// Face names between the program's Shift-JIS and the matcher's UTF-8.
#include <iconv.h>

#include <cstring>

#include "platform/font/font_internal.h"

// Converts as far as iconv can; even after a bad sequence or a full buffer the output ends in a
// zero, for which size - 1 keeps room, so size must be at least 1.
bool FaceNameToUtf8(const char* text, char* out, size_t size) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == iconv_t(-1)) return false;
    char* in = const_cast<char*>(text);
    size_t inLeft = strlen(text), outLeft = size - 1;
    char* outPointer = out;
    bool ok = iconv(cd, &in, &inLeft, &outPointer, &outLeft) != size_t(-1);
    *outPointer = 0;
    iconv_close(cd);
    return ok;
}

const char* FamilyToShiftJis(const char* family, char* converted, size_t size) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == iconv_t(-1)) return family;
    char* in = const_cast<char*>(family);
    char* out = converted;
    size_t inLeft = strlen(family), outLeft = size - 1;
    // On failure the UTF-8 family itself is returned, while converted still holds the partial
    // text.
    const char* result = iconv(cd, &in, &inLeft, &out, &outLeft) != size_t(-1) ? converted : family;
    *out = 0;
    iconv_close(cd);
    return result;
}
