#include "framework/file/block_codec.h"

#include <emmintrin.h>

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

// Copies a back-reference in 8- or 16-byte steps; the last step may store up
// to 31 bytes past the copy, which the caller has room for and the next
// tokens overwrite. A distance below 8 is first written out byte by byte for
// 8 bytes; from then on a multiple of the distance of at least 8 is as good a
// source and lets the steps be 8 bytes wide.
inline void CopyWithSlack(unsigned char* op, size_t distance, size_t length) {
    if (distance >= 16) {
        // Most copies are short: two steps cover up to 32 bytes.
        const unsigned char* source = op - distance;
        std::memcpy(op, source, 16);
        std::memcpy(op + 16, source + 16, 16);
        for (size_t i = 32; i < length; i += 16) std::memcpy(op + i, source + i, 16);
        return;
    }
    size_t step = distance;
    size_t i = 0;
    if (distance < 8) {
        for (; i < 8; i++) op[i] = op[i - distance];
        step = distance * ((8 + distance - 1) / distance);
    }
    for (; i < length; i += 8) std::memcpy(op + i, op + i - step, 8);
}

// Literal runs are copied 32 or 16 bytes at a time while both buffers have
// that much to spare; the first escape byte in a block ends the run (the
// bytes stored after it are overwritten by what follows).
int DecodeTokens(const unsigned char* ip, const unsigned char* inEnd, unsigned char* out,
                 unsigned char* outEnd, unsigned char escape) {
    const __m128i escapes = _mm_set1_epi8(static_cast<char>(escape));
    unsigned char* op = out;
    while (ip < inEnd) {
        unsigned found = 0;
        while (inEnd - ip >= 32 && outEnd - op >= 32) {
            __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ip));
            __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ip + 16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(op), low);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(op + 16), high);
            found = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(low, escapes))) |
                    unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(high, escapes))) << 16;
            if (found != 0) break;
            ip += 32;
            op += 32;
        }
        if (found != 0) {
            int literals = __builtin_ctz(found);
            ip += literals;
            op += literals;
        }
        while (found == 0 && inEnd - ip >= 16 && outEnd - op >= 16) {
            __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ip));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(op), block);
            int escapeAt = _mm_movemask_epi8(_mm_cmpeq_epi8(block, escapes));
            if (escapeAt == 0) {
                ip += 16;
                op += 16;
                continue;
            }
            int literals = __builtin_ctz(unsigned(escapeAt));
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
        size_t distanceBytes = (code & 3) + 1;
        size_t extension = (code >> 2) & 1;
        size_t distance;
        if (distanceBytes > 3) return -1;
        if (inEnd - ip >= 5) {
            // Room for the longest tail (extension byte and three distance
            // bytes): read it without a branch per field.
            static const uint32_t DISTANCE_MASKS[3] = {0xFFu, 0xFFFFu, 0xFFFFFFu};
            length += (size_t(ip[0]) << 5) & (size_t(0) - extension);
            ip += extension;
            uint32_t tail;
            std::memcpy(&tail, ip, 4);
            distance = tail & DISTANCE_MASKS[distanceBytes - 1];
        } else {
            if (extension) {
                if (ip >= inEnd) return -1;
                length += size_t(*ip++) << 5;
            }
            if (size_t(inEnd - ip) < distanceBytes) return -1;
            distance = ip[0];
            if (distanceBytes > 1) distance |= size_t(ip[1]) << 8;
            if (distanceBytes > 2) distance |= size_t(ip[2]) << 16;
        }
        ip += distanceBytes;
        distance += 1;
        length += 4;
        if (distance > size_t(op - out) || length > size_t(outEnd - op)) return -1;

        if (size_t(outEnd - op) >= length + 32) {
            CopyWithSlack(op, distance, length);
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
