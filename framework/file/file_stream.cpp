/*
 * Adapts the file access table to the stream interface. Each stream operation casts its stream
 * back to the int handle that FileOpen returned and calls the matching File function, so decoders
 * read disk files and archive members through g_FileStreamFunctions alike.
 */
#include "framework/file/stream.h"
#include "framework/file/file_access.h"

// The stream is a handle of the file access table.
static int AsFileHandle(intptr_t stream) { return static_cast<int>(stream); }

static int64_t FileStreamTell(intptr_t stream) { return FileTell(AsFileHandle(stream)); }

static int FileStreamSeek(intptr_t stream, int64_t offset, int origin) {
    // The 64-bit offset is narrowed to int, so a stream seek reaches no further than a file seek
    // can.
    return FileSeek(AsFileHandle(stream), static_cast<int>(offset), origin);
}

static size_t FileStreamRead(void* buffer, size_t elementSize, size_t count, intptr_t stream) {
    // Element size and count are narrowed to int as well; whatever positive count FileRead reports
    // is passed on as it is.
    int read = FileRead(buffer, static_cast<int>(elementSize), static_cast<int>(count), AsFileHandle(stream));
    // A failed read delivers no elements.
    return read < 0 ? 0 : static_cast<size_t>(read);
}

static int FileStreamEof(intptr_t stream) { return FileEof(AsFileHandle(stream)); }

static int FileStreamIdle(intptr_t stream) { return FileIdle(AsFileHandle(stream)); }

// Closing the stream closes the file handle itself, so the handle must not be closed again by its
// opener.
static int FileStreamClose(intptr_t stream) { return FileClose(AsFileHandle(stream)); }

const StreamFunctionTable g_FileStreamFunctions = {
    FileStreamTell, FileStreamSeek, FileStreamRead, FileStreamEof, FileStreamIdle, FileStreamClose,
};
