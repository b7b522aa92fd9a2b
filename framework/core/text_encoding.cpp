/*
 * Picks a decoder for each codec from a small table and converts texts between the current
 * encoding and UTF-8. In UTF-8 mode each character is decoded with DecodeUtf8 and written again
 * with EncodeUtf8, and in Shift-JIS mode the OS code-page converter does the work. TextForLog
 * converts the other way, toward Shift-JIS, for the log.
 */
#include "framework/core/text_encoding.h"

#include "framework/core/utf8.h"
#include "platform/os/code_page.h"
#include "zavik/zavik.h"

TextEncodingState g_TextEncoding;

enum : uint32_t { CODE_PAGE_REPLACEMENT = 0x30FB };

int SetTextEncoding(int encoding) {
    // Any other value is refused and leaves the encoding as it was.
    if (encoding != ZV_ENCODING_SHIFT_JIS && encoding != ZV_ENCODING_UTF8) return -1;
    g_TextEncoding.encoding = encoding;
    return 0;
}

int GetTextEncoding(void) { return g_TextEncoding.encoding; }

int TextCodecOfCharset(int charsetIndex) {
    if (g_TextEncoding.encoding == ZV_ENCODING_UTF8) return TEXT_CODEC_UTF8;
    return charsetIndex == 2 ? TEXT_CODEC_KOREAN : TEXT_CODEC_SHIFT_JIS;
}

namespace {

int IsShiftJisLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
// In this code page every byte from 0x80 up leads a two-byte character, unlike the Shift-JIS
// ranges above.
int IsKoreanLead(uint8_t b) { return b >= 0x80; }

// A lead byte and the byte after it are one character; a lead byte at the
// very end stands alone.
int DecodeCodePage(int codePage, int (*isLead)(uint8_t), const uint8_t* text, int length, uint32_t* codePoint) {
    // A lead byte with no byte after it is decoded alone, so the decoder never reads past length.
    int bytes = isLead(text[0]) && length > 1 ? 2 : 1;
    if (!OsDecodeCodePageCharacter(codePage, text, bytes, codePoint)) *codePoint = CODE_PAGE_REPLACEMENT;
    return bytes;
}

int DecodeShiftJis(const uint8_t* text, int length, uint32_t* codePoint) {
    return DecodeCodePage(OS_CP_SHIFT_JIS, IsShiftJisLead, text, length, codePoint);
}

int DecodeKorean(const uint8_t* text, int length, uint32_t* codePoint) {
    return DecodeCodePage(OS_CP_KOREAN, IsKoreanLead, text, length, codePoint);
}

struct CodecRow {
    int codec;
    int (*decode)(const uint8_t* text, int length, uint32_t* codePoint);
};
const CodecRow kCodecs[] = {
    {TEXT_CODEC_SHIFT_JIS, DecodeShiftJis},
    {TEXT_CODEC_KOREAN, DecodeKorean},
    {TEXT_CODEC_UTF8, DecodeUtf8},
};

// UTF-8 written again character by character, so that what leaves is
// well-formed whatever came in.
int CleanUtf8(const char* text, char* out, int size) {
    const uint8_t* in = reinterpret_cast<const uint8_t*>(text);
    int length = 0, left = 0;
    while (in[left] != 0) ++left;
    int o = 0;
    while (length < left) {
        uint32_t codePoint;
        length += DecodeUtf8(in + length, left - length, &codePoint);
        char bytes[4];
        int n = EncodeUtf8(codePoint, bytes);
        // The >= keeps one byte for the terminator. With size 4, 'é' (2 bytes) and then 'a' (1
        // byte) end at o = 3 and fit, but one more byte would give -1.
        if (o + n >= size) {
            out[o] = '\0';
            return -1;
        }
        for (int i = 0; i < n; ++i) out[o++] = bytes[i];
    }
    out[o] = '\0';
    return o;
}

}  // namespace

int DecodeCharacter(int codec, const uint8_t* text, int length, uint32_t* codePoint) {
    for (const CodecRow& row : kCodecs)
        if (row.codec == codec) return row.decode(text, length, codePoint);
    *codePoint = text[0];
    return 1;
}

int TextToUtf8(const char* text, char* out, int size) {
    // A size of 0 or less returns before out is touched, since there is no room even for the
    // terminator.
    if (size <= 0) return -1;
    if (g_TextEncoding.encoding == ZV_ENCODING_UTF8) return CleanUtf8(text, out, size);
    return OsConvertText(OS_CP_SHIFT_JIS, OS_CP_UTF8, text, out, size);
}

int Utf8ToText(const char* utf8, char* out, int size) {
    if (size <= 0) return -1;
    if (g_TextEncoding.encoding == ZV_ENCODING_UTF8) return CleanUtf8(utf8, out, size);
    return OsConvertText(OS_CP_UTF8, OS_CP_SHIFT_JIS, utf8, out, size);
}

const char* TextForLog(const char* text, char* buffer, int size) {
    if (text == nullptr) return "";
    // In Shift-JIS mode the caller's own pointer comes back and buffer is left alone.
    if (g_TextEncoding.encoding != ZV_ENCODING_UTF8) return text;
    OsConvertText(OS_CP_UTF8, OS_CP_SHIFT_JIS, text, buffer, size);
    return buffer;
}
