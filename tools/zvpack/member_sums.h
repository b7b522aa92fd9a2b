// The checksum list beside an archive (ARCHIVE.sums): each file member's path,
// size and CRC-32 of its contents, as create read them. The archive format
// has no room for checksums, and its structure cannot show compressed data
// altered into other valid data; verify reads every member back and compares.
//
// The list is text: a first line "zvpack sums 1", then one line per file
// member sorted by path, "CRC SIZE PATH" with the CRC as 8 hex digits and the
// path "/"-separated, "\" written as "\\" and bytes below 0x20 or 0x7F as \xHH.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct MemberSum {
    std::string path;
    uint32_t size;
    uint32_t crc;
};

// CRC-32 (the one of zlib and PNG) of count bytes, continued from crc (0 to start).
uint32_t MemberCrc(uint32_t crc, const unsigned char* bytes, size_t count);

std::string SumsPathFor(const std::string& archive);

// The list's text, its lines sorted by path.
std::string FormatSums(std::vector<MemberSum> sums);

// Reads the text of a list into sums keyed by path; -1 with a message naming
// the first line that is not one of the list's.
int ParseSums(const std::string& text, std::map<std::string, MemberSum>* sums, std::string* error);
