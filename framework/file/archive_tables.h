// The table block of an open archive: file records, directory records and
// name entries, each read only after its place was checked against the block,
// and the directory walk that paths and patterns go through.
#pragma once

#include <cstdint>

#include "framework/file/archive.h"
#include "framework/file/archive_name.h"

enum {
    ARCHIVE_DIRECTORY_RECORD_SIZE = 16,
    ARCHIVE_ATTRIBUTE_DIRECTORY = 0x10,
    ARCHIVE_NO_PARENT = -1,
};
const uint32_t ARCHIVE_PLAIN_MEMBER = 0xFFFFFFFFu;

uint32_t ReadArchiveLe32(const unsigned char* p);
uint64_t ReadArchiveLe64(const unsigned char* p);

// 40 bytes for versions 0 and 1, 44 for versions 2 and 3.
int ArchiveFileRecordSize(const Archive* archive);

// The directory record at an offset inside the directory records, or null
// when it does not lie inside the table block.
const unsigned char* ArchiveDirectoryAt(const Archive* archive, uint32_t offset);
// The file records of a directory; -1 when they do not lie inside the block.
int ArchiveDirectoryEntries(const Archive* archive, const unsigned char* directory,
                            const unsigned char** first, int* count);
int ArchiveRecordIsDirectory(const unsigned char* record);
// The search name of a record copied to out (zero-terminated); -1 when its
// name entry does not lie inside the block or does not fit.
int ArchiveRecordSearchName(const Archive* archive, const unsigned char* record, ArchiveSearchName* out);
// The display name of a record, or null when it is not terminated inside the block.
const char* ArchiveRecordDisplayName(const Archive* archive, const unsigned char* record);
int ArchiveRecordMatchesKey(const Archive* archive, const unsigned char* record, const ArchiveSearchName* key);

// Walks path from the archive's current directory, which follows the walk.
// Returns 0 when the whole path named a directory; otherwise -1 with
// *failedComponent (when asked) at the component that was not found (null
// when the walk failed on "..", on a damaged record or on a name too long).
int WalkArchivePath(Archive* archive, const char* path, const char** failedComponent);

// The file record a path names (from the current directory, which is kept),
// or null when no such file exists.
const unsigned char* FindArchiveFileRecord(Archive* archive, const char* path);

// Checks that every directory reachable from the root, its records and their
// names lie inside the table block and that no directory is reached twice
// (which a loop in the records would cause). 0 or -1.
int CheckArchiveDirectoryTree(const Archive* archive);
