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

// The list at path, for an archive of files file members: 1 when there is
// one (read into sums), 0 when there is none, -1 (said on standard error)
// when it is not a regular file, is larger than a list of that many members
// can be, or cannot be read or parsed.
int LoadSumsFile(const std::string& path, uint32_t files, std::map<std::string, MemberSum>* sums);

// Members read back against a list, one at a time: listed holds the lines
// not met yet, and the counts say how the others fared.
struct SumsCheck {
    int present;  // 0 when there is no list
    std::map<std::string, MemberSum> listed;
    size_t matched;
    size_t differs;       // listed with another size or CRC-32
    size_t otherSize;     // of those, with another size
    size_t notListed;
};

enum SumVerdict { SUM_MATCHES, SUM_DIFFERS, SUM_NOT_LISTED };

// LoadSumsFile into a check: 0 (present says whether there was a list), or
// -1 (said) when the list is there but cannot be used.
int LoadSumsCheck(const std::string& path, uint32_t files, SumsCheck* check);

SumVerdict CheckMemberSum(SumsCheck* check, const std::string& path, uint32_t size, uint32_t crc);
// A member that could not be read whole: its line is neither matched nor
// left over as one whose member is missing.
void ForgetMemberSum(SumsCheck* check, const std::string& path);

// 1 when the list describes another archive rather than damage to this one:
// not one member matches it, and names or sizes disagree as well (damage to
// the data alone leaves the names and sizes the list has).
int SumsBelongElsewhere(const SumsCheck& check);
