// Loading a sound: a file (on disk or inside an archive) or a file image in
// memory becomes a sound handle with its buffers filled with PCM.
#pragma once

#include "zavik/zavik.h"

// LoadSoundFile and LoadSoundFromMemory are public (zavik/zavik.h).
