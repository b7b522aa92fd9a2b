/*
 * Gives reading access to one member of an open archive, found by path or by its record. Each open
 * first checks the record's stored bytes against the source size. A plain member is then read
 * straight from the image or file at its offset. A compressed one is either decoded whole into a
 * zeroed buffer up front, or handed to a member stream that decodes as it is read. Reads, seeks
 * and tells share the member's position and eof flag, and closing frees whichever decode state the
 * open made and zeroes the member.
 */
#include <climits>
#include <cstring>

#include "framework/diag/log.h"
#include "framework/diag/tracked_memory.h"
#include "framework/file/archive.h"
#include "framework/file/archive_io.h"
#include "framework/file/archive_member_stream.h"
#include "framework/file/archive_tables.h"
#include "framework/file/block_codec.h"

namespace {

// Where a record's stored bytes lie and how many there are, checked against
// the file or image. -1 (logged) when they reach outside it.
int LocateMemberData(const Archive* archive, const unsigned char* record, uint32_t* sourceOffset,
                     uint32_t* storedSize, int* compressed) {
    // The record's offset is relative to the header's data start; the sum is taken in 64 bits so
    // that two large 32-bit values cannot wrap before the bounds check below.
    uint64_t offset = uint64_t(archive->header.dataStart) + ReadArchiveLe32(record + 32);
    uint32_t dataSize = ReadArchiveLe32(record + 36);
    // Archives before version 2 have no compressed-size field, so their members always count as
    // plain.
    uint32_t compressedSize = archive->header.version >= 2 ? ReadArchiveLe32(record + 40) : ARCHIVE_PLAIN_MEMBER;
    *compressed = compressedSize != ARCHIVE_PLAIN_MEMBER;
    *storedSize = *compressed ? compressedSize : dataSize;
    // A data size above INT_MAX is refused because it is kept in an int. The stored bytes must end
    // within the source: data start 0x100, record offset 0x20 and 0x40 stored bytes need a source
    // of at least 0x160 bytes.
    if (dataSize > uint32_t(INT_MAX) || offset + *storedSize > uint64_t(archive->sourceSize))
        return WriteLog("アーカイブ内ファイルのデータ位置が不正です\n");
    *sourceOffset = uint32_t(offset);
    return 0;
}

// The most bytes a stream of this size can decode to: a back-reference of
// four token bytes (escape, code, extension, distance) copies up to 8195.
enum { BLOCK_MAX_EXPANSION = 2049 };

// Decodes a compressed member whole into a new buffer of its data size.
unsigned char* DecodeMember(Archive* archive, uint32_t sourceOffset, uint32_t storedSize, int dataSize) {
    // A data size that no stream of the stored size can reach is refused
    // before the buffer for it is taken.
    if (storedSize < BLOCK_HEADER_SIZE ||
        uint64_t(dataSize) > uint64_t(storedSize - BLOCK_HEADER_SIZE) * BLOCK_MAX_EXPANSION) {
        // With 100 stream bytes after the header, for example, any data size above 204900 is
        // refused here.
        WriteLog("アーカイブ内ファイルの圧縮データが壊れています\n");
        return nullptr;
    }
    // Zeroed, so that a stream that decodes to fewer bytes leaves no stale memory.
    unsigned char* decoded = static_cast<unsigned char*>(TrackedAllocZeroed(dataSize > 0 ? dataSize : 1, "", 0));
    if (decoded == nullptr) return nullptr;
    int result = -1;
    if (archive->inMemory) {
        // An in-memory image has already been unscrambled at open, so its stored bytes are decoded
        // where they lie.
        result = BlockDecodeChecked(archive->image + sourceOffset, int(storedSize), decoded, dataSize);
    } else {
        // From a file, the stored bytes go through a temporary buffer that is freed whether or not
        // the read and decode succeed; asking for at least 1 byte keeps the allocation nonzero.
        unsigned char* stored = static_cast<unsigned char*>(TrackedAlloc(storedSize > 0 ? int(storedSize) : 1, "", 0));
        if (stored != nullptr) {
            if (ReadArchiveFileBytes(archive, stored, sourceOffset, int(storedSize)) == 0)
                result = BlockDecodeChecked(stored, int(storedSize), decoded, dataSize);
            TrackedFree(stored);
        }
    }
    // A stream that decodes to fewer bytes than the record's size is as
    // damaged as one that decodes to more: no zeros stand in for the rest.
    if (result != dataSize) {
        // result is still -1 when the temporary buffer could not be taken or the read failed, and
        // these cases are logged like a damaged stream.
        WriteLog("アーカイブ内ファイルの圧縮データが壊れています\n");
        TrackedFree(decoded);
        return nullptr;
    }
    return decoded;
}

}  // namespace

// Reports where a member's stored bytes start and its decoded size without opening it; either
// output may be null. For a compressed member the offset is that of its stored stream while the
// size is the decoded one.
int FindArchiveMember(Archive* archive, const char* path, int* outOffset, int* outSize) {
    const unsigned char* record = FindArchiveFileRecord(archive, path);
    if (record == nullptr) return -1;
    uint32_t sourceOffset, storedSize;
    int compressed;
    if (LocateMemberData(archive, record, &sourceOffset, &storedSize, &compressed) != 0) return -1;
    if (outOffset != nullptr) *outOffset = int(sourceOffset);
    if (outSize != nullptr) *outSize = int(ReadArchiveLe32(record + 36));
    return 0;
}

namespace {

// A failure while locating the data leaves member untouched; a failure after that leaves it
// zeroed.
int OpenMember(ArchiveMember* member, Archive* archive, const unsigned char* record, int noWait, int streamed) {
    uint32_t sourceOffset, storedSize;
    int compressed;
    if (LocateMemberData(archive, record, &sourceOffset, &storedSize, &compressed) != 0) return -1;
    // Zeroing starts the member at position 0 with eof clear and no decoded buffer or stream,
    // which is what marks a plain member for reads.
    std::memset(member, 0, sizeof(*member));
    member->archive = archive;
    member->noWait = noWait;
    member->dataSize = int(ReadArchiveLe32(record + 36));
    member->sourceOffset = sourceOffset;
    if (compressed && streamed) {
        member->stream = OpenArchiveMemberStream(archive, sourceOffset, storedSize, member->dataSize);
        if (member->stream == nullptr) {
            std::memset(member, 0, sizeof(*member));
            return -1;
        }
    } else if (compressed) {
        member->decodedData = DecodeMember(archive, sourceOffset, storedSize, member->dataSize);
        if (member->decodedData == nullptr) {
            std::memset(member, 0, sizeof(*member));
            return -1;
        }
    }
    return 0;
}

}  // namespace

int OpenArchiveMember(ArchiveMember* member, Archive* archive, const char* path, int noWait) {
    const unsigned char* record = FindArchiveFileRecord(archive, path);
    if (record == nullptr) return -1;
    return OpenMember(member, archive, record, noWait, 0);
}

// The record is used as given, with no lookup by path.
int OpenArchiveMemberRecord(ArchiveMember* member, Archive* archive, const unsigned char* record, int noWait) {
    return OpenMember(member, archive, record, noWait, 0);
}

int OpenArchiveMemberStreamed(ArchiveMember* member, Archive* archive, const char* path) {
    const unsigned char* record = FindArchiveFileRecord(archive, path);
    if (record == nullptr) return -1;
    // Streamed opens always pass 0 for noWait.
    return OpenMember(member, archive, record, 0, 1);
}

// Returns the bytes copied, 0 at the end (setting eof) or -1 when a stream or file read fails; a
// failed read leaves the position where it was.
int ReadArchiveMember(ArchiveMember* member, void* destination, int count) {
    // Once eof is set, reads return 0 until a seek clears it.
    if (member->eof) return 0;
    if (member->position >= member->dataSize) {
        member->eof = 1;
        return 0;
    }
    int left = member->dataSize - member->position;
    // A negative count reads nothing. With a data size of 100, position 90 and count 20, n is 10.
    int n = count < 0 ? 0 : (count < left ? count : left);
    Archive* archive = member->archive;
    if (member->decodedData != nullptr) {
        std::memcpy(destination, member->decodedData + member->position, size_t(n));
    } else if (member->stream != nullptr) {
        if (ReadArchiveMemberStream(member->stream, member->position, destination, n) != 0) return -1;
    } else if (archive->inMemory) {
        std::memcpy(destination, archive->image + member->sourceOffset + member->position, size_t(n));
    } else if (ReadArchiveFileBytes(archive, destination, member->sourceOffset + uint32_t(member->position), n) != 0) {
        return -1;
    }
    member->eof = 0;
    member->position += n;
    return n;
}

// An origin other than those two counts from the start. The target is clamped to 0..data size
// instead of refused, and summed in 64 bits so that it cannot overflow: with size 100 and position
// 90, offset 20 from the position gives 100.
int SeekArchiveMember(ArchiveMember* member, int offset, int origin) {
    int64_t target = offset;
    if (origin == SEEK_FROM_POSITION) target += member->position;
    else if (origin == SEEK_FROM_END) target += member->dataSize;
    if (target < 0) target = 0;
    if (target > member->dataSize) target = member->dataSize;
    member->position = int(target);
    member->eof = 0;
    return 0;
}

int TellArchiveMember(ArchiveMember* member) { return member->position; }

// -1 once a read has found no bytes left, until the next seek.
int ArchiveMemberEof(ArchiveMember* member) { return member->eof ? -1 : 0; }

int ArchiveMemberIdle(ArchiveMember*) { return 1; }

// Closing the stream accepts null, and the zeroed member makes a second close do nothing.
int CloseArchiveMember(ArchiveMember* member) {
    if (member->decodedData != nullptr) TrackedFree(member->decodedData);
    CloseArchiveMemberStream(member->stream);
    std::memset(member, 0, sizeof(*member));
    return 0;
}
