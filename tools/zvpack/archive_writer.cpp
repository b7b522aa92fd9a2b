#include "archive_writer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "block_encoder.h"
#include "disk_tree.h"
#include "framework/core/utf8.h"
#include "framework/file/archive_key.h"
#include "framework/file/archive_name.h"
#include "platform/os/tool_file.h"

namespace {

// Whether the name is well-formed UTF-8 with a character beyond ASCII.
bool IsUtf8Name(const std::string& name) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(name.data());
    bool wide = false;
    for (size_t i = 0; i < name.size();) {
        uint32_t codePoint;
        int bytes = DecodeUtf8(p + i, int(name.size() - i), &codePoint);
        if (codePoint == UTF8_REPLACEMENT) return false;
        wide = wide || bytes > 1;
        i += size_t(bytes);
    }
    return wide;
}

const uint32_t ATTRIBUTE_DIRECTORY = 0x10;
const uint32_t ATTRIBUTE_ARCHIVE = 0x20;
const uint32_t PLAIN = 0xFFFFFFFFu;
const uint32_t NO_PARENT = 0xFFFFFFFFu;
// The framework opens a member through a full path of at most 255 bytes, so
// no member's path inside the archive may be longer.
const size_t ARCHIVE_PATH_MAX_LENGTH = 255;

struct Node {
    std::string name;
    int directory = 0;
    const PackEntry* entry = nullptr;  // null for directories added as parents
    std::map<std::string, std::unique_ptr<Node>> children;  // sorted by name bytes
    uint32_t directoryIndex = 0;
};

void PutLe16(std::vector<unsigned char>& out, size_t at, uint32_t v) {
    out[at] = static_cast<unsigned char>(v);
    out[at + 1] = static_cast<unsigned char>(v >> 8);
}

void PutLe32(std::vector<unsigned char>& out, size_t at, uint32_t v) {
    for (int k = 0; k < 4; k++) out[at + size_t(k)] = static_cast<unsigned char>(v >> (8 * k));
}

void PutLe64(std::vector<unsigned char>& out, size_t at, uint64_t v) {
    PutLe32(out, at, uint32_t(v));
    PutLe32(out, at + 4, uint32_t(v >> 32));
}

int AddPath(Node* root, const PackEntry& entry, std::string* error) {
    Node* node = root;
    size_t start = 0;
    while (start <= entry.path.size()) {
        size_t end = entry.path.find('/', start);
        if (end == std::string::npos) end = entry.path.size();
        std::string name = entry.path.substr(start, end - start);
        int last = end == entry.path.size();
        if (!name.empty()) {
            if (name.size() > ARCHIVE_NAME_MAX_LENGTH) {
                *error = "name longer than 255 bytes: " + entry.path;
                return -1;
            }
            std::unique_ptr<Node>& child = node->children[name];
            if (!child) {
                child = std::make_unique<Node>();
                child->name = name;
                child->directory = last ? entry.directory : 1;
            }
            if (last) {
                child->entry = &entry;
                if (child->directory != entry.directory) {
                    *error = "both a file and a directory: " + entry.path;
                    return -1;
                }
            } else if (!child->directory) {
                *error = "a file used as a directory: " + entry.path;
                return -1;
            }
            node = child.get();
        }
        start = end + 1;
    }
    return 0;
}

// Every path must be one the reader can address: each name read whole as
// one search name (a directory's also when a separator follows it), the
// names of one directory different in their search form, and the path
// inside the archive no longer than a full path may be. Names that differ
// only in case are gathered in clashes, every pair with its directory, so
// that one run names them all.
int CheckSearchNames(const Node* directory, const std::string& path, std::string* error, std::string* clashes) {
    std::map<std::string, std::string> seen;
    for (const auto& [name, child] : directory->children) {
        std::string childPath = path.empty() ? name : path + "/" + name;
        if (childPath.size() > ARCHIVE_PATH_MAX_LENGTH) {
            *error = "path longer than 255 bytes: " + childPath;
            return -1;
        }
        ArchiveSearchName key;
        if (MakeArchiveSearchName(name.c_str(), &key) != int(name.size())) {
            *error = "name holds a backslash: " + childPath;
            return -1;
        }
        // Read as Shift-JIS, a name ending in a two-byte lead byte would take
        // a "\" after it as its second byte; a program reading its names as
        // UTF-8 splits paths at every separator, so a UTF-8 name (the last
        // byte of "効果" is 0x9C) is addressable.
        if (child->directory && !IsUtf8Name(name) &&
            MakeArchiveSearchName((name + "\\").c_str(), &key) != int(name.size())) {
            *error = "directory name ends in a two-byte lead byte and is no UTF-8 (a \"\\\" after it would be its "
                     "second byte): " + childPath;
            return -1;
        }
        std::string form(reinterpret_cast<const char*>(key.name), size_t(key.units) * 4);
        auto [it, added] = seen.emplace(form, name);
        if (!added) {
            const std::string in = path.empty() ? "" : path + "/";
            *clashes += (clashes->empty() ? "" : "; ") + in + it->second + " and " + in + name;
        }
        if (child->directory && CheckSearchNames(child.get(), childPath, error, clashes) != 0) return -1;
    }
    return 0;
}

size_t Align4(size_t n) { return (n + 3) & ~size_t(3); }

// One member's bytes as they go into the archive.
struct StoredMember {
    std::vector<unsigned char> bytes;
    uint32_t dataSize = 0;
    uint32_t compressedSize = PLAIN;
    uint32_t checksum = 0;  // CRC-32 of the contents
    std::string error;
    int outOfMemory = 0;
};

// What tells that a file changed while it was read.
bool SameVersion(const OsEntryStatus& a, const OsEntryStatus& b) {
    return a.size == b.size && a.writeTime.seconds == b.writeTime.seconds &&
           a.writeTime.nanoseconds == b.writeTime.nanoseconds;
}

// A file written to while zvpack reads it is read again, this many times in
// all, before it is refused: a member must be one version of the file, never
// a mix of two.
const int READ_ATTEMPTS = 3;

// One read of a file's whole contents from the start; 1 when it changed
// (its size or modification time) while it was read.
int ReadOnce(OsFile* file, const std::string& path, std::vector<unsigned char>* data, std::string* error) {
    OsEntryStatus before, after;
    if (OsOpenFileStatus(file, &before) != 0 || OsSeekFile(file, 0, OS_SEEK_BEGIN) != 0) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return -1;
    }
    // Refused from its size, before any of it is read.
    if (before.size > uint64_t(INT_MAX)) {
        *error = "larger than 2 GiB - 1 bytes: " + path;
        return -1;
    }
    data->clear();
    data->reserve(size_t(before.size));
    unsigned char buffer[1 << 16];
    for (;;) {
        int64_t n = OsReadFile(file, buffer, sizeof buffer);
        if (n < 0) {
            *error = "cannot read " + path + ": " + std::strerror(errno);
            return -1;
        }
        if (n == 0) break;
        // Grown past its size while read: a change, seen without reading on.
        if (data->size() + size_t(n) > size_t(before.size)) return 1;
        data->insert(data->end(), buffer, buffer + n);
    }
    if (OsOpenFileStatus(file, &after) != 0) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return -1;
    }
    return SameVersion(before, after) && data->size() == size_t(before.size) ? 0 : 1;
}

// A file's whole contents, as one version of it.
int ReadSource(const std::string& path, std::vector<unsigned char>* data, std::string* error) {
    OsFile* file = OpenRegularFile(path);
    if (file == nullptr) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return -1;
    }
    int result = 1;
    for (int attempt = 0; attempt < READ_ATTEMPTS && result == 1; attempt++) result = ReadOnce(file, path, data, error);
    OsCloseFile(file);
    if (result == 1) {
        *error = "changed while it was read (" + std::to_string(READ_ATTEMPTS) + " times); not packed: " + path;
        return -1;
    }
    return result;
}

// Sound files are what the framework plays as it reads them (music): their
// matches reach back only so far, so that a streamed member holds no more of
// itself than that. Other members reach as far as the format allows.
const size_t STREAMED_REACH = 1 << 16;
const size_t FULL_REACH = 1 << 24;

size_t ReachFor(const std::string& path) {
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return FULL_REACH;
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == "wav" || extension == "ogg" || extension == "mp3" ? STREAMED_REACH : FULL_REACH;
}

// The member loaded (from memory or its source) and coded when that makes it
// smaller.
void LoadAndCode(const PackEntry& entry, const PackOptions& options, StoredMember* stored) {
    std::vector<unsigned char> loaded;
    if (!entry.source.empty() && ReadSource(entry.source, &loaded, &stored->error) != 0) return;
    const std::vector<unsigned char>& data = entry.source.empty() ? entry.data : loaded;
    if (data.size() > size_t(INT_MAX)) {
        stored->error = "larger than 2 GiB - 1 bytes: " + entry.path;
        return;
    }
    stored->dataSize = uint32_t(data.size());
    stored->checksum = MemberCrc(0, data.data(), data.size());
    if (options.version >= 2 && options.compress && !data.empty() &&
        BlockEncodeReach(data.data(), data.size(), options.level, ReachFor(entry.path), &stored->bytes) == 0 &&
        stored->bytes.size() < data.size()) {
        stored->compressedSize = uint32_t(stored->bytes.size());
        // The encoder made room for the whole member; the stream waits for the writer in what it needs.
        stored->bytes.shrink_to_fit();
        return;
    }
    stored->bytes.clear();
    if (entry.source.empty()) stored->bytes = data;
    else stored->bytes.swap(loaded);
}

// The same on a coding thread: a memory failure is kept as a flag, the one
// thing that can be recorded without memory, and named by the writer.
void StoreMember(const PackEntry& entry, const PackOptions& options, StoredMember* stored) {
    try {
        LoadAndCode(entry, options, stored);
    } catch (const std::bad_alloc&) {
        std::vector<unsigned char>().swap(stored->bytes);
        stored->outOfMemory = 1;
    }
}

// Codes the members on several threads and hands each to write in the
// order given. A thread takes the next member not yet taken, but never runs
// more than one member per thread ahead of the writer, so memory holds at
// most that many members; the bytes do not depend on the number of threads.
// When no thread can be started the writer codes each member itself.
int StoreMembers(const std::vector<const PackEntry*>& files, const PackOptions& options,
                 const std::function<int(size_t k, StoredMember& stored)>& write) {
    unsigned threads = options.threads > 0 ? unsigned(options.threads) : std::thread::hardware_concurrency();
    if (threads == 0) threads = 1;
    if (threads > files.size()) threads = unsigned(files.size());
    std::vector<StoredMember> slots(files.size());
    std::vector<char> ready(files.size(), 0);
    std::mutex lock;
    std::condition_variable changed;
    size_t next = 0, written = 0;
    int stop = 0;
    auto worker = [&] {
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            changed.wait(held, [&] { return stop || next >= files.size() || next < written + threads; });
            if (stop || next >= files.size()) return;
            size_t k = next++;
            held.unlock();
            StoreMember(*files[k], options, &slots[k]);
            held.lock();
            ready[k] = 1;
            changed.notify_all();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (unsigned t = 0; t < threads; t++) {
        try {
            pool.emplace_back(worker);
        } catch (const std::system_error&) {
            break;
        }
    }
    int result = 0;
    for (size_t k = 0; k < files.size() && result == 0; k++) {
        if (pool.empty()) {
            StoreMember(*files[k], options, &slots[k]);
        } else {
            std::unique_lock<std::mutex> held(lock);
            changed.wait(held, [&] { return ready[k] != 0; });
        }
        // The writer's own memory failure stops the others before it goes on;
        // the caller names it when write could not.
        try {
            result = write(k, slots[k]);
        } catch (const std::bad_alloc&) {
            result = -1;
        }
        std::vector<unsigned char>().swap(slots[k].bytes);
        std::lock_guard<std::mutex> held(lock);
        written = k + 1;
        if (result != 0) stop = 1;
        changed.notify_all();
    }
    for (std::thread& thread : pool) thread.join();
    return result;
}

}  // namespace

PackOptions DefaultPackOptions(void) {
    PackOptions options;
    options.version = 3;
    options.compress = 1;
    options.level = BLOCK_ENCODE_BEST;
    options.threads = 0;
    options.key = PACK_DEFAULT_KEY;
    options.keyText = nullptr;
    return options;
}

uint64_t UnixTimeToFileTime(int64_t seconds, int64_t nanoseconds) {
    return uint64_t(seconds + 11644473600LL) * 10000000ull + uint64_t(nanoseconds / 100);
}

int WriteArchive(const std::vector<PackEntry>& entries, const PackOptions& options, const ArchiveSink& sink,
                 std::string* error, std::vector<MemberSum>* sums) {
    if (options.version < 0 || options.version > 3) {
        *error = "version must be 0 to 3";
        return -1;
    }
    Node root;
    root.directory = 1;
    for (const PackEntry& entry : entries)
        if (AddPath(&root, entry, error) != 0) return -1;
    std::string clashes;
    if (CheckSearchNames(&root, "", error, &clashes) != 0) return -1;
    if (!clashes.empty()) {
        *error = "names differ only in case: " + clashes;
        return -1;
    }

    // Directories in breadth-first order: each one's records are contiguous.
    std::vector<Node*> directories{&root};
    for (size_t d = 0; d < directories.size(); d++)
        for (auto& [name, child] : directories[d]->children)
            if (child->directory) {
                child->directoryIndex = uint32_t(directories.size());
                directories.push_back(child.get());
            }

    // The table first, with each file's data offset and sizes left for
    // when the member has been stored.
    const size_t recordSize = options.version >= 2 ? 44 : 40;
    std::vector<unsigned char> names;
    std::vector<unsigned char> records;
    std::vector<unsigned char> directoryRecords(directories.size() * 16);
    std::vector<const PackEntry*> files;
    std::vector<size_t> fileRecords;
    std::vector<uint32_t> parents(directories.size(), NO_PARENT);
    for (size_t d = 0; d < directories.size(); d++) {
        Node* directory = directories[d];
        size_t at = d * 16;
        PutLe32(directoryRecords, at, 0);
        PutLe32(directoryRecords, at + 4, parents[d] == NO_PARENT ? NO_PARENT : parents[d] * 16);
        PutLe32(directoryRecords, at + 8, uint32_t(directory->children.size()));
        PutLe32(directoryRecords, at + 12, uint32_t(records.size()));
        for (auto& [name, child] : directory->children) {
            // Name entry: units, parity, search name, display name.
            ArchiveSearchName key;
            MakeArchiveSearchName(name.c_str(), &key);
            size_t nameAt = names.size();
            names.resize(Align4(nameAt + 4 + size_t(key.units) * 4 + name.size() + 1));
            PutLe16(names, nameAt, key.units);
            PutLe16(names, nameAt + 2, key.parity);
            std::memcpy(&names[nameAt + 4], key.name, size_t(key.units) * 4);
            std::memcpy(&names[nameAt + 4 + size_t(key.units) * 4], name.c_str(), name.size() + 1);

            size_t r = records.size();
            records.resize(r + recordSize);
            const PackEntry* entry = child->entry;
            PutLe32(records, r, uint32_t(nameAt));
            PutLe32(records, r + 4, child->directory ? ATTRIBUTE_DIRECTORY : ATTRIBUTE_ARCHIVE);
            PutLe64(records, r + 8, entry ? entry->creationTime : 0);
            PutLe64(records, r + 16, entry ? entry->accessTime : 0);
            PutLe64(records, r + 24, entry ? entry->writeTime : 0);
            if (child->directory) {
                parents[child->directoryIndex] = uint32_t(d);
                PutLe32(records, r + 32, child->directoryIndex * 16);
                PutLe32(records, r + 36, 0);
                if (recordSize == 44) PutLe32(records, r + 40, PLAIN);
                continue;
            }
            files.push_back(entry);
            fileRecords.push_back(r);
        }
    }

    const size_t headerSize = 24;
    size_t fileRecordOffset = names.size();
    size_t directoryRecordOffset = fileRecordOffset + records.size();
    size_t tableSize = directoryRecordOffset + directoryRecords.size();
    size_t dataStart = headerSize + tableSize;
    if (dataStart > size_t(INT_MAX)) {
        *error = "archive too large";
        return -1;
    }
    ArchiveKey key;
    if (options.key == PACK_FALLBACK_KEY) MakeFallbackArchiveKey(&key);
    else MakeArchiveKey(&key, options.keyText);

    size_t dataSize = 0;
    auto writeMember = [&](size_t k, StoredMember& stored) {
        if (stored.outOfMemory) {
            *error = "out of memory while packing " + files[k]->path;
            return -1;
        }
        if (!stored.error.empty()) {
            *error = stored.error;
            return -1;
        }
        if (dataStart + dataSize + stored.bytes.size() > size_t(INT_MAX)) {
            *error = "archive too large";
            return -1;
        }
        if (sums != nullptr) sums->push_back(MemberSum{files[k]->path, stored.dataSize, stored.checksum});
        size_t r = fileRecords[k];
        PutLe32(records, r + 32, uint32_t(dataSize));
        PutLe32(records, r + 36, stored.dataSize);
        if (recordSize == 44) PutLe32(records, r + 40, stored.compressedSize);
        size_t at = dataStart + dataSize;
        dataSize += stored.bytes.size();
        if (stored.bytes.empty()) return 0;
        ScrambleArchiveBytes(stored.bytes.data(), int(stored.bytes.size()), uint32_t(at), &key);
        return sink(at, stored.bytes.data(), stored.bytes.size(), error);
    };
    if (StoreMembers(files, options, writeMember) != 0) {
        if (error->empty()) *error = "out of memory";
        return -1;
    }

    std::vector<unsigned char> head(dataStart, 0);
    head[0] = 'Z';
    head[1] = 'V';
    PutLe16(head, 2, uint32_t(options.version));
    PutLe32(head, 4, uint32_t(tableSize));
    PutLe32(head, 8, uint32_t(dataStart));
    PutLe32(head, 12, uint32_t(headerSize));
    PutLe32(head, 16, uint32_t(fileRecordOffset));
    PutLe32(head, 20, uint32_t(directoryRecordOffset));
    std::copy(names.begin(), names.end(), head.begin() + ptrdiff_t(headerSize));
    std::copy(records.begin(), records.end(), head.begin() + ptrdiff_t(headerSize + fileRecordOffset));
    std::copy(directoryRecords.begin(), directoryRecords.end(), head.begin() + ptrdiff_t(headerSize + directoryRecordOffset));
    ScrambleArchiveBytes(head.data(), int(head.size()), 0, &key);
    return sink(0, head.data(), head.size(), error);
}

int BuildArchive(const std::vector<PackEntry>& entries, const PackOptions& options,
                 std::vector<unsigned char>* image, std::string* error) {
    image->clear();
    auto keep = [image](uint64_t offset, const unsigned char* bytes, size_t count, std::string*) {
        if (image->size() < offset + count) image->resize(size_t(offset + count));
        std::copy(bytes, bytes + count, image->begin() + ptrdiff_t(offset));
        return 0;
    };
    return WriteArchive(entries, options, keep, error);
}
