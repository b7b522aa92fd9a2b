#include "archive_check.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/file/archive_io.h"
#include "framework/file/archive_tables.h"
#include "framework/file/block_codec.h"

namespace {

// Whether the tokens after the header of a stream of size bytes decode to
// exactly decodedSize bytes without reaching before the output's start.
int TokensMakeExactly(const unsigned char* stream, size_t size, uint64_t decodedSize) {
    unsigned char escape = stream[8];
    uint64_t made = 0;
    size_t i = BLOCK_HEADER_SIZE;
    while (i < size) {
        if (stream[i++] != escape) {
            made++;
            continue;
        }
        if (i >= size) return 0;
        unsigned char c = stream[i++];
        if (c == escape) {
            made++;
            continue;
        }
        unsigned code = c > escape ? c - 1u : c;
        uint64_t length = code >> 3;
        size_t distanceSize = (code & 3) + 1;
        if (distanceSize > 3) return 0;
        if (code & 4) {
            if (i >= size) return 0;
            length += uint64_t(stream[i++]) << 5;
        }
        if (size - i < distanceSize) return 0;
        uint64_t distance = 0;
        for (size_t k = 0; k < distanceSize; k++) distance |= uint64_t(stream[i + k]) << (8 * k);
        i += distanceSize;
        if (distance + 1 > made) return 0;
        made += length + 4;
        if (made > decodedSize) return 0;
    }
    return made == decodedSize;
}

}  // namespace

const char* CheckFileRecord(Archive* archive, const unsigned char* record, int wholeStream) {
    uint64_t offset = uint64_t(archive->header.dataStart) + ReadArchiveLe32(record + 32);
    uint32_t dataSize = ReadArchiveLe32(record + 36);
    uint32_t compressedSize = archive->header.version >= 2 ? ReadArchiveLe32(record + 40) : ARCHIVE_PLAIN_MEMBER;
    if (dataSize > uint32_t(INT_MAX)) return "size above 2 GiB";
    if (compressedSize == ARCHIVE_PLAIN_MEMBER)
        return offset + dataSize > uint64_t(archive->sourceSize) ? "data reaches past the end of the file" : nullptr;
    if (compressedSize < BLOCK_HEADER_SIZE) return "compressed size below the stream header";
    if (offset + compressedSize > uint64_t(archive->sourceSize)) return "data reaches past the end of the file";
    unsigned char header[BLOCK_HEADER_SIZE];
    if (ReadArchiveFileBytes(archive, header, uint32_t(offset), BLOCK_HEADER_SIZE) != 0) return "file shrank";
    if (ReadArchiveLe32(header) != dataSize) return "size differs from its compressed stream's";
    if (ReadArchiveLe32(header + 4) != compressedSize) return "compressed size differs from its stream's";
    if (!wholeStream) return nullptr;
    std::vector<unsigned char> stream(compressedSize);
    if (ReadArchiveFileBytes(archive, stream.data(), uint32_t(offset), int(compressedSize)) != 0) return "file shrank";
    if (!TokensMakeExactly(stream.data(), stream.size(), dataSize)) return "compressed stream is damaged";
    return nullptr;
}

const char* CheckDirectoryRecord(const Archive* archive, uint32_t offset, uint32_t parent) {
    if (offset % ARCHIVE_DIRECTORY_RECORD_SIZE != 0) return "directory record off its 16-byte step";
    const unsigned char* directory = ArchiveDirectoryAt(archive, offset);
    if (directory == nullptr) return "directory record outside the table";
    if (ReadArchiveLe32(directory + 4) != parent) return "directory record names another parent";
    const unsigned char* first;
    int count;
    if (ArchiveDirectoryEntries(archive, directory, &first, &count) != 0) return "file records outside the table";
    return nullptr;
}
