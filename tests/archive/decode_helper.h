// Decoding a test stream into a buffer of exactly its decoded size, so that
// the sanitizer build sees any access past it.
#pragma once

#include <vector>

#include "framework/file/block_codec.h"

namespace codectest {

inline int DecodeExactly(const std::vector<unsigned char>& stream, std::vector<unsigned char>* out) {
    int size = BlockDecode(stream.data(), nullptr);
    if (size < 0) return size;
    out->assign(size_t(size), 0xCC);
    unsigned char nothing = 0;
    return BlockDecode(stream.data(), out->empty() ? &nothing : out->data());
}

}  // namespace codectest
