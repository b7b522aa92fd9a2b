#include "framework/file/block_stream.h"

#include <climits>
#include <cstring>

#include "framework/diag/tracked_memory.h"
#include "framework/file/block_codec.h"

namespace {

// How far back a back-reference reaches (a 3-byte distance field, plus one).
const uint32_t MAX_DISTANCE = 1u << 24;
// The longest copy one token makes, and the longest token.
const uint32_t MAX_COPY = 8195;
const int MAX_TOKEN = 6;
// The most bytes a stream can decode to per token byte: a back-reference of
// four bytes (escape, code, extension, distance) copies up to 8195.
const uint64_t MAX_EXPANSION = 2049;
// Bytes of the stream fetched at a time, and decoded before they are handed out.
const int INPUT_SIZE = 1 << 16;
const uint32_t DECODE_AHEAD = 1u << 16;
// A window this large keeps every byte a back-reference can reach and every
// decoded byte not yet handed out, however far a token runs past DECODE_AHEAD.
const uint32_t LARGE_WINDOW = MAX_DISTANCE + DECODE_AHEAD + MAX_COPY;

uint32_t ReadLe32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Moves what is left of the input to its start and fetches what fits behind.
int Refill(BlockStream* s) {
    int left = s->inputFill - s->inputAt;
    std::memmove(s->input, s->input + s->inputAt, size_t(left));
    s->inputAt = 0;
    s->inputFill = left;
    uint32_t remaining = s->streamSize - s->fetched;
    int n = remaining < uint32_t(INPUT_SIZE - left) ? int(remaining) : INPUT_SIZE - left;
    if (n > 0 && s->source(s->context, s->input + left, s->fetched, n) != 0) return -1;
    s->fetched += uint32_t(n);
    s->inputFill += n;
    return 0;
}

void Put(BlockStream* s, unsigned char byte) {
    s->window[s->windowHead] = byte;
    if (++s->windowHead == s->windowSize) s->windowHead = 0;
    s->made++;
}

// Copies length bytes from distance back, in runs that neither wrap the ring
// nor reach bytes the same run writes; run by run this equals a byte-by-byte
// copy. What the copy has written repeats its source with the distance as
// period, so a later run may read from any multiple of the distance that
// stays inside the source and the bytes written: runs double in length, as
// in the whole decoder. The window is larger than any such reach.
void CopyBack(BlockStream* s, uint32_t distance, uint32_t length) {
    const uint32_t size = s->windowSize;
    uint32_t reach = distance, written = 0;
    while (written < length) {
        uint32_t from = s->windowHead >= reach ? s->windowHead - reach : s->windowHead + size - reach;
        uint32_t run = length - written < reach ? length - written : reach;
        if (run > size - from) run = size - from;
        if (run > size - s->windowHead) run = size - s->windowHead;
        std::memmove(s->window + s->windowHead, s->window + from, run);
        s->windowHead += run;
        if (s->windowHead == size) s->windowHead = 0;
        s->made += run;
        written += run;
        reach = (distance + written) / distance * distance;
    }
}

// Decodes one token from the input, which holds all of it when the stream
// does. 0, or -1 for a token the stream cannot hold.
int DecodeToken(BlockStream* s) {
    const unsigned char* p = s->input + s->inputAt;
    int available = s->inputFill - s->inputAt;
    if (p[0] != s->escape || (available >= 2 && p[1] == s->escape)) {
        if (s->made >= s->decodedSize) return -1;
        Put(s, p[0]);
        s->inputAt += p[0] == s->escape ? 2 : 1;
        return 0;
    }
    if (available < 2) return -1;
    unsigned code = p[1] > s->escape ? p[1] - 1u : p[1];
    int distanceBytes = int(code & 3) + 1;
    int extension = (code & 4) ? 1 : 0;
    if (distanceBytes > 3 || available < 2 + extension + distanceBytes) return -1;
    uint32_t length = (code >> 3) + (extension ? uint32_t(p[2]) << 5 : 0) + 4;
    uint32_t distance = 0;
    for (int k = 0; k < distanceBytes; k++) distance |= uint32_t(p[2 + extension + k]) << (8 * k);
    distance++;
    if (distance > s->made || s->made + length > s->decodedSize) return -1;
    CopyBack(s, distance, length);
    s->inputAt += 2 + extension + distanceBytes;
    return 0;
}

// Decodes until DECODE_AHEAD bytes wait to be handed out or the tokens are
// used up; a stream whose tokens end short of its decoded size is damaged.
void DecodeAhead(BlockStream* s) {
    while (!s->damaged && s->made - s->delivered < DECODE_AHEAD) {
        if (s->inputFill - s->inputAt < MAX_TOKEN && s->fetched < s->streamSize && Refill(s) != 0) {
            s->damaged = 1;
            return;
        }
        if (s->inputAt == s->inputFill) {
            if (s->made != s->decodedSize) s->damaged = 1;
            return;
        }
        if (DecodeToken(s) != 0) s->damaged = 1;
    }
}

}  // namespace

int OpenBlockStream(BlockStream* stream, BlockStreamSource source, void* context, uint32_t streamSize) {
    std::memset(stream, 0, sizeof(*stream));
    unsigned char header[BLOCK_HEADER_SIZE];
    if (streamSize < BLOCK_HEADER_SIZE || source(context, header, 0, BLOCK_HEADER_SIZE) != 0) return -1;
    uint32_t decodedSize = ReadLe32(header);
    if (ReadLe32(header + 4) != streamSize || decodedSize > uint32_t(INT_MAX) ||
        decodedSize > uint64_t(streamSize - BLOCK_HEADER_SIZE) * MAX_EXPANSION)
        return -1;
    stream->source = source;
    stream->context = context;
    stream->streamSize = streamSize;
    stream->decodedSize = decodedSize;
    stream->escape = header[8];
    stream->fetched = BLOCK_HEADER_SIZE;
    stream->windowSize = decodedSize < LARGE_WINDOW ? (decodedSize > 0 ? decodedSize : 1) : LARGE_WINDOW;
    stream->input = static_cast<unsigned char*>(TrackedAlloc(INPUT_SIZE, "", 0));
    stream->window = static_cast<unsigned char*>(TrackedAlloc(int(stream->windowSize), "", 0));
    if (stream->input == nullptr || stream->window == nullptr) {
        CloseBlockStream(stream);
        return -1;
    }
    return 0;
}

int ReadBlockStream(BlockStream* stream, void* out, int count) {
    unsigned char* destination = static_cast<unsigned char*>(out);
    int done = 0;
    while (done < count) {
        if (stream->made == stream->delivered) DecodeAhead(stream);
        if (stream->damaged) return -1;
        uint64_t waiting = stream->made - stream->delivered;
        if (waiting == 0) break;
        uint32_t tail = uint32_t(stream->delivered % stream->windowSize);
        uint64_t run = waiting;
        if (run > uint64_t(count - done)) run = uint64_t(count - done);
        if (run > stream->windowSize - tail) run = stream->windowSize - tail;
        std::memcpy(destination + done, stream->window + tail, size_t(run));
        stream->delivered += run;
        done += int(run);
    }
    return done;
}

void CloseBlockStream(BlockStream* stream) {
    if (stream->input != nullptr) TrackedFree(stream->input);
    if (stream->window != nullptr) TrackedFree(stream->window);
    std::memset(stream, 0, sizeof(*stream));
}
