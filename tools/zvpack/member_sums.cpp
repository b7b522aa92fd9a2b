#include "member_sums.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

const char HEADER[] = "zvpack sums 1";

std::string EscapePath(const std::string& path) {
    std::string out;
    for (unsigned char c : path) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7F) {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02X", c);
            out += code;
        } else {
            out += char(c);
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

int UnescapePath(const std::string& text, std::string* path) {
    path->clear();
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '\\') {
            *path += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            *path += '\\';
            i++;
            continue;
        }
        if (i + 3 >= text.size() || text[i + 1] != 'x' || HexDigit(text[i + 2]) < 0 || HexDigit(text[i + 3]) < 0)
            return -1;
        *path += char(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
        i += 3;
    }
    return path->empty() ? -1 : 0;
}

// "CRC SIZE PATH" into sum, or -1.
int ParseLine(const std::string& line, MemberSum* sum) {
    if (line.size() < 12 || line[8] != ' ') return -1;
    uint32_t crc = 0;
    for (int k = 0; k < 8; k++) {
        int digit = HexDigit(line[size_t(k)]);
        if (digit < 0) return -1;
        crc = crc << 4 | uint32_t(digit);
    }
    size_t at = 9;
    uint64_t size = 0;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9' && size <= uint64_t(INT_MAX))
        size = size * 10 + uint64_t(line[at++] - '0');
    if (at == 9 || at >= line.size() || line[at] != ' ' || size > uint64_t(INT_MAX)) return -1;
    sum->crc = crc;
    sum->size = uint32_t(size);
    return UnescapePath(line.substr(at + 1), &sum->path);
}

}  // namespace

uint32_t MemberCrc(uint32_t crc, const unsigned char* bytes, size_t count) {
    // zlib takes at most 4 GiB - 1 bytes per call.
    while (count > 0) {
        uInt piece = uInt(std::min<size_t>(count, 1u << 30));
        crc = uint32_t(crc32(uLong(crc), bytes, piece));
        bytes += piece;
        count -= piece;
    }
    return crc;
}

std::string SumsPathFor(const std::string& archive) { return archive + ".sums"; }

std::string FormatSums(std::vector<MemberSum> sums) {
    std::sort(sums.begin(), sums.end(), [](const MemberSum& a, const MemberSum& b) { return a.path < b.path; });
    std::string text = std::string(HEADER) + "\n";
    for (const MemberSum& sum : sums) {
        char numbers[32];
        std::snprintf(numbers, sizeof numbers, "%08X %u ", unsigned(sum.crc), unsigned(sum.size));
        text += numbers + EscapePath(sum.path) + "\n";
    }
    return text;
}

int ParseSums(const std::string& text, std::map<std::string, MemberSum>* sums, std::string* error) {
    sums->clear();
    size_t start = 0;
    for (int number = 1; start < text.size(); number++) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        MemberSum sum;
        if (number == 1 ? line != HEADER : ParseLine(line, &sum) != 0 || !sums->emplace(sum.path, sum).second) {
            *error = "line " + std::to_string(number) + " is not a line of a checksum list";
            return -1;
        }
    }
    if (start == 0) {
        *error = "empty checksum list";
        return -1;
    }
    return 0;
}
