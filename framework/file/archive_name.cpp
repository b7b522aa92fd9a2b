/*
 * Sorts the bytes of archive names into one- and two-byte Shift-JIS characters. On that rests the
 * upper-casing, search-name conversion and wildcard matching used by lookups and listings, so that
 * a trail byte is never taken for a separator, letter or wildcard.
 */
#include "framework/file/archive_name.h"

#include <cstring>

#include "framework/core/text_encoding.h"
#include "zavik/zavik.h"

int IsShiftJisLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

int ArchiveCharBytes(const unsigned char* p) {
    if (!IsShiftJisLeadByte(p[0]) || p[1] < 0x40 || p[1] > 0xFC || p[1] == 0x7F) return 1;
    return p[1] == '\\' && GetTextEncoding() == ZV_ENCODING_UTF8 ? 1 : 2;
}

int MakeArchiveSearchName(const char* text, ArchiveSearchName* out) {
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    int length = 0;
    int i = 0;
    std::memset(out->name, 0, sizeof(out->name));
    // Only a byte that starts a character is tested as a separator, because a two-byte character's
    // trail is stepped over whole.
    while (in[i] != 0 && in[i] != '\\' && in[i] != '/') {
        int bytes = ArchiveCharBytes(in + i);
        if (length + bytes > ARCHIVE_NAME_MAX_LENGTH) return -1;
        for (int k = 0; k < bytes; k++) {
            unsigned char b = in[i + k];
            if (bytes == 1 && b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 'a' + 'A');
            out->name[length++] = b;
        }
        i += bytes;
    }
    // Units count 4-byte words that include at least one zero byte: length 3 gives 1 unit, length
    // 4 gives 2, and length 255 gives 64.
    out->units = static_cast<uint16_t>((length + 4) / 4);
    uint16_t parity = 0;
    // The parity sums the stored, upper-cased bytes and wraps at 16 bits.
    for (int k = 0; k < length; k++) parity = static_cast<uint16_t>(parity + out->name[k]);
    out->parity = parity;
    // The separator that ended the name is not counted, so the caller steps past it.
    return i;
}

void UpperCaseArchiveText(char* text) {
    unsigned char* p = reinterpret_cast<unsigned char*>(text);
    while (*p != 0) {
        if (ArchiveCharBytes(p) == 2) {
            p += 2;
            continue;
        }
        if (*p >= 'a' && *p <= 'z') *p = static_cast<unsigned char>(*p - 'a' + 'A');
        p++;
    }
}

// A two-byte pattern character must equal the name's next two bytes. A "*" jumps to the first
// occurrence of the following pattern byte, so "*A" against "BAA" stops at the first A, leaves the
// last A unmatched and fails.
int MatchArchivePattern(const char* pattern, const char* name) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pattern);
    const unsigned char* n = reinterpret_cast<const unsigned char*>(name);
    for (;;) {
        if (*p == 0) return *n == 0;
        if (*n == 0 && *p != '*') return 0;
        if (ArchiveCharBytes(p) == 2) {
            if (n[0] != p[0] || n[1] != p[1]) return 0;
            p += 2;
            n += 2;
        } else if (*p == '?') {
            p++;
            n++;
        } else if (*p == '*') {
            while (*p == '*') p++;
            if (*p == 0) return 1;
            const unsigned char* found = reinterpret_cast<const unsigned char*>(
                std::strchr(reinterpret_cast<const char*>(n), *p));
            if (found == nullptr) return 0;
            n = found + 1;
            p++;
        } else {
            if (*n != *p) return 0;
            p++;
            n++;
        }
        // Checked after each step so that a pattern and name that end together match, and one that
        // runs out first does not.
        if (*p == 0) return *n == 0;
        if (*n == 0) return 0;
    }
}
