// Window titles arrive in Shift-JIS (code page 932); SDL wants UTF-8. A byte
// that is not Shift-JIS shows as '?'; a full buffer ends the title.
#include "platform/os/code_page.h"
#include "platform/window/window_internal.h"

void ShiftJisToUtf8(const char* text, char* out, int size) {
    if (size <= 0) return;
    OsConvertText(OS_CP_SHIFT_JIS, OS_CP_UTF8, text, out, size);
}
