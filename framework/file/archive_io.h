// Reading unscrambled bytes from the file of an open archive.
#pragma once

#include <cstdint>

#include "framework/file/archive.h"

// Reads count bytes at fileOffset through the archive's DiskFile (seeking only
// when its position differs), waits for the I/O thread and unscrambles them.
// The caller has checked that they lie inside the file as it was opened.
// 0, or -1 when fewer bytes arrive (the file shrank since).
int ReadArchiveFileBytes(Archive* archive, void* destination, uint32_t fileOffset, int count);
