#include "platform/os/arguments.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <cstring>

#include "platform/os/windows/wide_path.h"

// The runtime's argv is in the ANSI code page, which cannot hold every name
// on the disk; the wide command line can.
char** OsUtf8Arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return argv;
    char** out = count == argc ? static_cast<char**>(std::calloc(size_t(count) + 1, sizeof(char*))) : nullptr;
    for (int k = 0; out != nullptr && k < count; k++) {
        std::string text = Utf8Name(wide[k]);
        out[k] = static_cast<char*>(std::malloc(text.size() + 1));
        if (out[k] == nullptr) out = nullptr;
        else std::memcpy(out[k], text.c_str(), text.size() + 1);
    }
    LocalFree(wide);
    return out != nullptr ? out : argv;
}
