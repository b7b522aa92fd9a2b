// Archive images laid out byte by byte, independent of the packer's writer:
// the test places the header, the name entries and the records where it
// wants, so layouts and names the writer never makes can be read back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/file/archive_key.h"

namespace rawarchive {

typedef std::vector<unsigned char> Bytes;

const uint32_t NONE = 0xFFFFFFFFu;
const uint32_t ATTRIBUTE_DIRECTORY = 0x10;
const uint32_t ATTRIBUTE_FILE = 0x20;

class RawArchive {
public:
    Bytes plain;  // unscrambled

    void Put16(size_t at, uint32_t v) {
        Grow(at + 2);
        for (int k = 0; k < 2; k++) plain[at + size_t(k)] = static_cast<unsigned char>(v >> (8 * k));
    }
    void Put32(size_t at, uint32_t v) {
        Grow(at + 4);
        for (int k = 0; k < 4; k++) plain[at + size_t(k)] = static_cast<unsigned char>(v >> (8 * k));
    }
    void PutBytes(size_t at, const std::string& bytes) {
        Grow(at + bytes.size());
        for (size_t k = 0; k < bytes.size(); k++) plain[at + k] = static_cast<unsigned char>(bytes[k]);
    }

    void Header(uint16_t version, uint32_t tableSize, uint32_t dataStart, uint32_t tableOffset,
                uint32_t fileRecordOffset, uint32_t directoryRecordOffset) {
        PutBytes(0, "ZV");
        Put16(2, version);
        Put32(4, tableSize);
        Put32(8, dataStart);
        Put32(12, tableOffset);
        Put32(16, fileRecordOffset);
        Put32(20, directoryRecordOffset);
    }

    // A name entry with the units, parity and search name exactly as given
    // (searchName is padded with zero bytes to units x 4). Returns the offset
    // just past the display name's zero byte.
    size_t Name(size_t at, uint16_t units, uint16_t parity, const std::string& searchName,
                const std::string& display) {
        Put16(at, units);
        Put16(at + 2, parity);
        PutBytes(at + 4, std::string(size_t(units) * 4, '\0'));
        PutBytes(at + 4, searchName);
        PutBytes(at + 4 + size_t(units) * 4, display + std::string(1, '\0'));
        return at + 4 + size_t(units) * 4 + display.size() + 1;
    }

    // A 44-byte record (versions 2 and 3); the file times are left zero.
    void Record(size_t at, uint32_t nameOffset, uint32_t attributes, uint32_t offset, uint32_t size,
                uint32_t compressedSize) {
        Put32(at, nameOffset);
        Put32(at + 4, attributes);
        PutBytes(at + 8, std::string(24, '\0'));
        Put32(at + 32, offset);
        Put32(at + 36, size);
        Put32(at + 40, compressedSize);
    }

    void Directory(size_t at, uint32_t unused, uint32_t parent, uint32_t count, uint32_t first) {
        Put32(at, unused);
        Put32(at + 4, parent);
        Put32(at + 8, count);
        Put32(at + 12, first);
    }

    Bytes Scrambled() const {
        Bytes out = plain;
        ArchiveKey key;
        MakeArchiveKey(&key, nullptr);
        ScrambleArchiveBytes(out.data(), int(out.size()), 0, &key);
        return out;
    }

private:
    void Grow(size_t size) {
        if (plain.size() < size) plain.resize(size, 0);
    }
};

// The search form of a plain ASCII name, worked out here rather than by the
// reader: upper case, and units and parity over its bytes.
struct AsciiSearchName {
    uint16_t units;
    uint16_t parity;
    std::string form;
};

inline AsciiSearchName SearchNameOf(const std::string& name) {
    AsciiSearchName s;
    s.form = name;
    for (char& c : s.form)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    s.units = uint16_t((name.size() + 4) / 4);
    s.parity = 0;
    for (unsigned char c : s.form) s.parity = uint16_t(s.parity + c);
    return s;
}

}  // namespace rawarchive
