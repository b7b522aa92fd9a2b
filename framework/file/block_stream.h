// A block-coded stream decoded a piece at a time, for members too large to
// decode whole: the stream's bytes are fetched in small pieces through the
// caller's function and the output passes through a window that holds only
// as far back as a back-reference can reach (16 MiB), so memory stays
// bounded whatever the decoded size. Every rule of BlockDecodeChecked is
// kept, and a stream that ends before its decoded size is damaged too.
#pragma once

#include <cstdint>

// Fetches count bytes of the stream at offset (from its header's first
// byte) into destination; 0, or -1 when they cannot be had.
typedef int (*BlockStreamSource)(void* context, void* destination, uint32_t offset, int count);

struct BlockStream {
    BlockStreamSource source;
    void* context;
    uint32_t streamSize;
    uint32_t decodedSize;
    unsigned char escape;
    uint32_t fetched;          // stream bytes taken into input so far
    unsigned char* input;
    int inputAt;
    int inputFill;
    unsigned char* window;     // the last windowSize decoded bytes, as a ring
    uint32_t windowSize;
    uint32_t windowHead;       // where the next decoded byte goes
    uint64_t made;             // decoded so far
    uint64_t delivered;        // handed to the caller so far
    int damaged;
};

// Reads the 9-byte header of a stream of streamSize bytes. -1 when the
// header does not fit that size (or its decoded size cannot come from that
// many bytes), or when memory is short; nothing is held then.
int OpenBlockStream(BlockStream* stream, BlockStreamSource source, void* context, uint32_t streamSize);
// Up to count decoded bytes into out: the bytes delivered (fewer only at the
// end), 0 at the end, or -1 once the stream is found damaged or a fetch
// failed (and on every call after).
int ReadBlockStream(BlockStream* stream, void* out, int count);
// Frees what the stream holds; the record is zeroed.
void CloseBlockStream(BlockStream* stream);
