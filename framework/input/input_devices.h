// The input devices: started and ended with the library.
#pragma once

int InitInput(void);
int EndInput(void);
