// Pad names from SDL's UTF-8 to the program's Shift-JIS.
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/input/input_internal.h"

// SDL names are UTF-8; the program's texts are Shift-JIS. A name is cut on
// a character boundary when it does not fit.
void NameToShiftJis(const char* utf8, char* out, size_t size) {
    out[0] = '\0';
    if (utf8 == nullptr) return;
    iconv_t converter = iconv_open("CP932//TRANSLIT", "UTF-8");
    if (converter == (iconv_t)-1) {
        snprintf(out, size, "%s", utf8);
        return;
    }
    char* in = const_cast<char*>(utf8);
    size_t inLeft = strlen(utf8), outLeft = size - 1;
    char* at = out;
    while (inLeft > 0 && iconv(converter, &in, &inLeft, &at, &outLeft) == (size_t)-1) {
        if (errno == E2BIG) break;
        // A character Shift-JIS cannot hold becomes '?'.
        if (outLeft == 0) break;
        *at++ = '?';
        outLeft--;
        ++in;
        --inLeft;
        while (inLeft > 0 && ((unsigned char)*in & 0xC0) == 0x80) {
            ++in;
            --inLeft;
        }
    }
    *at = '\0';
    iconv_close(converter);
}
