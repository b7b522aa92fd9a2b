#include "platform/window/module_facts.h"

#include <windows.h>

// The module handle of the program is the address its image is loaded at.
void* OsGetModuleHandle(void) { return GetModuleHandleA(nullptr); }

// The program's texts are Shift-JIS whatever the system's own OEM code page.
int OsGetOemCodePage(void) { return 932; }
