// Writing archives: a list of entries (from a directory tree or made up by a
// test) becomes a scrambled archive, in memory or written out piece by piece,
// that the framework's reader opens.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "member_sums.h"

struct PackEntry {
    std::string path;                 // relative, "/" between components
    int directory;                    // 1 for a directory
    std::vector<unsigned char> data;  // a file's contents
    uint64_t creationTime;            // Windows file times (100 ns since 1601)
    uint64_t accessTime;
    uint64_t writeTime;
    std::string source = {};          // when set, the file the contents are read from at packing time
};

enum PackKey { PACK_DEFAULT_KEY = 0, PACK_FALLBACK_KEY = 1 };

struct PackOptions {
    int version;          // 0 to 3; versions 0 and 1 store every member plain
    int compress;         // block-code members that get smaller by it
    int level;            // BLOCK_ENCODE_BEST or BLOCK_ENCODE_FAST
    int threads;          // members coded at once; 0 for one per processor
    int key;              // PackKey
    const char* keyText;  // with PACK_DEFAULT_KEY: null for the default key
};

PackOptions DefaultPackOptions(void);

// Parent directories missing from entries are added. Fails (with a message)
// on paths the reader could not address - names longer than 255 bytes or
// holding "\", paths longer than 255 bytes, directory names ending in a
// two-byte lead byte, two names of one directory that differ only in ASCII
// case - and on archives of 2 GiB or more.
int BuildArchive(const std::vector<PackEntry>& entries, const PackOptions& options,
                 std::vector<unsigned char>* image, std::string* error);

// Receives count scrambled bytes that belong at offset of the archive; 0, or
// -1 (with a message in error) to stop.
typedef std::function<int(uint64_t offset, const unsigned char* bytes, size_t count, std::string* error)>
    ArchiveSink;

// Told of a file left out: its path in the archive and why.
typedef std::function<void(const std::string& path, const std::string& why)> SkipWarning;

// The same, handing the archive to sink as it is made: the members' data in
// order, then the header and the table at offset 0. Only the members being
// coded (one per thread) are held in memory at once, read from their source
// when they have one. With sums, each file member's path, size and CRC-32
// are added to it. A source that is gone (or can no longer be opened for
// reading) when its turn comes is left out of the archive, its record
// dropped from the table, and warn is told; any other read failure fails.
int WriteArchive(const std::vector<PackEntry>& entries, const PackOptions& options, const ArchiveSink& sink,
                 std::string* error, std::vector<MemberSum>* sums = nullptr, const SkipWarning& warn = {});

uint64_t UnixTimeToFileTime(int64_t seconds, int64_t nanoseconds);
