/*
 * Serves a block of memory as a stream. OpenMemoryStream allocates a MemoryStream record that
 * points at the caller's bytes, and g_MemoryStreamFunctions reads it through the same six
 * operations as a file stream. Position always stays between 0 and size. The eof flag is raised
 * only by a read made at the end, and any seek or successful read lowers it. Closing frees the
 * record only, so the data must outlive the stream and stays the caller's to free.
 */
#include <cstring>

#include "framework/diag/tracked_memory.h"
#include "framework/file/stream.h"

static MemoryStream* AsMemoryStream(intptr_t stream) { return reinterpret_cast<MemoryStream*>(stream); }

intptr_t OpenMemoryStream(const void* data, int size) {
    MemoryStream* memory = static_cast<MemoryStream*>(TrackedAllocZeroed(sizeof(MemoryStream), "", 0));
    // 0, not -1, signals failure here.
    if (memory == nullptr) return 0;
    memory->data = static_cast<const unsigned char*>(data);
    // A negative size makes an empty stream, not an error.
    memory->size = size < 0 ? 0 : size;
    memory->position = 0;
    memory->eof = 0;
    return reinterpret_cast<intptr_t>(memory);
}

static int64_t MemoryTell(intptr_t stream) { return AsMemoryStream(stream)->position; }

static int MemorySeek(intptr_t stream, int64_t offset, int origin) {
    MemoryStream* memory = AsMemoryStream(stream);
    int64_t target;
    switch (origin) {
    case SEEK_FROM_POSITION: target = memory->position + offset; break;
    case SEEK_FROM_END: target = memory->size + offset; break;
    default: target = offset; break;
    }
    // Targets are clamped instead of refused, and the seek always reports 0. At position 40 of
    // 100, moving by -50 lands on 0; from the end, +5 lands on 100.
    if (target > memory->size) target = memory->size;
    if (target < 0) target = 0;
    memory->position = static_cast<int>(target);
    memory->eof = 0;
    return 0;
}

// A trailing piece shorter than one element is still handed out, and counts
// as one element read.
static size_t MemoryRead(void* buffer, size_t elementSize, size_t count, intptr_t stream) {
    MemoryStream* memory = AsMemoryStream(stream);
    // Only a read made at the end raises eof; a read that ends exactly at the end leaves it at 0,
    // so a caller sees eof one read later.
    if (memory->position == memory->size) {
        memory->eof = 1;
        return 0;
    }
    // Nothing fits a request for no bytes; the buffer may be empty.
    if (elementSize == 0 || count == 0) return 0;
    size_t remaining = static_cast<size_t>(memory->size - memory->position);
    size_t whole = remaining / elementSize;
    // Only whole elements are copied while at least one fits. With size 10, position 4,
    // elementSize 4 and count 3, one element (4 bytes) is copied and position becomes 8.
    if (count > whole) count = whole;
    if (count >= 1) {
        size_t bytes = elementSize * count;
        std::memcpy(buffer, memory->data + memory->position, bytes);
        memory->position += static_cast<int>(bytes);
        memory->eof = 0;
        return count;
    }
    // From position 8 of that example the next read copies the last 2 bytes, reports 1 element and
    // leaves the rest of the buffer untouched; a third read returns 0 with eof raised.
    std::memcpy(buffer, memory->data + memory->position, remaining);
    memory->position = memory->size;
    memory->eof = 0;
    return 1;
}

static int MemoryEof(intptr_t stream) { return AsMemoryStream(stream)->eof; }

// Memory is never waiting on anything, so a memory stream always reports 1.
static int MemoryIdle(intptr_t) { return 1; }

static int MemoryClose(intptr_t stream) {
    TrackedFree(AsMemoryStream(stream));
    return 0;
}

const StreamFunctionTable g_MemoryStreamFunctions = {
    MemoryTell, MemorySeek, MemoryRead, MemoryEof, MemoryIdle, MemoryClose,
};
