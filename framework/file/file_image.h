// A whole file read into memory: what the sound and picture loaders decode.
#pragma once

// Reads a whole file through the file access table (disk or archive) into a
// tracked block; 0, or -1 with a log line.
int LoadFileImage(const char* name, void** image, int* size);
