#include "archive_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <thread>

#include "block_encoder.h"
#include "framework/file/archive_key.h"
#include "framework/file/archive_name.h"

namespace {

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
// inside the archive no longer than a full path may be.
int CheckSearchNames(const Node* directory, const std::string& path, std::string* error) {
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
        // A name ending in a two-byte lead byte would take the separator
        // after it as its second byte.
        if (child->directory && MakeArchiveSearchName((name + "/").c_str(), &key) != int(name.size())) {
            *error = "directory name cannot be followed by a separator (it ends in a two-byte lead byte): " + childPath;
            return -1;
        }
        std::string form(reinterpret_cast<const char*>(key.name), size_t(key.units) * 4);
        auto [it, added] = seen.emplace(form, name);
        if (!added) {
            *error = "names differ only in case: " + it->second + " and " + name;
            return -1;
        }
        if (child->directory && CheckSearchNames(child.get(), childPath, error) != 0) return -1;
    }
    return 0;
}

size_t Align4(size_t n) { return (n + 3) & ~size_t(3); }

// The coded form of every member, made on several threads at once (each takes
// the next member not yet taken); the archive's bytes do not depend on the
// number of threads.
std::map<const PackEntry*, std::vector<unsigned char>> EncodeMembers(const std::vector<PackEntry>& entries,
                                                                     const PackOptions& options) {
    std::map<const PackEntry*, std::vector<unsigned char>> coded;
    std::vector<std::pair<const PackEntry*, std::vector<unsigned char>*>> work;
    if (options.version < 2 || !options.compress) return coded;
    for (const PackEntry& entry : entries)
        if (!entry.directory && !entry.data.empty() && entry.data.size() <= size_t(INT_MAX))
            work.emplace_back(&entry, &coded[&entry]);
    // Largest first, so that one big member does not start last.
    std::sort(work.begin(), work.end(),
              [](const auto& a, const auto& b) { return a.first->data.size() > b.first->data.size(); });
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t k; (k = next.fetch_add(1)) < work.size();)
            BlockEncodeLevel(work[k].first->data.data(), work[k].first->data.size(), options.level, work[k].second);
    };
    unsigned threads = options.threads > 0 ? unsigned(options.threads) : std::thread::hardware_concurrency();
    if (threads == 0) threads = 1;
    if (threads > work.size()) threads = unsigned(work.size());
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; t++) pool.emplace_back(worker);
    worker();
    for (std::thread& thread : pool) thread.join();
    return coded;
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

int BuildArchive(const std::vector<PackEntry>& entries, const PackOptions& options,
                 std::vector<unsigned char>* image, std::string* error) {
    if (options.version < 0 || options.version > 3) {
        *error = "version must be 0 to 3";
        return -1;
    }
    Node root;
    root.directory = 1;
    for (const PackEntry& entry : entries)
        if (AddPath(&root, entry, error) != 0) return -1;
    if (CheckSearchNames(&root, "", error) != 0) return -1;
    std::map<const PackEntry*, std::vector<unsigned char>> coded = EncodeMembers(entries, options);

    // Directories in breadth-first order: each one's records are contiguous.
    std::vector<Node*> directories{&root};
    for (size_t d = 0; d < directories.size(); d++)
        for (auto& [name, child] : directories[d]->children)
            if (child->directory) {
                child->directoryIndex = uint32_t(directories.size());
                directories.push_back(child.get());
            }

    const size_t recordSize = options.version >= 2 ? 44 : 40;
    std::vector<unsigned char> names;
    std::vector<unsigned char> records;
    std::vector<unsigned char> directoryRecords(directories.size() * 16);
    std::vector<unsigned char> data;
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
            const std::vector<unsigned char>& bytes = entry->data;
            if (bytes.size() > size_t(INT_MAX) || data.size() > size_t(INT_MAX)) {
                *error = "archive too large";
                return -1;
            }
            uint32_t compressedSize = PLAIN;
            auto found = coded.find(entry);
            static const std::vector<unsigned char> none;
            const std::vector<unsigned char>& encoded = found != coded.end() ? found->second : none;
            if (!encoded.empty() && encoded.size() < bytes.size()) compressedSize = uint32_t(encoded.size());
            PutLe32(records, r + 32, uint32_t(data.size()));
            PutLe32(records, r + 36, uint32_t(bytes.size()));
            if (recordSize == 44) PutLe32(records, r + 40, compressedSize);
            if (compressedSize != PLAIN) data.insert(data.end(), encoded.begin(), encoded.end());
            else data.insert(data.end(), bytes.begin(), bytes.end());
        }
    }

    const size_t headerSize = 24;
    size_t fileRecordOffset = names.size();
    size_t directoryRecordOffset = fileRecordOffset + records.size();
    size_t tableSize = directoryRecordOffset + directoryRecords.size();
    size_t dataStart = headerSize + tableSize;
    if (dataStart + data.size() > size_t(INT_MAX)) {
        *error = "archive too large";
        return -1;
    }
    image->assign(dataStart, 0);
    (*image)[0] = 'Z';
    (*image)[1] = 'V';
    PutLe16(*image, 2, uint32_t(options.version));
    PutLe32(*image, 4, uint32_t(tableSize));
    PutLe32(*image, 8, uint32_t(dataStart));
    PutLe32(*image, 12, uint32_t(headerSize));
    PutLe32(*image, 16, uint32_t(fileRecordOffset));
    PutLe32(*image, 20, uint32_t(directoryRecordOffset));
    std::copy(names.begin(), names.end(), image->begin() + ptrdiff_t(headerSize));
    std::copy(records.begin(), records.end(), image->begin() + ptrdiff_t(headerSize + fileRecordOffset));
    std::copy(directoryRecords.begin(), directoryRecords.end(), image->begin() + ptrdiff_t(headerSize + directoryRecordOffset));
    image->insert(image->end(), data.begin(), data.end());

    ArchiveKey key;
    if (options.key == PACK_FALLBACK_KEY) MakeFallbackArchiveKey(&key);
    else MakeArchiveKey(&key, options.keyText);
    ScrambleArchiveBytes(image->data(), int(image->size()), 0, &key);
    return 0;
}

int CollectDirectory(const std::string& root, std::vector<PackEntry>* entries, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code code;
    if (!fs::is_directory(root, code)) {
        *error = "not a directory: " + root;
        return -1;
    }
    fs::recursive_directory_iterator it(root, code), end;
    for (; !code && it != end; it.increment(code)) {
        const fs::path& path = it->path();
        struct stat info;
        if (stat(path.c_str(), &info) != 0) {
            *error = "cannot read " + path.string();
            return -1;
        }
        PackEntry entry;
        entry.path = fs::relative(path, root).generic_string();
        entry.directory = S_ISDIR(info.st_mode) ? 1 : 0;
        // Linux keeps no creation time in stat; the last write stands in.
        entry.writeTime = UnixTimeToFileTime(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
        entry.creationTime = entry.writeTime;
        entry.accessTime = UnixTimeToFileTime(info.st_atim.tv_sec, info.st_atim.tv_nsec);
        if (!entry.directory) {
            std::ifstream in(path, std::ios::binary);
            if (!in) {
                *error = "cannot read " + path.string();
                return -1;
            }
            entry.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        entries->push_back(std::move(entry));
    }
    if (code) {
        *error = "cannot list " + root + ": " + code.message();
        return -1;
    }
    return 0;
}
