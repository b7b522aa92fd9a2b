/*
 * Writes, reads and consults the checksum list beside an archive. FormatSums sorts the sums by
 * path and escapes each path. ParseSums checks the header line, then parses each later line into a
 * map keyed by path. LoadSumsFile caps how much it reads by the archive's member count before
 * parsing. While members are read back, CheckMemberSum takes each matching line out of the list
 * and counts how it fared; SumsBelongElsewhere weighs those counts once every member has been
 * checked.
 */
#include "member_sums.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "archive_walk.h"
#include "platform/os/tool_file.h"

namespace {

// ParseSums compares the first line with this exactly, and sizeof HEADER (14, with the terminator)
// covers that line and its newline.
const char HEADER[] = "zvpack sums 1";
// The longest line of a member: 8 hex digits, a size of up to 10 digits, a
// path of up to 255 bytes each written as up to 4 characters, two spaces
// and the line's end.
const uint64_t LONGEST_LINE = 8 + 1 + 10 + 1 + 255 * 4 + 1;

// A backslash is doubled and control bytes become uppercase \xHH, while bytes from 0x80 up pass
// unchanged. A tab (0x09) becomes "\x09", which at 4 characters is the most any byte takes.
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

// Undoes EscapePath and also accepts lowercase hex digits. A backslash that starts neither "\\"
// nor a full \xHH gives -1, and so does an empty path.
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
        // i + 3 must still be inside the text, so "\x4" at the end is refused rather than read
        // past.
        if (i + 3 >= text.size() || text[i + 1] != 'x' || HexDigit(text[i + 2]) < 0 || HexDigit(text[i + 3]) < 0)
            return -1;
        *path += char(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
        i += 3;
    }
    return path->empty() ? -1 : 0;
}

// "CRC SIZE PATH" into sum, or -1.
int ParseLine(const std::string& line, MemberSum* sum) {
    // 12 is the shortest possible line: 8 hex digits, a space, one digit, a space and a one-byte
    // path.
    if (line.size() < 12 || line[8] != ' ') return -1;
    uint32_t crc = 0;
    for (int k = 0; k < 8; k++) {
        int digit = HexDigit(line[size_t(k)]);
        if (digit < 0) return -1;
        crc = crc << 4 | uint32_t(digit);
    }
    size_t at = 9;
    uint64_t size = 0;
    // The digits stop being added once size passes INT_MAX, so size cannot overflow. The check
    // below then refuses the line, so "2147483648" is not accepted.
    while (at < line.size() && line[at] >= '0' && line[at] <= '9' && size <= uint64_t(INT_MAX))
        size = size * 10 + uint64_t(line[at++] - '0');
    if (at == 9 || at >= line.size() || line[at] != ' ' || size > uint64_t(INT_MAX)) return -1;
    sum->crc = crc;
    sum->size = uint32_t(size);
    return UnescapePath(line.substr(at + 1), &sum->path);
}

}  // namespace

// Pieces of 1 GiB stay under zlib's limit, so 3 GiB takes three calls.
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
    // Sorting compares the paths byte by byte, so the same members give the same text in whatever
    // order they come.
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
    // A final newline ends the loop, since start reaches the text's size, and a last line without
    // one is still read. An empty line in between fails ParseLine, and a repeated path fails
    // emplace.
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
    // start stays 0 only when the text is empty.
    if (start == 0) {
        *error = "empty checksum list";
        return -1;
    }
    return 0;
}

int LoadSumsFile(const std::string& path, uint32_t files, std::map<std::string, MemberSum>* sums) {
    // Non-blocking: a FIFO put in the list's place is refused, not waited on.
    OsFile* file = OsOpenForReading(path.c_str(), 1);
    // A missing list is not an error and prints nothing.
    if (file == nullptr && errno == ENOENT) return 0;
    const std::string shown = Printable(path);
    OsEntryStatus info;
    if (file == nullptr || OsOpenFileStatus(file, &info) != 0) {
        std::fprintf(stderr, "zvpack: cannot read %s: %s\n", shown.c_str(), std::strerror(errno));
        if (file != nullptr) OsCloseFile(file);
        return -1;
    }
    if (info.kind != OS_ENTRY_FILE) {
        std::fprintf(stderr, "zvpack: %s is not a regular file\n", shown.c_str());
        OsCloseFile(file);
        return -1;
    }
    // Read no more than a list of this archive can hold, plus one byte to
    // see that it holds more.
    const uint64_t most = sizeof HEADER + uint64_t(files) * LONGEST_LINE;
    std::string text;
    char buffer[1 << 16];
    int64_t n = 0;
    while (text.size() <= most && (n = OsReadFile(file, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
    // errno is saved before OsCloseFile, which could change it.
    int error = errno;
    OsCloseFile(file);
    if (n < 0) {
        std::fprintf(stderr, "zvpack: cannot read %s: %s\n", shown.c_str(), std::strerror(error));
        return -1;
    }
    if (text.size() > most) {
        std::fprintf(stderr, "zvpack: %s is larger than a checksum list of %u files can be\n", shown.c_str(), unsigned(files));
        return -1;
    }
    std::string why;
    if (ParseSums(text, sums, &why) != 0) {
        std::fprintf(stderr, "zvpack: %s: %s\n", shown.c_str(), why.c_str());
        return -1;
    }
    return 1;
}

int LoadSumsCheck(const std::string& path, uint32_t files, SumsCheck* check) {
    int loaded = LoadSumsFile(path, files, &check->listed);
    // present is set only when a list was actually read.
    check->present = loaded == 1;
    return loaded < 0 ? -1 : 0;
}

void ForgetMemberSum(SumsCheck* check, const std::string& path) { check->listed.erase(path); }

SumVerdict CheckMemberSum(SumsCheck* check, const std::string& path, uint32_t size, uint32_t crc) {
    auto listed = check->listed.find(path);
    if (listed == check->listed.end()) {
        check->notListed++;
        return SUM_NOT_LISTED;
    }
    int sameSize = listed->second.size == size, same = sameSize && listed->second.crc == crc;
    // Taking the line out leaves in listed only the lines whose members never came.
    check->listed.erase(listed);
    if (same) {
        check->matched++;
        return SUM_MATCHES;
    }
    check->differs++;
    if (!sameSize) check->otherSize++;
    return SUM_DIFFERS;
}

int SumsBelongElsewhere(const SumsCheck& check) {
    // A present list with no match and one unlisted member gives 1. If every member is listed with
    // its size and only the CRCs differ, it gives 0, which reads as damage.
    return check.present && check.matched == 0 && (check.notListed > 0 || check.otherSize > 0 || !check.listed.empty());
}
