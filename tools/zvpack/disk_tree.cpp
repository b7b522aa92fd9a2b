#include "disk_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "archive_walk.h"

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

std::string RealPath(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return std::string();
    std::string result(real);
    std::free(real);
    return result;
}

int Inside(const std::string& real, const std::string& root) {
    if (root == "/") return real.size() > 1;
    return real.size() > root.size() && real.compare(0, root.size(), root) == 0 && real[root.size()] == '/';
}

PackEntry EntryFor(const std::string& name, const struct stat& info) {
    PackEntry entry{};
    entry.path = name;
    entry.directory = S_ISDIR(info.st_mode) ? 1 : 0;
    // Linux keeps no creation time in stat; the last write stands in.
    entry.writeTime = UnixTimeToFileTime(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
    entry.creationTime = entry.writeTime;
    entry.accessTime = UnixTimeToFileTime(info.st_atim.tv_sec, info.st_atim.tv_nsec);
    return entry;
}

int CollectBelow(Collector* c, const std::string& disk, const std::string& prefix);

// One directory entry at disk, packed as name.
int CollectOne(Collector* c, const std::string& disk, const std::string& name) {
    struct stat info;
    if (lstat(disk.c_str(), &info) != 0) {
        *c->error = "cannot read " + disk + ": " + std::strerror(errno);
        return -1;
    }
    std::string source = disk;
    if (S_ISLNK(info.st_mode)) {
        std::string real = RealPath(disk);
        if (real.empty() || stat(real.c_str(), &info) != 0) {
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
        if (S_ISDIR(info.st_mode)) {
            std::string packedAs =
                "link to a directory packed as \"" + real.substr(c->root == "/" ? 1 : c->root.size() + 1) + "\"";
            Skip(c, name, packedAs.c_str());
            return 0;
        }
        source = real;
    }
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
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
    DIR* directory = opendir(disk.c_str());
    if (directory == nullptr) {
        *c->error = "cannot list " + disk + ": " + std::strerror(errno);
        return -1;
    }
    std::vector<std::string> names;
    while (const dirent* d = readdir(directory))
        if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0) names.push_back(d->d_name);
    closedir(directory);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        if (CollectOne(c, disk + "/" + name, prefix + name) != 0) return -1;
    return 0;
}

}  // namespace

int CollectDirectory(const std::string& root, std::vector<PackEntry>* entries, std::string* error,
                     int sayWhatIsSkipped) {
    struct stat info;
    Collector c{RealPath(root), {}, entries, error, sayWhatIsSkipped};
    int found = stat(root.c_str(), &info) == 0;
    if (!found && errno == ENOENT) {
        *error = root + " does not exist";
        return -1;
    }
    if (!found || !S_ISDIR(info.st_mode) || c.root.empty()) {
        *error = "not a directory: " + root;
        return -1;
    }
    c.open.push_back(c.root);
    return CollectBelow(&c, root, "");
}

int OpenRegularFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}
