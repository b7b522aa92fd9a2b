#include "framework/file/archive_key.h"

#include <cstring>

namespace {

// The values every archive and every tool that writes one share. Changing
// any of them makes existing archives unreadable.
const unsigned char DEFAULT_KEY_FILL = 0x5A;
const unsigned char FALLBACK_KEY_FILL = 0xC3;

unsigned char RotateLeft(unsigned char b, int bits) {
    return static_cast<unsigned char>((b << bits) | (b >> (8 - bits)));
}

unsigned char SwapNibbles(unsigned char b) { return RotateLeft(b, 4); }

// The fixed transformation of key byte i.
unsigned char TransformKeyByte(int i, unsigned char b) {
    switch (i) {
    case 0: return static_cast<unsigned char>(~b);
    case 1: return SwapNibbles(b);
    case 2: return RotateLeft(b, 3);
    case 3: return b ^ 0x6B;
    case 4: return RotateLeft(static_cast<unsigned char>(~b), 1);
    case 5: return SwapNibbles(b) ^ 0x3D;
    case 6: return RotateLeft(b, 5);
    case 7: return b ^ 0xA9;
    case 8: return static_cast<unsigned char>(~b) ^ 0x17;
    case 9: return SwapNibbles(RotateLeft(b, 2));
    case 10: return RotateLeft(b ^ 0xE2, 7);
    default: return SwapNibbles(static_cast<unsigned char>(~b));
    }
}

}  // namespace

void MakeArchiveKey(ArchiveKey* key, const char* keyText) {
    size_t length = keyText != nullptr ? std::strlen(keyText) : 0;
    for (int i = 0; i < ARCHIVE_KEY_SIZE; i++) {
        unsigned char b = length > 0 ? static_cast<unsigned char>(keyText[i % length]) : DEFAULT_KEY_FILL;
        key->bytes[i] = TransformKeyByte(i, b);
    }
}

void MakeFallbackArchiveKey(ArchiveKey* key) {
    std::memset(key->bytes, FALLBACK_KEY_FILL, ARCHIVE_KEY_SIZE);
}

int ScrambleArchiveBytes(void* bytes, int count, uint32_t fileOffset, const ArchiveKey* key) {
    unsigned char* p = static_cast<unsigned char*>(bytes);
    int index = static_cast<int>(fileOffset % ARCHIVE_KEY_SIZE);
    if (count <= 0) return index;

    // The key repeats every 12 bytes, so four rounds of it, starting at the
    // right index, line up with 48-byte blocks of the data; whole blocks are
    // XOR-ed a machine word at a time.
    unsigned char pattern[48];
    for (int i = 0; i < 48; i++) pattern[i] = key->bytes[(index + i) % ARCHIVE_KEY_SIZE];
    uint64_t words[6];
    std::memcpy(words, pattern, sizeof(words));
    size_t n = static_cast<size_t>(count);
    size_t done = 0;
    for (; done + 48 <= n; done += 48) {
        uint64_t block[6];
        std::memcpy(block, p + done, 48);
        for (int w = 0; w < 6; w++) block[w] ^= words[w];
        std::memcpy(p + done, block, 48);
    }
    for (size_t i = 0; done + i < n; i++) p[done + i] ^= pattern[i];
    return static_cast<int>((static_cast<size_t>(index) + n % ARCHIVE_KEY_SIZE) % ARCHIVE_KEY_SIZE);
}
