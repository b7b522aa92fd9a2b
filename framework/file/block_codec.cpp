#include "framework/file/block_codec.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace {

uint32_t ReadLe32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Copies length bytes from distance bytes back. When the source overlaps the
// bytes being written, the run copied so far is the source of the next step,
// which doubles it each time; the result equals a byte-by-byte copy.
inline void CopyBackReference(unsigned char* op, size_t distance, size_t length) {
    const unsigned char* source = op - distance;
    unsigned char* end = op + length;
    while (op < end) {
        size_t chunk = size_t(op - source);
        if (chunk > size_t(end - op)) chunk = size_t(end - op);
        std::memcpy(op, source, chunk);
        op += chunk;
    }
}

// Literal runs are scanned eight bytes at a time while both buffers have
// eight bytes to spare; the first escape byte in a word ends the run.
int DecodeTokens(const unsigned char* ip, const unsigned char* inEnd, unsigned char* out,
                 unsigned char* outEnd, unsigned char escape) {
    const uint64_t ones = 0x0101010101010101ull;
    const uint64_t highs = 0x8080808080808080ull;
    const uint64_t escapes = ones * escape;
    unsigned char* op = out;
    while (ip < inEnd) {
        while (inEnd - ip >= 8 && outEnd - op >= 8) {
            uint64_t word;
            std::memcpy(&word, ip, 8);
            uint64_t x = word ^ escapes;
            uint64_t found = (x - ones) & ~x & highs;
            std::memcpy(op, ip, 8);
            if (found == 0) {
                ip += 8;
                op += 8;
                continue;
            }
            int literals = __builtin_ctzll(found) >> 3;
            ip += literals;
            op += literals;
            break;
        }
        if (ip >= inEnd) break;

        unsigned char b = *ip;
        if (b != escape) {
            if (op >= outEnd) return -1;
            *op++ = b;
            ip++;
            continue;
        }
        if (inEnd - ip < 2) return -1;
        unsigned char c = ip[1];
        ip += 2;
        if (c == escape) {
            if (op >= outEnd) return -1;
            *op++ = escape;
            continue;
        }
        unsigned code = c > escape ? c - 1u : c;
        size_t length = code >> 3;
        if (code & 4) {
            if (ip >= inEnd) return -1;
            length += size_t(*ip++) << 5;
        }
        size_t distanceBytes = (code & 3) + 1;
        if (distanceBytes > 3 || size_t(inEnd - ip) < distanceBytes) return -1;
        size_t distance = ip[0];
        if (distanceBytes > 1) distance |= size_t(ip[1]) << 8;
        if (distanceBytes > 2) distance |= size_t(ip[2]) << 16;
        ip += distanceBytes;
        distance += 1;
        length += 4;
        if (distance > size_t(op - out) || length > size_t(outEnd - op)) return -1;

        if (distance >= 16 && size_t(outEnd - op) >= length + 16) {
            // Far enough apart for 16-byte steps; the last step may write up
            // to 15 bytes past the copy, which the next tokens overwrite.
            const unsigned char* source = op - distance;
            for (size_t i = 0; i < length; i += 16) std::memcpy(op + i, source + i, 16);
        } else {
            CopyBackReference(op, distance, length);
        }
        op += length;
    }
    return 0;
}

int DecodeStream(const unsigned char* stream, size_t streamSize, uint32_t decodedSize, void* out) {
    if (out == nullptr || streamSize == BLOCK_HEADER_SIZE) return int(decodedSize);
    unsigned char* output = static_cast<unsigned char*>(out);
    if (DecodeTokens(stream + BLOCK_HEADER_SIZE, stream + streamSize, output, output + decodedSize,
                     stream[8]) != 0)
        return -1;
    return int(decodedSize);
}

}  // namespace

int BlockDecode(const void* stream, void* out) {
    const unsigned char* bytes = static_cast<const unsigned char*>(stream);
    uint32_t decodedSize = ReadLe32(bytes);
    uint32_t streamSize = ReadLe32(bytes + 4);
    if (streamSize < BLOCK_HEADER_SIZE || decodedSize > uint32_t(INT_MAX)) return -1;
    return DecodeStream(bytes, streamSize, decodedSize, out);
}

int BlockDecodeChecked(const void* stream, int available, void* out, int outCapacity) {
    if (available < BLOCK_HEADER_SIZE) return -1;
    const unsigned char* bytes = static_cast<const unsigned char*>(stream);
    uint32_t decodedSize = ReadLe32(bytes);
    uint32_t streamSize = ReadLe32(bytes + 4);
    if (streamSize < BLOCK_HEADER_SIZE || streamSize > uint32_t(available)) return -1;
    if (decodedSize > uint32_t(INT_MAX)) return -1;
    if (out != nullptr && (outCapacity < 0 || decodedSize > uint32_t(outCapacity))) return -1;
    return DecodeStream(bytes, streamSize, decodedSize, out);
}
