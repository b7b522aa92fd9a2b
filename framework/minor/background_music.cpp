// Stopping and releasing the background music: the step the music subsystem
// fills in later. No music handle exists yet.
#include "framework/minor/minor_subsystems.h"

void ReleaseBackgroundMusic(void) {}
