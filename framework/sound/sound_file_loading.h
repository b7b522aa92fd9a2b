// Loading a sound: a file (on disk or inside an archive) or a file image in
// memory becomes a sound handle with its buffers filled with PCM.
#pragma once

// Reads a whole file through the file access table into a tracked block.
int LoadFileImage(const char* name, void** image, int* size);
// A handle for the sound in size bytes at image, with up to ten buffers.
int LoadSoundFromMemory(const void* image, int size, int bufferCount, int unused);
