// Archives built by the packer's writer for the reader tests, with helpers to
// damage them on purpose.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "archive_writer.h"
#include "framework/core/system_state.h"
#include "framework/diag/log.h"
#include "framework/file/archive.h"
#include "framework/file/archive_key.h"
#include "test_support.h"

namespace archivetest {

typedef std::vector<unsigned char> Bytes;

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Builds n bytes by repeating a text line whose number cycles through b.size() % 97, so the
// content repeats often and compresses well; the last line is cut so the size is exactly n. Each
// line depends only on how much came before, so Compressible(m) is a prefix of Compressible(n)
// whenever m < n.
inline Bytes Compressible(size_t n) {
    Bytes b;
    while (b.size() < n) {
        std::string line = "sample " + std::to_string(b.size() % 97) + " of a compressible member\n";
        b.insert(b.end(), line.begin(), line.end());
    }
    b.resize(n);
    return b;
}

// A linear congruential generator with a fixed seed, keeping the top 8 bits of each step, gives
// bytes with no short repeats that still come out the same on every call; a shorter result is
// always a prefix of a longer one.
inline Bytes Incompressible(size_t n) {
    Bytes b(n);
    uint32_t seed = 99;
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1664525u + 1013904223u;
        b[i] = static_cast<unsigned char>(seed >> 24);
    }
    return b;
}

// 2001-02-03 04:05:06 UTC as a Windows file time.
const uint64_t SAMPLE_TIME = (981173106ull + 11644473600ull) * 10000000ull;

// A plain file entry whose creation, access and write times all hold SAMPLE_TIME.
inline PackEntry File(const std::string& path, const Bytes& data) {
    PackEntry e;
    e.path = path;
    e.directory = 0;
    e.data = data;
    e.creationTime = e.accessTime = e.writeTime = SAMPLE_TIME;
    return e;
}

// Reuses File with empty data and only turns on the directory flag.
inline PackEntry Directory(const std::string& path) {
    PackEntry e = File(path, {});
    e.directory = 1;
    return e;
}

// The tree every reader test uses.
inline std::vector<PackEntry> SampleTree() {
    return {
        File("TestSound.wav", Compressible(5000)),
        File("A.WAV", Text("a wave")),
        File("A.B.WAV", Text("two dots")),
        File("noise.bin", Incompressible(3000)),
        File("empty.txt", {}),
        Directory("SE"),
        File("SE/TestSound.wav", Compressible(20000)),
        File("SE/Deep/inner.txt", Text("inner")),
        Directory("Empty"),
    };
}

// Starts from the default pack options and changes only the version and key. A build failure is
// reported through EXPECT with the writer's error text, and the test goes on with whatever image
// came back.
inline Bytes Pack(const std::vector<PackEntry>& entries, int version, int key) {
    PackOptions options = DefaultPackOptions();
    options.version = version;
    options.key = key;
    Bytes image;
    std::string error;
    EXPECT_EQ(BuildArchive(entries, options, &image, &error), 0) << error;
    return image;
}

// Picks the key Pack used, the fallback key for PACK_FALLBACK_KEY and otherwise the key made from
// no string, and scrambles the whole image from offset 0; the read tests use this to get the plain
// bytes of a packed image.
inline void Unscramble(Bytes* image, int key) {
    ArchiveKey k;
    if (key == PACK_FALLBACK_KEY) MakeFallbackArchiveKey(&k);
    else MakeArchiveKey(&k, nullptr);
    ScrambleArchiveBytes(image->data(), int(image->size()), 0, &k);
}

// Little-endian read; the caller keeps at + 3 inside b.
inline uint32_t Get32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

inline void Put32(Bytes* b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; k++) (*b)[at + size_t(k)] = static_cast<unsigned char>(v >> (8 * k));
}

// Where the parts of an unscrambled version 2/3 image lie.
struct Layout {
    // All four are byte offsets into the image; fileRecords and directoryRecords are stored
    // relative to the table, so LayoutOf adds table to them.
    size_t table, fileRecords, directoryRecords, dataStart;
};

inline Layout LayoutOf(const Bytes& plain) {
    Layout l;
    l.table = Get32(plain, 12);
    l.fileRecords = l.table + Get32(plain, 16);
    l.directoryRecords = l.table + Get32(plain, 20);
    l.dataStart = Get32(plain, 8);
    return l;
}

// The file record of the root entry with this display name (44-byte records).
inline size_t RootRecord(const Bytes& plain, const std::string& name) {
    Layout l = LayoutOf(plain);
    // The root is the first directory record: its record count sits at +8 and its first file
    // record, relative to fileRecords, at +12.
    uint32_t count = Get32(plain, l.directoryRecords + 8);
    uint32_t first = Get32(plain, l.directoryRecords + 12);
    for (uint32_t i = 0; i < count; i++) {
        size_t record = l.fileRecords + first + i * 44;
        // The first field of a file record is the offset of its name entry from the table start.
        size_t entry = l.table + Get32(plain, record);
        size_t units = plain[entry] | plain[entry + 1] << 8;
        // The display name follows the 4-byte entry header and a search form of units * 4 bytes;
        // with units = 1 it starts at entry + 8.
        if (std::strcmp(reinterpret_cast<const char*>(&plain[entry + 4 + units * 4]), name.c_str()) == 0) return record;
    }
    // With no match this records a failure and returns 0, so the caller then reads header bytes
    // rather than a record.
    ADD_FAILURE() << "no record " << name;
    return 0;
}

using LoggedTest = zt::LoggedTest;

}  // namespace archivetest
