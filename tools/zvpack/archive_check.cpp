/*
 * Checks an open archive's records before any member data is trusted. File records are checked
 * against the archive's length and, when compressed, against the size fields at the start of their
 * stream. Directory records are checked for their 16-byte step, their parent link and the range of
 * their entries. The two record sections are measured from where the next section begins. Each
 * check returns a reason string, or null when it passes.
 */
#include "archive_check.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "framework/file/archive_io.h"
#include "framework/file/archive_tables.h"
#include "framework/file/block_codec.h"

const char* CheckFileRecord(Archive* archive, const unsigned char* record) {
    // Summed in 64 bits so the record's offset cannot wrap past dataStart: dataStart 0x100 plus
    // 0xFFFFFFF0 gives 0x1000000F0, which the end-of-file tests below catch.
    uint64_t offset = uint64_t(archive->header.dataStart) + ReadArchiveLe32(record + 32);
    uint32_t dataSize = ReadArchiveLe32(record + 36);
    // Records older than version 2 have no compressed-size field and count as plain members.
    uint32_t compressedSize = archive->header.version >= 2 ? ReadArchiveLe32(record + 40) : ARCHIVE_PLAIN_MEMBER;
    if (dataSize > uint32_t(INT_MAX)) return "size above 2 GiB";
    if (compressedSize == ARCHIVE_PLAIN_MEMBER)
        return offset + dataSize > uint64_t(archive->sourceSize) ? "data reaches past the end of the file" : nullptr;
    // A stream shorter than its header cannot hold the two sizes compared below.
    if (compressedSize < BLOCK_HEADER_SIZE) return "compressed size below the stream header";
    if (offset + compressedSize > uint64_t(archive->sourceSize)) return "data reaches past the end of the file";
    unsigned char header[BLOCK_HEADER_SIZE];
    // The header is read from the file itself, so a file that got shorter since it was opened
    // fails here.
    if (ReadArchiveFileBytes(archive, header, uint32_t(offset), BLOCK_HEADER_SIZE) != 0) return "file shrank";
    // The stream header holds the decoded size at byte 0 and the compressed size at byte 4.
    if (ReadArchiveLe32(header) != dataSize) return "size differs from its compressed stream's";
    if (ReadArchiveLe32(header + 4) != compressedSize) return "compressed size differs from its stream's";
    return nullptr;
}

const char* CheckDirectoryRecord(const Archive* archive, uint32_t offset, uint32_t parent) {
    if (offset % ARCHIVE_DIRECTORY_RECORD_SIZE != 0) return "directory record off its 16-byte step";
    const unsigned char* directory = ArchiveDirectoryAt(archive, offset);
    if (directory == nullptr) return "directory record outside the table";
    if (ReadArchiveLe32(directory + 4) != parent) return "directory record names another parent";
    const unsigned char* first;
    int count;
    // Only the range check counts here; first and count are discarded.
    if (ArchiveDirectoryEntries(archive, directory, &first, &count) != 0) return "file records outside the table";
    return nullptr;
}

const char* CountSectionRecords(const Archive* archive, uint32_t nameStart, uint32_t* fileRecords,
                                uint32_t* directoryRecords) {
    const ArchiveHeader& h = archive->header;
    // A section ends at the nearest other section start above it, else at the table's end.
    auto sectionEnd = [&](uint32_t start) {
        uint32_t end = h.tableSize;
        for (uint32_t other : {h.fileRecordOffset, h.directoryRecordOffset, nameStart})
            if (other > start && other < end) end = other;
        return end;
    };
    // Example: file records at 400, directory records at 1280, table 1344 bytes give 880 file
    // bytes (20 records of 44) and 64 directory bytes (4 records).
    uint32_t fileBytes = sectionEnd(h.fileRecordOffset) - h.fileRecordOffset;
    uint32_t directoryBytes = sectionEnd(h.directoryRecordOffset) - h.directoryRecordOffset;
    uint32_t recordSize = uint32_t(ArchiveFileRecordSize(archive));
    // The outputs are written only when both sections divide evenly.
    if (fileBytes % recordSize != 0) return "the file records' section is no whole number of records";
    if (directoryBytes % ARCHIVE_DIRECTORY_RECORD_SIZE != 0)
        return "the directory records' section is no whole number of records";
    *fileRecords = fileBytes / recordSize;
    *directoryRecords = directoryBytes / ARCHIVE_DIRECTORY_RECORD_SIZE;
    return nullptr;
}
