#include "disk_tree.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "archive_walk.h"
#include "platform/os/tool_file.h"

namespace {

struct Collector {
    std::string root;                 // the real path of the tree
    std::vector<std::string> open;    // real paths of the directories being walked
    std::vector<PackEntry>* entries;
    std::string* error;
    int sayWhatIsSkipped;
};

// name is the path the member would have had in the archive.
void Skip(const Collector* c, const std::string& name, const char* why) {
    if (c->sayWhatIsSkipped) std::fprintf(stderr, "zvpack: skipped \"%s\": %s\n", Printable(name).c_str(), why);
}

std::string RealPath(const std::string& path) { return OsRealPath(path.c_str()); }

int Inside(const std::string& real, const std::string& root) {
    if (root == "/") return real.size() > 1;
    return real.size() > root.size() && real.compare(0, root.size(), root) == 0 && real[root.size()] == '/';
}

PackEntry EntryFor(const std::string& name, const OsEntryStatus& info) {
    PackEntry entry{};
    entry.path = name;
    entry.directory = info.kind == OS_ENTRY_DIRECTORY ? 1 : 0;
    // Linux keeps no creation time; the last write stands in on every
    // system, so that one tree packs the same everywhere.
    entry.writeTime = UnixTimeToFileTime(info.writeTime.seconds, info.writeTime.nanoseconds);
    entry.creationTime = entry.writeTime;
    entry.accessTime = UnixTimeToFileTime(info.accessTime.seconds, info.accessTime.nanoseconds);
    return entry;
}

int CollectBelow(Collector* c, const std::string& disk, const std::string& prefix);

// One directory entry at disk, packed as name.
int CollectOne(Collector* c, const std::string& disk, const std::string& name) {
    OsEntryStatus info;
    if (OsEntryStatusOf(disk.c_str(), 0, &info) != 0) {
        *c->error = "cannot read " + disk + ": " + std::strerror(errno);
        return -1;
    }
    std::string source = disk;
    if (info.kind == OS_ENTRY_LINK) {
        std::string real = RealPath(disk);
        if (real.empty() || OsEntryStatusOf(real.c_str(), 1, &info) != 0) {
            Skip(c, name, "link leads nowhere");
            return 0;
        }
        if (std::find(c->open.begin(), c->open.end(), real) != c->open.end()) {
            Skip(c, name, "link leads back into a directory that holds it");
            return 0;
        }
        if (!Inside(real, c->root)) {
            Skip(c, name, "link leads outside the tree");
            return 0;
        }
        // Every directory inside the tree is packed under its own name; under
        // a link's name as well, links to links would multiply the archive
        // (each level of two links doubles it), so the link is left out.
        if (info.kind == OS_ENTRY_DIRECTORY) {
            std::string packedAs =
                "link to a directory packed as \"" + real.substr(c->root == "/" ? 1 : c->root.size() + 1) + "\"";
            Skip(c, name, packedAs.c_str());
            return 0;
        }
        source = real;
    }
    if (info.kind != OS_ENTRY_FILE && info.kind != OS_ENTRY_DIRECTORY) {
        Skip(c, name, "neither a file nor a directory");
        return 0;
    }
    PackEntry entry = EntryFor(name, info);
    if (!entry.directory) {
        entry.source = source;
        c->entries->push_back(std::move(entry));
        return 0;
    }
    c->entries->push_back(std::move(entry));
    c->open.push_back(RealPath(source));
    int result = CollectBelow(c, source, name + "/");
    c->open.pop_back();
    return result;
}

int CollectBelow(Collector* c, const std::string& disk, const std::string& prefix) {
    std::vector<std::string> names;
    if (OsListDirectory(disk.c_str(), &names) != 0) {
        *c->error = "cannot list " + disk + ": " + std::strerror(errno);
        return -1;
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        if (CollectOne(c, disk + "/" + name, prefix + name) != 0) return -1;
    return 0;
}

}  // namespace

int CollectDirectory(const std::string& root, std::vector<PackEntry>* entries, std::string* error,
                     int sayWhatIsSkipped) {
    OsEntryStatus info;
    Collector c{RealPath(root), {}, entries, error, sayWhatIsSkipped};
    int found = OsEntryStatusOf(root.c_str(), 1, &info) == 0;
    if (!found && errno == ENOENT) {
        *error = root + " does not exist";
        return -1;
    }
    if (!found || info.kind != OS_ENTRY_DIRECTORY || c.root.empty()) {
        *error = "not a directory: " + root;
        return -1;
    }
    c.open.push_back(c.root);
    return CollectBelow(&c, root, "");
}

OsFile* OpenRegularFile(const std::string& path) {
    OsFile* file = OsOpenForReading(path.c_str(), 0);
    if (file == nullptr) return nullptr;
    OsEntryStatus info;
    if (OsOpenFileStatus(file, &info) != 0 || info.kind != OS_ENTRY_FILE) {
        OsCloseFile(file);
        errno = EINVAL;
        return nullptr;
    }
    return file;
}
