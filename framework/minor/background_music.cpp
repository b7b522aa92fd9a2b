// Stopping and releasing the background music: the music stream of the
// sound subsystem, ended before graphics and input as the shutdown order
// has it.
#include "framework/minor/minor_subsystems.h"
#include "zavik/zavik.h"

void ReleaseBackgroundMusic(void) { StopMusic(); }
