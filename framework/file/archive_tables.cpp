/*
 * Reads the archive's table block (directory records, file records and name entries) and checks
 * each offset against header.tableSize before any byte behind it is read. The sums are widened to
 * 64 bits so that they cannot wrap. A directory record holds its parent at +4, its record count at
 * +8 and its first file-record offset at +12. A file record holds its name-entry offset at 0, its
 * attributes at +4 and a child directory offset at +32. WalkArchivePath moves
 * archive->currentDirectory one component at a time. FindArchiveFileRecord builds on that walk and
 * then puts the current directory back. CheckArchiveDirectoryTree walks every directory reachable
 * from the root, depth first.
 */
#include "framework/file/archive_tables.h"

#include <cstring>

#include "framework/diag/tracked_memory.h"

uint32_t ReadArchiveLe32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t ReadArchiveLe64(const unsigned char* p) {
    return uint64_t(ReadArchiveLe32(p)) | uint64_t(ReadArchiveLe32(p + 4)) << 32;
}

int ArchiveFileRecordSize(const Archive* archive) { return archive->header.version >= 2 ? 44 : 40; }

const unsigned char* ArchiveDirectoryAt(const Archive* archive, uint32_t offset) {
    // Done in 64 bits so that a huge offset cannot wrap below tableSize. For example, offset
    // 0xFFFFFFF0 with a region offset of 0x20 would wrap to 0x20 in 32 bits.
    uint64_t end = uint64_t(archive->header.directoryRecordOffset) + offset + ARCHIVE_DIRECTORY_RECORD_SIZE;
    if (end > archive->header.tableSize) return nullptr;
    return archive->directoryRecords + offset;
}

int ArchiveDirectoryEntries(const Archive* archive, const unsigned char* directory,
                            const unsigned char** first, int* count) {
    uint32_t records = ReadArchiveLe32(directory + 8);
    uint32_t firstOffset = ReadArchiveLe32(directory + 12);
    // An empty directory's first-record offset points at nothing and may hold
    // any value.
    if (records == 0) {
        *first = archive->fileRecords;
        *count = 0;
        return 0;
    }
    // Example: at version 2 with firstOffset 88 and 3 records, the records end 88 + 3*44 = 220
    // bytes past fileRecordOffset, and that end must not pass tableSize.
    uint64_t end = uint64_t(archive->header.fileRecordOffset) + firstOffset +
                   uint64_t(records) * uint64_t(ArchiveFileRecordSize(archive));
    if (end > archive->header.tableSize) return -1;
    *first = archive->fileRecords + firstOffset;
    *count = int(records);
    return 0;
}

int ArchiveRecordIsDirectory(const unsigned char* record) {
    return (ReadArchiveLe32(record + 4) & ARCHIVE_ATTRIBUTE_DIRECTORY) != 0;
}

// The name entry of a record: its offset and units, when the entry's header
// and search name lie inside the block.
static int LocateNameEntry(const Archive* archive, const unsigned char* record, uint32_t* offset, uint32_t* units) {
    // A name entry is a 2-byte unit count, a 2-byte parity field, then units*4 bytes of search
    // name, followed by the display name.
    uint32_t entry = ReadArchiveLe32(record);
    uint32_t tableSize = archive->header.tableSize;
    // The 4-byte header is checked first, so reading the unit count at p[0..1] stays inside the
    // block.
    if (uint64_t(entry) + 4 > tableSize) return -1;
    const unsigned char* p = archive->nameTable + entry;
    uint32_t u = uint32_t(p[0]) | uint32_t(p[1]) << 8;
    if (uint64_t(entry) + 4 + uint64_t(u) * 4 > tableSize) return -1;
    *offset = entry;
    *units = u;
    return 0;
}

int ArchiveRecordSearchName(const Archive* archive, const unsigned char* record, ArchiveSearchName* out) {
    uint32_t entry, units;
    if (LocateNameEntry(archive, record, &entry, &units) != 0) return -1;
    // units comes from 16 bits, so units*4 is at most 262140 and cannot overflow here.
    if (units * 4 > ARCHIVE_NAME_MAX_LENGTH + 1) return -1;
    const unsigned char* p = archive->nameTable + entry;
    out->units = uint16_t(units);
    out->parity = uint16_t(p[2] | p[3] << 8);
    // Clearing the buffer first leaves zeros after the copied units.
    std::memset(out->name, 0, sizeof(out->name));
    std::memcpy(out->name, p + 4, units * 4);
    return 0;
}

const char* ArchiveRecordDisplayName(const Archive* archive, const unsigned char* record) {
    uint32_t entry, units;
    if (LocateNameEntry(archive, record, &entry, &units) != 0) return nullptr;
    uint64_t start = uint64_t(entry) + 4 + uint64_t(units) * 4;
    const unsigned char* name = archive->nameTable + start;
    // LocateNameEntry proved start <= tableSize. When start equals tableSize, memchr gets length 0
    // and returns null, so the record is rejected.
    if (std::memchr(name, 0, size_t(archive->header.tableSize - start)) == nullptr) return nullptr;
    return reinterpret_cast<const char*>(name);
}

int ArchiveRecordMatchesKey(const Archive* archive, const unsigned char* record, const ArchiveSearchName* key) {
    uint32_t entry, units;
    if (LocateNameEntry(archive, record, &entry, &units) != 0) return 0;
    const unsigned char* p = archive->nameTable + entry;
    // The unit count and parity are compared before the memcmp, which rejects most mismatches
    // cheaply.
    if (units != key->units) return 0;
    if (uint16_t(p[2] | p[3] << 8) != key->parity) return 0;
    return std::memcmp(p + 4, key->name, size_t(units) * 4) == 0;
}

static int IsSeparator(char c) { return c == '\\' || c == '/'; }

// The record of a directory or file called key in a directory, or null.
static const unsigned char* FindInDirectory(const Archive* archive, const unsigned char* directory,
                                            const ArchiveSearchName* key, int wantDirectory) {
    const unsigned char* first;
    int count;
    if (ArchiveDirectoryEntries(archive, directory, &first, &count) != 0) return nullptr;
    int recordSize = ArchiveFileRecordSize(archive);
    for (int i = 0; i < count; i++) {
        const unsigned char* record = first + size_t(i) * recordSize;
        // A directory search skips file records and a file search skips directories, so a file and
        // a directory may share a name.
        if (ArchiveRecordIsDirectory(record) != wantDirectory) continue;
        if (ArchiveRecordMatchesKey(archive, record, key)) return record;
    }
    return nullptr;
}

int WalkArchivePath(Archive* archive, const char* path, const char** failedComponent) {
    if (failedComponent != nullptr) *failedComponent = nullptr;
    // "." leaves the current directory as it is.
    if (std::strcmp(path, ".") == 0) return 0;
    if (std::strcmp(path, "\\") == 0 || std::strcmp(path, "/") == 0) {
        archive->currentDirectory = archive->directoryRecords;
        return 0;
    }
    if (std::strcmp(path, "..") == 0) {
        // The parent offset sits at +4 of the current directory record. The root holds
        // ARCHIVE_NO_PARENT.
        uint32_t parent = ReadArchiveLe32(archive->currentDirectory + 4);
        if (parent == uint32_t(ARCHIVE_NO_PARENT)) return -1;
        const unsigned char* directory = ArchiveDirectoryAt(archive, parent);
        if (directory == nullptr) return -1;
        archive->currentDirectory = directory;
        return 0;
    }

    const char* p = path;
    // A leading separator restarts the walk at the root, which is the first directory record.
    if (IsSeparator(*p)) archive->currentDirectory = archive->directoryRecords;
    while (*p != 0) {
        // Only a leading separator means the root; doubled or trailing ones
        // separate nothing.
        if (IsSeparator(*p)) {
            p++;
            continue;
        }
        ArchiveSearchName key;
        int used = MakeArchiveSearchName(p, &key);
        const unsigned char* record = used < 0 ? nullptr : FindInDirectory(archive, archive->currentDirectory, &key, 1);
        if (record == nullptr) {
            // This points into path at the start of the missing component. currentDirectory has
            // already moved through every component before it, and FindArchiveFileRecord relies on
            // that.
            if (failedComponent != nullptr) *failedComponent = p;
            return -1;
        }
        const unsigned char* directory = ArchiveDirectoryAt(archive, ReadArchiveLe32(record + 32));
        // A damaged child offset fails without setting failedComponent, and currentDirectory stays
        // at the last good directory.
        if (directory == nullptr) return -1;
        archive->currentDirectory = directory;
        p += used;
    }
    return 0;
}

// Whether path holds a separator outside two-byte characters.
static int HasSeparator(const char* path) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(path);
    while (*p != 0) {
        // Both bytes of a two-byte character are skipped, so a second byte that equals '\\' is not
        // taken for a separator.
        if (ArchiveCharBytes(p) == 2) {
            p += 2;
            continue;
        }
        if (IsSeparator(char(*p))) return 1;
        p++;
    }
    return 0;
}

const unsigned char* FindArchiveFileRecord(Archive* archive, const char* path) {
    // Restored at the end on every path, whether or not the lookup succeeds.
    const unsigned char* saved = archive->currentDirectory;
    const unsigned char* record = nullptr;
    const char* name = path;
    int found = 1;
    if (HasSeparator(path)) {
        const char* failed = nullptr;
        // A path that walks through completely names a directory. The file
        // name is the component the walk stopped at, and it must be the last
        // one: A\FILE\B does not name FILE.
        found = WalkArchivePath(archive, path, &failed) != 0 && failed != nullptr;
        name = failed;
    }
    ArchiveSearchName key;
    if (found) {
        int used = MakeArchiveSearchName(name, &key);
        // The name must use up the rest of the string, so a component followed by more path is
        // rejected.
        found = used >= 0 && name[used] == 0;
    }
    if (found) record = FindInDirectory(archive, archive->currentDirectory, &key, 0);
    archive->currentDirectory = saved;
    return record;
}

int CheckArchiveDirectoryTree(const Archive* archive) {
    // The size of the directory region. Every child that ArchiveDirectoryAt accepts satisfies
    // child + 16 <= region, so child/8 indexes inside visited.
    uint32_t region = archive->header.tableSize - archive->header.directoryRecordOffset;
    if (region < ARCHIVE_DIRECTORY_RECORD_SIZE) return -1;
    // One bit for each possible byte offset in the region; the +1 covers a remainder below 8.
    unsigned char* visited = static_cast<unsigned char*>(TrackedAllocZeroed(int(region / 8 + 1), "", 0));
    int capacity = 64;
    uint32_t* pending = static_cast<uint32_t*>(TrackedAlloc(capacity * int(sizeof(uint32_t)), "", 0));
    int result = visited != nullptr && pending != nullptr ? 0 : -1;
    int count = 0;
    if (result == 0) {
        // The root at offset 0 is pushed and marked before the loop starts.
        pending[count++] = 0;
        visited[0] |= 1;
    }
    int recordSize = ArchiveFileRecordSize(archive);
    while (result == 0 && count > 0) {
        // Popping from the end makes this a depth-first walk.
        const unsigned char* directory = ArchiveDirectoryAt(archive, pending[--count]);
        const unsigned char* first;
        int entries;
        if (directory == nullptr || ArchiveDirectoryEntries(archive, directory, &first, &entries) != 0) {
            result = -1;
            break;
        }
        for (int i = 0; i < entries && result == 0; i++) {
            const unsigned char* record = first + size_t(i) * recordSize;
            ArchiveSearchName name;
            // Every record is checked, files included: both its search name and a display name
            // terminated inside the block.
            if (ArchiveRecordSearchName(archive, record, &name) != 0 || ArchiveRecordDisplayName(archive, record) == nullptr) {
                result = -1;
                break;
            }
            if (!ArchiveRecordIsDirectory(record)) continue;
            uint32_t child = ReadArchiveLe32(record + 32);
            // A child reached a second time means a loop or a directory shared by two parents, and
            // either is rejected.
            if (ArchiveDirectoryAt(archive, child) == nullptr || (visited[child / 8] & (1 << (child % 8))) != 0) {
                result = -1;
                break;
            }
            visited[child / 8] |= static_cast<unsigned char>(1 << (child % 8));
            // The stack doubles from 64 entries as directories are queued, so it grows to 128,
            // then 256, and so on.
            if (count == capacity) {
                uint32_t* grown = static_cast<uint32_t*>(TrackedRealloc(pending, capacity * 2 * int(sizeof(uint32_t)), "", 0));
                if (grown == nullptr) {
                    result = -1;
                    break;
                }
                pending = grown;
                capacity *= 2;
            }
            pending[count++] = child;
        }
    }
    // Every break leads here, so both buffers are freed on success and on failure alike.
    if (visited != nullptr) TrackedFree(visited);
    if (pending != nullptr) TrackedFree(pending);
    return result;
}
