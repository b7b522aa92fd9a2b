// Names inside an archive: the search form that lookups compare, and the
// wildcard match of directory listings.
#pragma once

#include <cstdint>

// A name of up to 255 bytes takes at most 64 units (256 bytes); the buffer
// keeps four more zero bytes so that a search name is always terminated.
enum { ARCHIVE_NAME_MAX_LENGTH = 255, ARCHIVE_SEARCH_NAME_SIZE = 260 };

// A name in upper case, padded with zero bytes to units × 4 bytes (at least
// one zero byte), with the 16-bit wrapping sum of its bytes as parity.
struct ArchiveSearchName {
    uint16_t units;
    uint16_t parity;
    unsigned char name[ARCHIVE_SEARCH_NAME_SIZE];
};

// Converts the name up to its end or the first "\" or "/" that is a
// separator. ASCII a-z become A-Z; a two-byte character (see
// ArchiveCharBytes) is copied unchanged. Returns the bytes of text consumed,
// or -1 when the name is longer than ARCHIVE_NAME_MAX_LENGTH.
int MakeArchiveSearchName(const char* text, ArchiveSearchName* out);

int IsShiftJisLeadByte(unsigned char b);

// Bytes of the character at p in a name or path inside an archive: 2 for a
// Shift-JIS lead byte followed by a trail byte (0x40-0xFC but 0x7F), else 1,
// so that "/" always separates. A "\" is a trail byte (the second half of 表)
// except in UTF-8 (SetTextEncoding), where no byte of a character is ASCII
// and a path splits at every separator, whatever byte comes before it.
int ArchiveCharBytes(const unsigned char* p);

// Upper-cases ASCII letters in place, leaving two-byte characters alone.
void UpperCaseArchiveText(char* text);

// The wildcard rules of archive listings: "?" one byte, "*" up to the first
// occurrence of the next pattern byte (no backtracking), two-byte characters
// compared whole. 1 when name matches pattern.
int MatchArchivePattern(const char* pattern, const char* name);
