// Decoding a test stream into a buffer of exactly its decoded size, so that
// the sanitizer build sees any access past it.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/file/block_codec.h"

namespace codectest {

// A stream from a header and token bytes; the stream size is filled in.
inline std::vector<unsigned char> Stream(uint32_t decodedSize, unsigned char escape,
                                         const std::vector<unsigned char>& tokens) {
    std::vector<unsigned char> s;
    uint32_t size = uint32_t(tokens.size() + 9);
    for (int k = 0; k < 4; k++) s.push_back(static_cast<unsigned char>(decodedSize >> (8 * k)));
    for (int k = 0; k < 4; k++) s.push_back(static_cast<unsigned char>(size >> (8 * k)));
    s.push_back(escape);
    s.insert(s.end(), tokens.begin(), tokens.end());
    return s;
}

inline int DecodeExactly(const std::vector<unsigned char>& stream, std::vector<unsigned char>* out) {
    int size = BlockDecode(stream.data(), nullptr);
    if (size < 0) return size;
    out->assign(size_t(size), 0xCC);
    unsigned char nothing = 0;
    return BlockDecode(stream.data(), out->empty() ? &nothing : out->data());
}

}  // namespace codectest
