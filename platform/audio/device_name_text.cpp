// Device names from SDL's UTF-8 to the report's Shift-JIS.
#include <iconv.h>

#include <cstdio>
#include <cstring>

#include "platform/audio/audio_internal.h"

// SDL names devices in UTF-8; the report is Shift-JIS (code page 932), as
// the enumeration's callers expect. A character without a Shift-JIS form
// becomes '?'.
void Utf8ToShiftJis(const char* text, char* out, size_t size) {
    out[0] = '\0';
    iconv_t converter = iconv_open("CP932", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        snprintf(out, size, "%s", text);
        return;
    }
    char* in = const_cast<char*>(text);
    size_t inLeft = strlen(text);
    char* to = out;
    size_t outLeft = size - 1;
    while (inLeft > 0 && iconv(converter, &in, &inLeft, &to, &outLeft) == size_t(-1) && outLeft > 0) {
        *to++ = '?';
        --outLeft;
        ++in;
        --inLeft;
        // Skip the rest of the character that could not be converted.
        while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) {
            ++in;
            --inLeft;
        }
    }
    *to = '\0';
    iconv_close(converter);
}
