// The 12-byte key an archive file is scrambled with, and the scrambling.
//
// Every byte of an archive file is XOR-ed with key byte (file offset mod 12).
// The key comes from an optional key text, or from the default fill value;
// each of its bytes then goes through a fixed transformation of its own. A
// second, untransformed fill value is the fallback key. The values live in
// archive_key.cpp and are described for tool writers in tools/zvpack/FORMAT.md.
#pragma once

#include <cstdint>

enum { ARCHIVE_KEY_SIZE = 12 };

struct ArchiveKey {
    unsigned char bytes[ARCHIVE_KEY_SIZE];
};

// keyText null (or empty) gives the default key.
void MakeArchiveKey(ArchiveKey* key, const char* keyText);
void MakeFallbackArchiveKey(ArchiveKey* key);
// XORs count bytes that lie at fileOffset in the file; the same call
// scrambles and unscrambles. Returns the key index after the last byte.
int ScrambleArchiveBytes(void* bytes, int count, uint32_t fileOffset, const ArchiveKey* key);
