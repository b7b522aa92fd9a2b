// Loading a sound: a file (on disk or inside an archive) or a file image in
// memory becomes a sound handle with its buffers filled with PCM.
#pragma once

#include "zavik/zavik.h"

// Reads a whole file through the file access table into a tracked block.
int LoadFileImage(const char* name, void** image, int* size);
// LoadSoundFile and LoadSoundFromMemory are public (zavik/zavik.h).
