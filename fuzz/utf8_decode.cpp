// UTF-8 decoding of arbitrary bytes: every step takes 1 to 4 of the bytes
// left, yields a scalar value (never a surrogate, never past U+10FFFF), and
// a character that is not the replacement is its own bytes written again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/core/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int length = size > 4096 ? 4096 : (int)size;
    for (int i = 0; i < length;) {
        uint32_t codePoint = 0;
        int used = DecodeUtf8(data + i, length - i, &codePoint);
        if (used < 1 || used > 4 || used > length - i) std::abort();
        if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) std::abort();
        if (codePoint != UTF8_REPLACEMENT) {
            char again[4];
            if (EncodeUtf8(codePoint, again) != used || std::memcmp(again, data + i, (size_t)used) != 0) std::abort();
        }
        i += used;
    }
    return 0;
}
