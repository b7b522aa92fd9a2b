// The archive reader: a scrambled ".ZVA" file (or an image of one in memory)
// that holds a directory tree, with members stored plain or block-coded.
//
// An archive is opened from disk (its tables are read once and kept; member
// bytes are read on demand through the archive's threaded DiskFile) or from a
// memory image (unscrambled in place while open, scrambled back on close and
// on every failed open). Members and searches point into the archive and are
// closed before it.
#pragma once

#include <cstdint>

#include "framework/file/archive_key.h"
#include "framework/file/disk_file.h"
#include "platform/os/critical_section.h"

enum {
    ARCHIVE_HEADER_SIZE = 24,
    ARCHIVE_SEARCH_PATTERN_SIZE = 260,
};

// The 24-byte header at file offset 0, kept unscrambled.
struct ArchiveHeader {
    char signature[2];  // "ZV"
    uint16_t version;   // 0 to 3
    uint32_t tableSize;
    uint32_t dataStart;
    uint32_t tableOffset;
    uint32_t fileRecordOffset;
    uint32_t directoryRecordOffset;
};
static_assert(sizeof(ArchiveHeader) == ARCHIVE_HEADER_SIZE, "header layout");

struct Archive {
    ArchiveHeader header;
    DiskFile* file;                          // file mode: the archive file
    // File mode: held while the file's position is moved and read, as the
    // members of one archive may be read from more than one thread (a music
    // stream's worker reads its member while the program loads others).
    OsCriticalSection* fileLock;
    unsigned char* image;                    // memory mode: the caller's image
    unsigned char* tableBlock;               // file mode: allocated; memory mode: in the image
    const unsigned char* fileRecords;
    const unsigned char* directoryRecords;
    const unsigned char* nameTable;
    const unsigned char* currentDirectory;   // the root while no operation runs
    ArchiveKey key;
    int imageSize;
    int inMemory;
    int callersImage;
    int sourceSize;                          // bytes of the file or image, for bounds checks
};

struct ArchiveMemberStream;

struct ArchiveMember {
    Archive* archive;
    int eof;
    int position;
    unsigned char* decodedData;
    // Opened streamed: a compressed member decoded as it is read, not whole.
    ArchiveMemberStream* stream;
    // Members are always read synchronously; the flag is kept as asked.
    int noWait;
    // Taken from the record once it was checked against the source.
    int dataSize;
    uint32_t sourceOffset;                   // data start + data offset
};

struct ArchiveSearch {
    Archive* archive;
    char pattern[ARCHIVE_SEARCH_PATTERN_SIZE];
    const unsigned char* directory;
    int nextEntry;
};

// All return 0 on success and -1 on failure unless noted. A malformed
// archive (bad signature or version, tables or members outside the source,
// directory records that loop, a corrupt codec stream) is reported in the log;
// a missing file or a path not found is not.
int OpenArchiveFile(Archive* archive, const char* path, const char* keyText);
int OpenArchiveFromMemory(Archive* archive, void* image, int imageSize, const char* keyText);
// 0, also for an archive that is not open; the archive is zeroed afterwards.
int CloseArchive(Archive* archive);
// The unscrambled image of a memory archive, else null.
void* GetArchiveImage(Archive* archive);

// outOffset: offset of the member's stored bytes from the start of the file
// or image; outSize: its data size.
int FindArchiveMember(Archive* archive, const char* path, int* outOffset, int* outSize);
int OpenArchiveMember(ArchiveMember* member, Archive* archive, const char* path, int noWait);
// The same for a file record of the archive's table already in hand (a tool
// walking every record), without a lookup by path.
int OpenArchiveMemberRecord(ArchiveMember* member, Archive* archive, const unsigned char* record, int noWait);
// The same for a member read from start to end while it is used (music): a
// compressed one is checked whole at open but decoded as it is read, keeping
// only as much of it as its farthest back-reference needs. Reading behind
// that decodes again from the start.
int OpenArchiveMemberStreamed(ArchiveMember* member, Archive* archive, const char* path);
// Bytes read (0 at the end), or -1 when the archive file no longer holds
// them (it shrank while open); the position then stays where it was.
int ReadArchiveMember(ArchiveMember* member, void* destination, int count);
// Always 0; the position is limited to 0 ... data size.
int SeekArchiveMember(ArchiveMember* member, int offset, int origin);
int TellArchiveMember(ArchiveMember* member);
// -1 after a read at the end, else 0.
int ArchiveMemberEof(ArchiveMember* member);
// Always 1: members are read synchronously.
int ArchiveMemberIdle(ArchiveMember* member);
// 0; the member is zeroed afterwards.
int CloseArchiveMember(ArchiveMember* member);

// An ArchiveSearch (as intptr_t) positioned after the first match, or -1.
intptr_t FindFirstInArchive(Archive* archive, const char* patternPath, FileInfo* info);
// 0, or -1 when no entry is left.
int FindNextInArchive(intptr_t search, FileInfo* info);
// Frees the search made by FindFirstInArchive; 0.
int CloseArchiveSearch(intptr_t search);
