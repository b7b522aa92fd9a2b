#include "platform/window/module_facts.h"

// The linker marks the first byte of the executable image.
extern "C" char __executable_start;

void* OsGetModuleHandle(void) { return &__executable_start; }

int OsGetOemCodePage(void) { return 932; }
