// Facts of the running program the window system is asked for.
#pragma once

// The program's module handle: the start of its executable image.
void* OsGetModuleHandle(void);
// The OEM code page: 932, the Japanese code page the program's texts use.
int OsGetOemCodePage(void);
