#include "framework/file/block_codec.h"

#include <emmintrin.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// The fast loop runs while this many bytes are left in both buffers: it reads
// whole 64-byte blocks of the stream plus a token's tail past them, and
// stores up to 64 bytes past the output it decodes.
const ptrdiff_t FAST_INPUT_MARGIN = 160;
const ptrdiff_t FAST_OUTPUT_MARGIN = 128;

uint32_t ReadLe32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t Load64(const unsigned char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

void Copy16(unsigned char* to, const unsigned char* from) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
}

void Copy64(unsigned char* to, const unsigned char* from) {
    Copy16(to, from);
    Copy16(to + 16, from + 16);
    Copy16(to + 32, from + 32);
    Copy16(to + 48, from + 48);
}

// Copies length bytes from distance bytes back. When the source overlaps the
// bytes being written, the run copied so far is the source of the next step,
// which doubles it each time; the result equals a byte-by-byte copy.
void CopyBackReference(unsigned char* op, size_t distance, size_t length) {
    const unsigned char* source = op - distance;
    unsigned char* end = op + length;
    while (op < end) {
        size_t chunk = size_t(op - source);
        if (chunk > size_t(end - op)) chunk = size_t(end - op);
        std::memcpy(op, source, chunk);
        op += chunk;
    }
}

// The same in 16-byte steps that may store up to 63 bytes past the copy; the
// caller has that room and the following tokens overwrite them. Most copies
// are at most 64 bytes long and are done without a branch on the length.
inline void CopyWithSlack(unsigned char* op, size_t distance, size_t length) {
    const unsigned char* source = op - distance;
    if (__builtin_expect(distance >= 16, 1)) {
        Copy64(op, source);
        for (size_t i = 64; i < length; i += 16) Copy16(op + i, source + i);
        return;
    }
    // A distance that divides 16 repeats a pattern that is stored 16 bytes at
    // a time from a register; the rare other short distances double up.
    __m128i pattern;
    if (distance == 1) {
        pattern = _mm_set1_epi8(static_cast<char>(source[0]));
    } else if (distance == 2) {
        uint16_t v;
        std::memcpy(&v, source, 2);
        pattern = _mm_set1_epi16(static_cast<short>(v));
    } else if (distance == 4) {
        uint32_t v;
        std::memcpy(&v, source, 4);
        pattern = _mm_set1_epi32(static_cast<int>(v));
    } else if (distance == 8) {
        pattern = _mm_set1_epi64x(static_cast<long long>(Load64(source)));
    } else {
        CopyBackReference(op, distance, length);
        return;
    }
    for (size_t i = 0; i < length; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(op + i), pattern);
}

// One bit per byte of the 64 at p that equals the escape byte.
uint64_t EscapeMask(const unsigned char* p, __m128i escapes) {
    __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    __m128i v3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
    uint64_t low = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v0, escapes))) |
                   unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v1, escapes))) << 16;
    uint64_t high = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v2, escapes))) |
                    unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v3, escapes))) << 16;
    return low | high << 32;
}

// What a back-reference's code (the code byte with the escape taken out)
// says about the 8 bytes read after the code byte: the length is lengthBase
// plus the first of them shifted by 5 under extensionMask, the distance is
// distanceBase plus the bytes from distanceShift on under distanceMask, and
// the token takes tokenSize bytes. Size code 3 gets a distance base of 2^31,
// which no output (at most INT_MAX bytes) reaches, so the distance check
// rejects it.
struct CodeInfo {
    uint32_t distanceMask;
    uint32_t distanceBase;
    uint16_t lengthBase;
    uint16_t extensionMask;
    uint8_t distanceShift;
    uint8_t tokenSize;
};

struct CodeTable {
    CodeInfo codes[256];
};

constexpr CodeTable MakeCodeTable() {
    CodeTable table = {};
    for (unsigned code = 0; code < 256; code++) {
        unsigned extension = (code >> 2) & 1;
        unsigned distanceSize = (code & 3) + 1;
        CodeInfo& info = table.codes[code];
        info.lengthBase = uint16_t((code >> 3) + 4);
        info.extensionMask = uint16_t(extension ? 0xFF << 5 : 0);
        info.distanceShift = uint8_t(8 * extension);
        info.tokenSize = uint8_t(2 + extension + distanceSize);
        info.distanceMask = distanceSize > 3 ? 0 : uint32_t((uint64_t(1) << (8 * distanceSize)) - 1);
        info.distanceBase = distanceSize > 3 ? uint32_t(1) << 31 : 1;
    }
    return table;
}

constexpr CodeTable CODE_TABLE = MakeCodeTable();

struct Cursor {
    const unsigned char* ip;
    unsigned char* op;
};

// Decodes while both buffers keep their margins; the cursor is left on the
// first token not decoded. Returns -1 on a malformed back-reference.
//
// The stream is read in 64-byte blocks. Every escape byte at or after the
// read position starts a token and the bytes before it are literals; escape
// bytes inside a token (its second byte, extension or distance bytes) lie
// below the read position once the token is decoded and are passed over. So
// the next token is taken from the block's escape mask rather than found by
// scanning on from the end of the last one, and the processor can work on
// several tokens at once. Literals are copied 64 bytes at a time: a run
// within a block is shorter than that, and the block's end closes the run.
int DecodeFast(Cursor* cursor, const unsigned char* inEnd, unsigned char* out, unsigned char* outEnd,
               unsigned char escape) {
    const unsigned char* ip = cursor->ip;
    unsigned char* op = cursor->op;
    if (inEnd - ip <= FAST_INPUT_MARGIN || outEnd - op <= FAST_OUTPUT_MARGIN) return 0;
    const unsigned char* inLimit = inEnd - FAST_INPUT_MARGIN;
    unsigned char* outLimit = outEnd - FAST_OUTPUT_MARGIN;
    const __m128i escapes = _mm_set1_epi8(static_cast<char>(escape));
    for (const unsigned char* block = ip; block < inLimit; block += 64) {
        uint64_t mask = EscapeMask(block, escapes);
        while (mask != 0) {
            const unsigned char* p = block + __builtin_ctzll(mask);
            mask &= mask - 1;
            if (__builtin_expect(p < ip, 0)) continue;
            if (op >= outLimit) goto done;
            Copy64(op, ip);
            op += p - ip;
            unsigned c = p[1];
            if (__builtin_expect(c == escape, 0)) {
                *op++ = escape;
                ip = p + 2;
                continue;
            }
            // The extension and distance bytes are read at once and picked out
            // without a branch on their sizes.
            const CodeInfo& info = CODE_TABLE.codes[c > escape ? c - 1u : c];
            uint64_t tail = Load64(p + 2);
            size_t length = info.lengthBase + (size_t(tail << 5) & info.extensionMask);
            size_t distance = size_t((tail >> info.distanceShift) & info.distanceMask) + info.distanceBase;
            ip = p + info.tokenSize;
            if (distance > size_t(op - out)) return -1;
            if (__builtin_expect(length + 64 <= size_t(outEnd - op), 1)) {
                CopyWithSlack(op, distance, length);
            } else {
                if (length > size_t(outEnd - op)) return -1;
                CopyBackReference(op, distance, length);
            }
            op += length;
        }
        // The literals from the last token to the end of the block.
        if (op >= outLimit) break;
        Copy64(op, ip);
        if (ip < block + 64) {
            op += block + 64 - ip;
            ip = block + 64;
        }
    }
done:
    cursor->ip = ip;
    cursor->op = op;
    return 0;
}

// Token by token with every bound checked: the last bytes of either buffer.
int DecodeCareful(Cursor* cursor, const unsigned char* inEnd, unsigned char* out, unsigned char* outEnd,
                  unsigned char escape) {
    const unsigned char* ip = cursor->ip;
    unsigned char* op = cursor->op;
    while (ip < inEnd) {
        unsigned char b = *ip++;
        if (b != escape) {
            if (op >= outEnd) return -1;
            *op++ = b;
            continue;
        }
        if (ip >= inEnd) return -1;
        unsigned char c = *ip++;
        if (c == escape) {
            if (op >= outEnd) return -1;
            *op++ = escape;
            continue;
        }
        unsigned code = c > escape ? c - 1u : c;
        size_t length = code >> 3;
        size_t distanceSize = (code & 3) + 1;
        if (distanceSize > 3) return -1;
        if (code & 4) {
            if (ip >= inEnd) return -1;
            length += size_t(*ip++) << 5;
        }
        if (size_t(inEnd - ip) < distanceSize) return -1;
        size_t distance = 0;
        for (size_t k = 0; k < distanceSize; k++) distance |= size_t(ip[k]) << (8 * k);
        ip += distanceSize;
        distance += 1;
        length += 4;
        if (distance > size_t(op - out) || length > size_t(outEnd - op)) return -1;
        CopyBackReference(op, distance, length);
        op += length;
    }
    cursor->ip = ip;
    cursor->op = op;
    return 0;
}

// whole: a stream whose tokens end before the decoded size is written is
// malformed too, rather than leaving the rest of the output as it was.
int DecodeStream(const unsigned char* stream, size_t streamSize, uint32_t decodedSize, void* out, bool whole) {
    if (out == nullptr) return int(decodedSize);
    if (streamSize == BLOCK_HEADER_SIZE) return whole && decodedSize != 0 ? -1 : int(decodedSize);
    unsigned char* output = static_cast<unsigned char*>(out);
    const unsigned char* inEnd = stream + streamSize;
    unsigned char* outEnd = output + decodedSize;
    unsigned char escape = stream[8];
    Cursor cursor = {stream + BLOCK_HEADER_SIZE, output};
    if (DecodeFast(&cursor, inEnd, output, outEnd, escape) != 0) return -1;
    if (DecodeCareful(&cursor, inEnd, output, outEnd, escape) != 0) return -1;
    if (whole && cursor.op != outEnd) return -1;
    return int(decodedSize);
}

}  // namespace

int BlockDecode(const void* stream, void* out) {
    const unsigned char* bytes = static_cast<const unsigned char*>(stream);
    uint32_t decodedSize = ReadLe32(bytes);
    uint32_t streamSize = ReadLe32(bytes + 4);
    if (streamSize < BLOCK_HEADER_SIZE || decodedSize > uint32_t(INT_MAX)) return -1;
    return DecodeStream(bytes, streamSize, decodedSize, out, false);
}

int BlockDecodeChecked(const void* stream, int available, void* out, int outCapacity) {
    if (available < BLOCK_HEADER_SIZE) return -1;
    const unsigned char* bytes = static_cast<const unsigned char*>(stream);
    uint32_t decodedSize = ReadLe32(bytes);
    uint32_t streamSize = ReadLe32(bytes + 4);
    if (streamSize < BLOCK_HEADER_SIZE || streamSize > uint32_t(available)) return -1;
    if (decodedSize > uint32_t(INT_MAX)) return -1;
    if (out != nullptr && (outCapacity < 0 || decodedSize > uint32_t(outCapacity))) return -1;
    return DecodeStream(bytes, streamSize, decodedSize, out, true);
}
