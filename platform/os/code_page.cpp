#include "platform/os/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace {

const char* IconvName(int codePage) {
    switch (codePage) {
    case OS_CP_SHIFT_JIS:
        return "CP932";
    case OS_CP_KOREAN:
        return "CP949";
    case OS_CP_UTF8:
        return "UTF-8";
    default:
        return nullptr;
    }
}

// Opened on first use and kept: text drawing decodes every frame.
struct CharacterDecoder {
    int codePage;
    iconv_t toUtf32;
    bool opened;
};
CharacterDecoder g_Decoders[] = {{OS_CP_SHIFT_JIS, iconv_t(-1), false}, {OS_CP_KOREAN, iconv_t(-1), false}};

iconv_t DecoderFor(int codePage) {
    for (CharacterDecoder& d : g_Decoders) {
        if (d.codePage != codePage) continue;
        if (!d.opened) {
            d.toUtf32 = iconv_open("UTF-32LE", IconvName(codePage));
            d.opened = true;
        }
        return d.toUtf32;
    }
    return iconv_t(-1);
}

}  // namespace

int OsDecodeCodePageCharacter(int codePage, const uint8_t* bytes, int length, uint32_t* codePoint) {
    if (bytes == nullptr || codePoint == nullptr || length < 1 || length > 2) return 0;
    iconv_t cd = DecoderFor(codePage);
    if (cd == iconv_t(-1)) return 0;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[2];
    memcpy(in, bytes, (size_t)length);
    char out[8];
    char* inPointer = in;
    char* outPointer = out;
    size_t inLeft = (size_t)length, outLeft = sizeof out;
    if (iconv(cd, &inPointer, &inLeft, &outPointer, &outLeft) == size_t(-1) || inLeft != 0 || outLeft != 4) return 0;
    uint8_t* u = reinterpret_cast<uint8_t*>(out);
    *codePoint = (uint32_t)u[0] | (uint32_t)u[1] << 8 | (uint32_t)u[2] << 16 | (uint32_t)u[3] << 24;
    return 1;
}

int OsConvertText(int fromCodePage, int toCodePage, const char* text, char* out, int size) {
    if (out == nullptr || size <= 0) return -1;
    out[0] = '\0';
    const char* from = IconvName(fromCodePage);
    const char* to = IconvName(toCodePage);
    if (text == nullptr || from == nullptr || to == nullptr) return -1;
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return -1;
    char* in = const_cast<char*>(text);
    size_t inLeft = strlen(text);
    char* o = out;
    size_t outLeft = (size_t)size - 1;
    int result = 0;
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &o, &outLeft) != size_t(-1)) break;
        if (errno == E2BIG || outLeft == 0) {
            result = -1;
            break;
        }
        // EILSEQ or EINVAL: the character (or the rest of a cut one) is
        // given up for a '?', and the conversion goes on after its first
        // byte, or after the whole sequence of a UTF-8 character.
        *o++ = '?';
        --outLeft;
        do {
            ++in;
            --inLeft;
        } while (fromCodePage == OS_CP_UTF8 && inLeft > 0 && (static_cast<uint8_t>(*in) & 0xC0) == 0x80);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // The state of a converter that was left mid-way is written out too.
    if (result == 0 && iconv(cd, nullptr, nullptr, &o, &outLeft) == size_t(-1)) result = -1;
    *o = '\0';
    iconv_close(cd);
    return result == 0 ? (int)(o - out) : -1;
}
