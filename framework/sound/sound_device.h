// The sound device: started and ended with the library.
#pragma once

int StartSoundDevice(void);
int EndSoundDevice(void);
