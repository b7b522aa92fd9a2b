// Loading a sound file, which the sound subsystem fills in later: no file
// loads yet.
#include "zavik/zavik.h"

int LoadSoundFile(const char*, int, int) { return -1; }
