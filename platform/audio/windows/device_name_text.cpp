// Device names from SDL's UTF-8 to the report's Shift-JIS.
#include "platform/audio/audio_internal.h"
#include "platform/os/code_page.h"

void Utf8ToShiftJis(const char* text, char* out, size_t size) {
    OsConvertText(OS_CP_UTF8, OS_CP_SHIFT_JIS, text, out, static_cast<int>(size));
}
