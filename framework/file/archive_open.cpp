/*
 * Opens an archive from a disk file or from a caller's image in memory, and closes it again. Both
 * opens derive the key from the key text and try the header with it, then with the fallback key
 * when the signature is missing. They then check the table layout against the source size, point
 * the record and name tables into the table block and check the directory tree. A file archive
 * reads its tables into a block of its own and keeps a lock; a memory archive unscrambles the
 * caller's image in place and scrambles it back on close or on a failed open.
 */
#include <cstring>

#include "framework/diag/log.h"
#include "framework/diag/tracked_memory.h"
#include "framework/file/archive.h"
#include "framework/file/archive_io.h"
#include "framework/file/archive_tables.h"
#include "framework/file/disk_file.h"
#include "platform/os/critical_section.h"

namespace {

const int HIGHEST_VERSION = 3;

int HasSignature(const ArchiveHeader* header) {
    return header->signature[0] == 'Z' && header->signature[1] == 'V';
}

// The header says where the tables lie; they must lie inside the source, and
// the directory tree inside them must be sound. Logs what is wrong.
int CheckArchiveLayout(const Archive* archive) {
    const ArchiveHeader* h = &archive->header;
    if (h->version > HIGHEST_VERSION) return WriteLog("対応していないバージョンのアーカイブです\n");
    // Sums in 64 bits so that table offset plus size cannot wrap. Record offsets are only checked
    // against the table size: a table of 0x400 bytes allows a file-record offset of up to 0x400.
    if (uint64_t(h->tableOffset) + h->tableSize > uint64_t(archive->sourceSize) || h->dataStart > uint32_t(archive->sourceSize) ||
        h->fileRecordOffset > h->tableSize || h->directoryRecordOffset > h->tableSize)
        return WriteLog("アーカイブのテーブルがファイルの範囲外を指しています\n");
    return 0;
}

int CheckArchiveTree(const Archive* archive) {
    if (CheckArchiveDirectoryTree(archive) != 0) return WriteLog("アーカイブのディレクトリ構造が壊れています\n");
    return 0;
}

void SetTablePointers(Archive* archive) {
    // The name table starts the table block, and the current directory starts at the root, which
    // is the first directory record.
    archive->fileRecords = archive->tableBlock + archive->header.fileRecordOffset;
    archive->directoryRecords = archive->tableBlock + archive->header.directoryRecordOffset;
    archive->nameTable = archive->tableBlock;
    archive->currentDirectory = archive->directoryRecords;
}

// Reads and unscrambles the header with the archive's current key.
int ReadHeader(Archive* archive) {
    return ReadArchiveFileBytes(archive, &archive->header, 0, ARCHIVE_HEADER_SIZE);
}

}  // namespace

int OpenArchiveFile(Archive* archive, const char* path, const char* keyText) {
    // Expects archive zeroed, as a close or a failed open leaves it; an archive already open from
    // either source is refused.
    if (archive->file != nullptr || archive->inMemory) return -1;
    MakeArchiveKey(&archive->key, keyText);
    // The archive file gets its own I/O thread and is held without sharing.
    archive->file = DiskFileOpen(path, FILE_NO_CACHE, FILE_RESERVED, FILE_NO_WAIT);
    if (archive->file == nullptr) return -1;
    archive->sourceSize = archive->file->size;
    archive->fileLock = OsCreateCriticalSection();

    // ok carries each step's result so that one cleanup below frees whatever was made. WriteLog's
    // nonzero result, compared with 0, turns each logged error into failure.
    int ok = archive->fileLock != nullptr;
    if (archive->sourceSize < ARCHIVE_HEADER_SIZE) ok = WriteLog("アーカイブのヘッダが不正です\n") == 0;
    if (ok) ok = ReadHeader(archive) == 0;
    // When the header lacks the signature it is read again with the fallback key, which then stays
    // the key for all later reads.
    if (ok && !HasSignature(&archive->header)) {
        MakeFallbackArchiveKey(&archive->key);
        ok = ReadHeader(archive) == 0;
        if (ok && !HasSignature(&archive->header)) ok = WriteLog("アーカイブのヘッダが不正です\n") == 0;
    }
    if (ok) ok = CheckArchiveLayout(archive) == 0;
    if (ok) {
        // The block is zeroed and one byte longer than the table, so a zero always follows the
        // table's last byte.
        archive->tableBlock = static_cast<unsigned char*>(TrackedAllocZeroed(int(archive->header.tableSize) + 1, "", 0));
        ok = archive->tableBlock != nullptr &&
             ReadArchiveFileBytes(archive, archive->tableBlock, archive->header.tableOffset, int(archive->header.tableSize)) == 0;
    }
    if (ok) {
        SetTablePointers(archive);
        ok = CheckArchiveTree(archive) == 0;
    }
    if (!ok) {
        // file is non-null here, since a failed DiskFileOpen returned earlier.
        DiskFileClose(archive->file);
        if (archive->fileLock != nullptr) OsDeleteCriticalSection(archive->fileLock);
        if (archive->tableBlock != nullptr) TrackedFree(archive->tableBlock);
        std::memset(archive, 0, sizeof(*archive));
        return -1;
    }
    return 0;
}

// The header is unscrambled in a local copy first, so the caller's image changes only once a key
// yields the signature.
int OpenArchiveFromMemory(Archive* archive, void* image, int imageSize, const char* keyText) {
    if (archive->file != nullptr || archive->inMemory) return -1;
    if (image == nullptr || imageSize < ARCHIVE_HEADER_SIZE) {
        std::memset(archive, 0, sizeof(*archive));
        return WriteLog("アーカイブのヘッダが不正です\n");
    }
    MakeArchiveKey(&archive->key, keyText);
    ArchiveHeader header;
    std::memcpy(&header, image, ARCHIVE_HEADER_SIZE);
    ScrambleArchiveBytes(&header, ARCHIVE_HEADER_SIZE, 0, &archive->key);
    if (!HasSignature(&header)) {
        MakeFallbackArchiveKey(&archive->key);
        std::memcpy(&header, image, ARCHIVE_HEADER_SIZE);
        ScrambleArchiveBytes(&header, ARCHIVE_HEADER_SIZE, 0, &archive->key);
    }
    if (!HasSignature(&header)) {
        std::memset(archive, 0, sizeof(*archive));
        return WriteLog("アーカイブのヘッダが不正です\n");
    }

    // The image is unscrambled in place while the archive is open.
    unsigned char* bytes = static_cast<unsigned char*>(image);
    // From here on the image holds plain bytes. The failure path below scrambles it back with the
    // same call, since XOR with the same key undoes itself.
    ScrambleArchiveBytes(bytes, imageSize, 0, &archive->key);
    archive->header = header;
    archive->image = bytes;
    archive->imageSize = imageSize;
    archive->sourceSize = imageSize;
    int ok = CheckArchiveLayout(archive) == 0;
    if (ok) {
        // The table block points into the image and is not owned, so close frees nothing for it.
        archive->tableBlock = bytes + header.tableOffset;
        SetTablePointers(archive);
        ok = CheckArchiveTree(archive) == 0;
    }
    if (!ok) {
        ScrambleArchiveBytes(bytes, imageSize, 0, &archive->key);
        std::memset(archive, 0, sizeof(*archive));
        return -1;
    }
    archive->inMemory = 1;
    // Marks the image as the caller's, so close scrambles it back before zeroing the archive.
    archive->callersImage = 1;
    return 0;
}

// A file archive frees its table block and lock; a memory archive returns the caller's image to
// its scrambled form with the key it was opened with. Either way the archive is zeroed, ready for
// a new open.
int CloseArchive(Archive* archive) {
    if (archive->file != nullptr) {
        DiskFileClose(archive->file);
        OsDeleteCriticalSection(archive->fileLock);
        if (archive->tableBlock != nullptr) TrackedFree(archive->tableBlock);
    } else if (archive->inMemory && archive->callersImage) {
        ScrambleArchiveBytes(archive->image, archive->imageSize, 0, &archive->key);
    }
    std::memset(archive, 0, sizeof(*archive));
    return 0;
}

void* GetArchiveImage(Archive* archive) { return archive->inMemory ? archive->image : nullptr; }
