#include "framework/file/archive_member_stream.h"

#include <cstring>

#include "framework/diag/log.h"
#include "framework/diag/tracked_memory.h"
#include "framework/file/archive_io.h"
#include "framework/file/archive_tables.h"
#include "framework/file/block_codec.h"

namespace {

enum {
    INPUT_PIECE = 65536,
    // The most bytes of one token: escape, code, extension, three distance bytes.
    TOKEN_MOST_BYTES = 6,
    // The most bytes one step writes: a back-reference's longest copy, and the
    // longest run of literals taken at once.
    STEP_MOST_BYTES = 8195,
    // How far decoding runs ahead of the reader.
    DECODE_AHEAD = 65536,
};

// One step of the stream: a run of literals, or a back-reference.
struct Step {
    const unsigned char* literals;  // inside the input; null for a back-reference
    int count;                      // literals, or bytes copied
    int distance;
};

}  // namespace

struct ArchiveMemberStream {
    Archive* archive;
    uint32_t sourceOffset;  // of the stream's header in the file or image
    uint32_t storedSize;
    int dataSize;
    unsigned char escape;
    unsigned char input[INPUT_PIECE];
    int inputStart, inputEnd;
    uint32_t nextRead;      // the stream's next byte not yet in input
    // Member byte k is at ring[k % ringSize] while it is among the last
    // ringSize bytes decoded: the farthest back-reference, what is decoded
    // ahead of the reader and one step.
    unsigned char* ring;
    int ringSize;
    int window;             // the farthest back-reference of the stream
    int produced;           // member bytes decoded so far
};

namespace {

int ReadStored(ArchiveMemberStream* s, void* destination, uint32_t at, int count) {
    if (s->archive->inMemory) {
        std::memcpy(destination, s->archive->image + s->sourceOffset + at, size_t(count));
        return 0;
    }
    return ReadArchiveFileBytes(s->archive, destination, s->sourceOffset + at, count);
}

void Restart(ArchiveMemberStream* s) {
    s->inputStart = s->inputEnd = 0;
    s->nextRead = BLOCK_HEADER_SIZE;
    s->produced = 0;
}

// Keeps a whole token in the input while the stream has one.
int Fill(ArchiveMemberStream* s) {
    int left = s->inputEnd - s->inputStart;
    if (left >= TOKEN_MOST_BYTES || s->nextRead >= s->storedSize) return 0;
    std::memmove(s->input, s->input + s->inputStart, size_t(left));
    uint32_t want = s->storedSize - s->nextRead;
    if (want > uint32_t(INPUT_PIECE - left)) want = uint32_t(INPUT_PIECE - left);
    if (ReadStored(s, s->input + left, s->nextRead, int(want)) != 0) return -1;
    s->inputStart = 0;
    s->inputEnd = left + int(want);
    s->nextRead += want;
    return 0;
}

// 1 with the next step, 0 at the end of the stream, -1 for a token cut off
// by the stream's end, a distance field of size code 3 or a failed read.
int NextStep(ArchiveMemberStream* s, Step* step) {
    if (Fill(s) != 0) return -1;
    int left = s->inputEnd - s->inputStart;
    if (left == 0) return 0;
    const unsigned char* p = s->input + s->inputStart;
    const unsigned char escape = s->escape;
    if (p[0] != escape) {
        const void* found = std::memchr(p, escape, size_t(left));
        int run = found != nullptr ? int(static_cast<const unsigned char*>(found) - p) : left;
        step->literals = p;
        step->count = run < STEP_MOST_BYTES ? run : STEP_MOST_BYTES;
        s->inputStart += step->count;
        return 1;
    }
    if (left < 2) return -1;
    if (p[1] == escape) {
        step->literals = p;
        step->count = 1;
        s->inputStart += 2;
        return 1;
    }
    unsigned code = p[1] > escape ? p[1] - 1u : p[1];
    int extension = (code >> 2) & 1;
    int distanceSize = int(code & 3) + 1;
    if (distanceSize > 3 || left < 2 + extension + distanceSize) return -1;
    int length = int(code >> 3);
    if (extension) length += int(p[2]) << 5;
    int distance = 0;
    for (int k = 0; k < distanceSize; k++) distance |= int(p[2 + extension + k]) << (8 * k);
    step->literals = nullptr;
    step->count = length + 4;
    step->distance = distance + 1;
    s->inputStart += 2 + extension + distanceSize;
    return 1;
}

// Walks the whole stream without keeping its output: it must make exactly
// the data size with no back-reference before the start. Notes the
// farthest back-reference.
int Check(ArchiveMemberStream* s) {
    unsigned char header[BLOCK_HEADER_SIZE];
    if (s->storedSize < BLOCK_HEADER_SIZE || ReadStored(s, header, 0, BLOCK_HEADER_SIZE) != 0) return -1;
    if (ReadArchiveLe32(header) != uint32_t(s->dataSize) || ReadArchiveLe32(header + 4) != s->storedSize) return -1;
    s->escape = header[8];
    Restart(s);
    Step step;
    int result;
    int64_t produced = 0;
    while ((result = NextStep(s, &step)) == 1) {
        if (step.literals == nullptr) {
            if (step.distance > produced) return -1;
            if (step.distance > s->window) s->window = step.distance;
        }
        produced += step.count;
        if (produced > s->dataSize) return -1;
    }
    return result == 0 && produced == s->dataSize ? 0 : -1;
}

void PutBytes(ArchiveMemberStream* s, const unsigned char* from, int count) {
    int at = s->produced % s->ringSize;
    int first = count < s->ringSize - at ? count : s->ringSize - at;
    std::memcpy(s->ring + at, from, size_t(first));
    std::memcpy(s->ring, from + first, size_t(count - first));
}

// A back-reference inside the ring, in pieces that neither wrap nor overlap
// the bytes they read, so that the result equals a byte-by-byte copy.
void CopyBack(ArchiveMemberStream* s, int distance, int count) {
    int64_t at = s->produced;
    while (count > 0) {
        int to = int(at % s->ringSize);
        int from = int((at - distance) % s->ringSize);
        int piece = count < distance ? count : distance;
        if (piece > s->ringSize - to) piece = s->ringSize - to;
        if (piece > s->ringSize - from) piece = s->ringSize - from;
        if (from > to && piece > from - to) piece = from - to;
        std::memcpy(s->ring + to, s->ring + from, size_t(piece));
        at += piece;
        count -= piece;
    }
}

// Decodes until limit bytes are out (or the member ends). The stream was
// checked at open; a file changed since is caught by the same bounds.
int DecodeUntil(ArchiveMemberStream* s, int64_t limit) {
    while (s->produced < limit && s->produced < s->dataSize) {
        Step step;
        if (NextStep(s, &step) != 1 || step.count > s->dataSize - s->produced) return -1;
        if (step.literals != nullptr) {
            PutBytes(s, step.literals, step.count);
        } else {
            if (step.distance > s->produced || step.distance > s->window) return -1;
            CopyBack(s, step.distance, step.count);
        }
        s->produced += step.count;
    }
    return 0;
}

}  // namespace

ArchiveMemberStream* OpenArchiveMemberStream(Archive* archive, uint32_t sourceOffset, uint32_t storedSize,
                                             int dataSize) {
    ArchiveMemberStream* s = static_cast<ArchiveMemberStream*>(TrackedAllocZeroed(sizeof(ArchiveMemberStream), "", 0));
    if (s == nullptr) return nullptr;
    s->archive = archive;
    s->sourceOffset = sourceOffset;
    s->storedSize = storedSize;
    s->dataSize = dataSize;
    if (Check(s) != 0) {
        WriteLog("アーカイブ内ファイルの圧縮データが壊れています\n");
        TrackedFree(s);
        return nullptr;
    }
    // A member smaller than that is held whole and never wraps.
    int64_t ringSize = int64_t(s->window) + DECODE_AHEAD + STEP_MOST_BYTES;
    s->ringSize = int(ringSize < dataSize ? ringSize : (dataSize > 0 ? dataSize : 1));
    s->ring = static_cast<unsigned char*>(TrackedAlloc(s->ringSize, "", 0));
    if (s->ring == nullptr) {
        TrackedFree(s);
        return nullptr;
    }
    Restart(s);
    return s;
}

int ReadArchiveMemberStream(ArchiveMemberStream* s, int position, void* destination, int count) {
    unsigned char* out = static_cast<unsigned char*>(destination);
    int oldest = s->produced > s->ringSize ? s->produced - s->ringSize : 0;
    if (position < oldest) Restart(s);
    while (count > 0) {
        if (position >= s->produced) {
            // Nothing unread is left in the ring, so decoding may reuse all of
            // it but the window behind what it writes.
            if (DecodeUntil(s, int64_t(position) + DECODE_AHEAD) != 0 || position >= s->produced) return -1;
            continue;
        }
        int n = s->produced - position < count ? s->produced - position : count;
        int at = position % s->ringSize;
        int first = n < s->ringSize - at ? n : s->ringSize - at;
        std::memcpy(out, s->ring + at, size_t(first));
        std::memcpy(out + first, s->ring, size_t(n - first));
        out += n;
        position += n;
        count -= n;
    }
    return 0;
}

void CloseArchiveMemberStream(ArchiveMemberStream* s) {
    if (s == nullptr) return;
    TrackedFree(s->ring);
    TrackedFree(s);
}
