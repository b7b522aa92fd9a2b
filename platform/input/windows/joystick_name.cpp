// Pad names from SDL's UTF-8 to the program's Shift-JIS; a name that does
// not fit is cut on a character boundary.
#include "platform/input/input_internal.h"
#include "platform/os/code_page.h"

void NameToShiftJis(const char* utf8, char* out, size_t size) {
    out[0] = '\0';
    if (utf8 != nullptr) OsConvertText(OS_CP_UTF8, OS_CP_SHIFT_JIS, utf8, out, static_cast<int>(size));
}
