#include "platform/os/debug_output.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <unistd.h>

static void WriteAll(const char* bytes, size_t left) {
    while (left > 0) {
        ssize_t written = write(STDERR_FILENO, bytes, left);
        if (written <= 0) return;
        bytes += written;
        left -= static_cast<size_t>(written);
    }
}

// The framework's texts are Shift-JIS; a terminal reads UTF-8, so the text is
// converted on its way out. A byte that does not convert is passed as it is.
void OsDebugOutput(const char* text) {
    if (text == nullptr) return;
    size_t inLeft = std::strlen(text);
    iconv_t converter = iconv_open("UTF-8", "CP932");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        WriteAll(text, inLeft);
        return;
    }
    char* in = const_cast<char*>(text);
    char buffer[1024];
    while (inLeft > 0) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
        WriteAll(buffer, sizeof buffer - outLeft);
        if (result == static_cast<size_t>(-1) && errno != E2BIG) {
            WriteAll(in, 1);
            ++in;
            --inLeft;
        }
    }
    iconv_close(converter);
}
