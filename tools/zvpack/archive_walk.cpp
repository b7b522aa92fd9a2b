#include "archive_walk.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "archive_check.h"
#include "framework/file/archive_io.h"
#include "framework/file/archive_name.h"
#include "framework/file/archive_tables.h"
#include "framework/file/block_stream.h"
#include "platform/os/disk_entry.h"
#include "platform/os/file.h"

namespace {

// Why a member's name cannot become a name in a directory (of the disk or of
// a path through the reader), or null when it can. A "\" is allowed only as
// the second byte of a two-byte character; "/" never, since the disk would
// take it as a separator whatever came before it.
const char* RefusedName(const char* name) {
    if (name[0] == 0) return "empty name";
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return "name is a directory step";
    if (std::strchr(name, '/') != nullptr) return "name holds \"/\"";
    const unsigned char* p = reinterpret_cast<const unsigned char*>(name);
    for (size_t i = 0; p[i] != 0; i++) {
        if (IsShiftJisLeadByte(p[i]) && p[i + 1] != 0) i++;
        else if (p[i] == '\\') return "name holds \"\\\"";
    }
    ArchiveSearchName key;
    if (MakeArchiveSearchName(name, &key) != int(std::strlen(name))) return "name too long";
    return nullptr;
}

void Refuse(const std::string& path, const char* why) {
    std::fprintf(stderr, "zvpack: refused \"%s\": %s\n", Printable(path).c_str(), why);
}

void Damaged(const std::string& why) { std::fprintf(stderr, "zvpack: damaged tables: %s\n", why.c_str()); }

// Every file record must be reached from the root exactly once, and as many
// records of each kind reached as the table's sections hold; otherwise a
// damaged record count or first-record offset has lost members or listed
// them in two directories, which no lookup shows.
int CheckRecordCounts(const Archive* archive, std::vector<uint32_t> fileOffsets, uint32_t directoriesReached,
                      uint32_t nameStart) {
    uint32_t fileRecords, directoryRecords;
    const char* why = CountSectionRecords(archive, nameStart, &fileRecords, &directoryRecords);
    if (why != nullptr) {
        Damaged(why);
        return -1;
    }
    int result = 0;
    uint32_t recordSize = uint32_t(ArchiveFileRecordSize(archive));
    std::sort(fileOffsets.begin(), fileOffsets.end());
    for (size_t i = 0; i < fileOffsets.size(); i++) {
        uint32_t offset = fileOffsets[i];
        if (offset % recordSize != 0 || offset / recordSize >= fileRecords) {
            Damaged("a directory lists file records outside the file records' section");
            return -1;
        }
        if (i > 0 && fileOffsets[i - 1] == offset) {
            const char* name = ArchiveRecordDisplayName(archive, archive->fileRecords + offset);
            Damaged("the record of \"" + Printable(name != nullptr ? name : "?") + "\" is listed in two directories");
            result = -1;
        }
    }
    size_t distinct = size_t(std::unique(fileOffsets.begin(), fileOffsets.end()) - fileOffsets.begin());
    if (distinct != fileRecords)
        Damaged("the table holds " + std::to_string(fileRecords) + " file records, " + std::to_string(distinct) +
                " of them reached from the root: members are lost");
    if (directoriesReached != directoryRecords)
        Damaged("the table holds " + std::to_string(directoryRecords) + " directory records, " +
                std::to_string(directoriesReached) + " of them reached from the root: directories are lost");
    return distinct == fileRecords && directoriesReached == directoryRecords ? result : -1;
}

// Every directory record reached from the root must name the directory it
// is reached from as its parent, and its file records must lie in the table;
// then the records reached must add up. files gets the number of file
// members reached.
int CheckDirectoryLinks(const Archive* archive, uint32_t* files) {
    std::vector<std::pair<uint32_t, uint32_t>> pending{{0, 0xFFFFFFFFu}};
    std::vector<uint32_t> fileOffsets;
    uint32_t directoriesReached = 0, nameStart = archive->header.tableSize;
    int recordSize = ArchiveFileRecordSize(archive);
    int result = 0;
    *files = 0;
    while (!pending.empty()) {
        auto [offset, parent] = pending.back();
        pending.pop_back();
        const char* why = CheckDirectoryRecord(archive, offset, parent);
        if (why != nullptr) {
            std::fprintf(stderr, "zvpack: damaged directory record at %u: %s\n", unsigned(offset), why);
            result = -1;
            continue;
        }
        directoriesReached++;
        const unsigned char* first;
        int count;
        ArchiveDirectoryEntries(archive, ArchiveDirectoryAt(archive, offset), &first, &count);
        for (int i = 0; i < count; i++) {
            const unsigned char* record = first + size_t(i) * size_t(recordSize);
            fileOffsets.push_back(uint32_t(record - archive->fileRecords));
            nameStart = std::min(nameStart, ReadArchiveLe32(record));
            if (ArchiveRecordIsDirectory(record)) pending.emplace_back(ReadArchiveLe32(record + 32), offset);
            else ++*files;
        }
    }
    if (result == 0) result = CheckRecordCounts(archive, std::move(fileOffsets), directoriesReached, nameStart);
    return result;
}

// The records of one directory in stored order, each taken straight from the
// table: no name is looked up by path, so a directory of n entries costs n
// steps however many there are.
int Walk(Archive* archive, const unsigned char* directory, const std::string& prefix, const MemberVisitor& visit) {
    const unsigned char* first;
    int count;
    // A directory the reader cannot list (its pattern would not fit) is not
    // walked either, so that nothing is shown that a program cannot find.
    if (directory == nullptr || (prefix + "*").size() >= ARCHIVE_SEARCH_PATTERN_SIZE ||
        ArchiveDirectoryEntries(archive, directory, &first, &count) != 0) {
        std::fprintf(stderr, "zvpack: cannot walk the directory %s\n",
                     prefix.empty() ? "/" : Printable(prefix).c_str());
        return -1;
    }
    const size_t recordSize = size_t(ArchiveFileRecordSize(archive));
    int result = 0;
    std::set<std::string> searchNames;
    for (int i = 0; i < count; i++) {
        const unsigned char* record = first + size_t(i) * recordSize;
        int isDirectory = ArchiveRecordIsDirectory(record);
        const char* name = ArchiveRecordDisplayName(archive, record);
        ArchiveSearchName key;
        const char* refused = nullptr;
        if (name == nullptr || ArchiveRecordSearchName(archive, record, &key) != 0) {
            name = "";
            refused = "its name cannot be read";
        }
        WalkedMember member{prefix + name, isDirectory, 0, record};
        if (refused == nullptr) refused = RefusedName(name);
        if (refused == nullptr) {
            MakeArchiveSearchName(name, &key);
            std::string form(isDirectory ? "d" : "f");
            form.append(reinterpret_cast<const char*>(key.name), size_t(key.units) * 4);
            // A lookup finds the first record of a search name; later ones
            // would read its data.
            if (!searchNames.insert(form).second) refused = "an earlier member has the same search name";
        }
        if (refused == nullptr && !isDirectory) {
            refused = CheckFileRecord(archive, record);
            member.size = ReadArchiveLe32(record + 36);
        }
        if (refused != nullptr) {
            Refuse(member.path, refused);
            result = -1;
            continue;
        }
        if (visit(archive, member) != 0) result = -1;
        if (isDirectory &&
            Walk(archive, ArchiveDirectoryAt(archive, ReadArchiveLe32(record + 32)), member.path + "/", visit) != 0)
            result = -1;
    }
    return result;
}

}  // namespace

std::string Printable(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        if (c >= 0x20 && c != 0x7F) {
            out += char(c);
            continue;
        }
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
        out += escaped;
    }
    return out;
}

namespace {

// A compressed member's stream, fetched from the archive file a piece at a time.
struct StoredStream {
    Archive* archive;
    uint32_t offset;
};

int FetchStored(void* context, void* destination, uint32_t offset, int count) {
    const StoredStream* stored = static_cast<const StoredStream*>(context);
    return ReadArchiveFileBytes(stored->archive, destination, stored->offset + offset, count);
}

// Hands take the decoded bytes of a compressed member in pieces. 0, -1 when
// take said so, -2 when the stream is damaged.
int ReadCompressedMember(Archive* archive, const unsigned char* record, std::vector<unsigned char>* buffer,
                         const std::function<int(const unsigned char* bytes, size_t count)>& take) {
    StoredStream stored{archive, archive->header.dataStart + ReadArchiveLe32(record + 32)};
    BlockStream stream;
    if (OpenBlockStream(&stream, FetchStored, &stored, ReadArchiveLe32(record + 40)) != 0) return -2;
    int result = 0, got;
    while (result == 0 && (got = ReadBlockStream(&stream, buffer->data(), int(buffer->size()))) != 0)
        result = got < 0 ? -2 : take(buffer->data(), size_t(got));
    CloseBlockStream(&stream);
    return result;
}

}  // namespace

int ReadWalkedMember(Archive* archive, const WalkedMember& member,
                     const std::function<int(const unsigned char* bytes, size_t count)>& take) {
    std::vector<unsigned char> buffer(1 << 16);
    const unsigned char* record =
        member.record != nullptr ? member.record : FindArchiveFileRecord(archive, member.path.c_str());
    if (record != nullptr && archive->header.version >= 2 && ReadArchiveLe32(record + 40) != ARCHIVE_PLAIN_MEMBER) {
        int result = ReadCompressedMember(archive, record, &buffer, take);
        if (result == -2) Refuse(member.path, "compressed stream is damaged");
        return result == 0 ? 0 : -1;
    }
    ArchiveMember file = {};
    int opened = member.record != nullptr ? OpenArchiveMemberRecord(&file, archive, member.record, 0)
                                          : OpenArchiveMember(&file, archive, member.path.c_str(), 0);
    if (opened != 0) {
        std::fprintf(stderr, "zvpack: cannot read %s\n", Printable(member.path).c_str());
        return -1;
    }
    uint32_t done = 0;
    int result = 0;
    while (result == 0 && done < member.size) {
        int got = ReadArchiveMember(&file, buffer.data(), int(buffer.size()));
        if (got <= 0) {
            std::fprintf(stderr, "zvpack: short read of %s\n", Printable(member.path).c_str());
            result = -1;
            break;
        }
        done += uint32_t(got);
        result = take(buffer.data(), size_t(got));
    }
    CloseArchiveMember(&file);
    return result;
}

int WalkArchive(const char* path, const MemberVisitor& visit, const OpenedVisitor& opened) {
    Archive archive = {};
    OsEntryStatus file;
    if (OsEntryStatusOf(path, 1, &file) != 0) {
        if (errno == ENOENT) std::fprintf(stderr, "zvpack: %s does not exist\n", Printable(path).c_str());
        else std::fprintf(stderr, "zvpack: cannot open %s: %s\n", Printable(path).c_str(), std::strerror(errno));
        return -2;
    }
    // A FIFO or device would be waited on or read without end.
    if (file.kind != OS_ENTRY_FILE) {
        std::fprintf(stderr, "zvpack: %s is not a regular file\n", Printable(path).c_str());
        return -2;
    }
    // The framework's reader takes paths in its own form, not UTF-8.
    const std::string readerPath = OsFrameworkPath(path);
    if (OpenArchiveFile(&archive, readerPath.c_str(), nullptr) != 0) {
        if (OsFileHeldElsewhere(readerPath.c_str()))
            std::fprintf(stderr, "zvpack: %s is held by another program (a running game?); close it and try again\n",
                         Printable(path).c_str());
        else
            std::fprintf(stderr, "zvpack: %s is not a readable archive\n", Printable(path).c_str());
        return -2;
    }
    uint32_t files = 0;
    int result = CheckDirectoryLinks(&archive, &files);
    if (opened && opened(files) != 0) result = -2;
    else if (Walk(&archive, ArchiveDirectoryAt(&archive, 0), "", visit) != 0) result = -1;
    CloseArchive(&archive);
    return result;
}
