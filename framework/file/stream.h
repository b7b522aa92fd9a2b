// Streams: six operations through which decoders read a file handle or a
// block of memory without knowing which.
#pragma once

#include <cstddef>
#include <cstdint>

// Where a seek counts its offset from, for streams, files and archive
// members alike; any other origin counts from the start.
enum SeekOrigin { SEEK_FROM_START = 0, SEEK_FROM_POSITION = 1, SEEK_FROM_END = 2 };

struct StreamFunctionTable {
    int64_t (*tell)(intptr_t stream);
    int (*seek)(intptr_t stream, int64_t offset, int origin);
    size_t (*read)(void* buffer, size_t elementSize, size_t count, intptr_t stream);
    int (*eof)(intptr_t stream);
    int (*idle)(intptr_t stream);
    int (*close)(intptr_t stream);
};

struct MemoryStream {
    const unsigned char* data;
    int size;
    int position;
    int eof;
};

// The file table forwards to the file access table (the stream is a file
// handle); the memory table reads a MemoryStream. A caller that needs other
// entries copies a table and changes them.
extern const StreamFunctionTable g_FileStreamFunctions;
extern const StreamFunctionTable g_MemoryStreamFunctions;

// A MemoryStream over size bytes at data (not copied); 0 when out of memory.
intptr_t OpenMemoryStream(const void* data, int size);
