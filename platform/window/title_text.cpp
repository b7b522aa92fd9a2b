// Window titles arrive in Shift-JIS (code page 932); the display wants UTF-8.
#include <iconv.h>
#include <cstring>

#include "platform/window/window_internal.h"

void ShiftJisToUtf8(const char* text, char* out, int size) {
    if (size <= 0) return;
    out[0] = '\0';
    iconv_t converter = iconv_open("UTF-8", "CP932");
    if (converter == (iconv_t)-1) return;
    char* in = const_cast<char*>(text);
    size_t inLeft = strlen(text);
    char* to = out;
    size_t outLeft = (size_t)size - 1;
    while (inLeft > 0) {
        if (iconv(converter, &in, &inLeft, &to, &outLeft) != (size_t)-1) break;
        // A byte that is not Shift-JIS shows as '?'; a full buffer ends the title.
        if (outLeft == 0) break;
        *to++ = '?';
        --outLeft;
        ++in;
        --inLeft;
    }
    *to = '\0';
    iconv_close(converter);
}
