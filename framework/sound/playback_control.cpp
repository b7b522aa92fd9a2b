// Playback control, which the sound subsystem fills in later: with no sound
// handles every handle is invalid.
#include "zavik/zavik.h"

int StartSound(int, int, int) { return -1; }

int StopSound(int) { return -1; }

int IsSoundPlaying(int) { return -1; }

int SetSoundPlayPosition(int, int) { return -1; }

int GetSoundPlayPosition(int) { return -1; }
