/*
 * Decodes and encodes single UTF-8 characters. The decoder looks up the lead byte's row in a range
 * table, which gives the length of the sequence and the range allowed for its second byte.
 */
#include "framework/core/utf8.h"

namespace {

// The second byte's range depends on the lead: it is what keeps out
// overlong forms (E0, F0), surrogates (ED) and values past U+10FFFF (F4).
struct LeadRow {
    uint8_t first, last;  // lead bytes of the row
    int length;           // bytes of the whole sequence
    uint8_t secondLow, secondHigh;
    uint32_t leadMask;
};
// Lead bytes 0x80-0xC1 and 0xF5-0xFF have no row, so each decodes as one replacement byte.
const LeadRow kLeads[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF, 0x1F}, {0xE0, 0xE0, 3, 0xA0, 0xBF, 0x0F}, {0xE1, 0xEC, 3, 0x80, 0xBF, 0x0F},
    {0xED, 0xED, 3, 0x80, 0x9F, 0x0F}, {0xEE, 0xEF, 3, 0x80, 0xBF, 0x0F}, {0xF0, 0xF0, 4, 0x90, 0xBF, 0x07},
    {0xF1, 0xF3, 4, 0x80, 0xBF, 0x07}, {0xF4, 0xF4, 4, 0x80, 0x8F, 0x07},
};

const LeadRow* RowOf(uint8_t lead) {
    for (const LeadRow& row : kLeads)
        if (lead >= row.first && lead <= row.last) return &row;
    return nullptr;
}

}  // namespace

int DecodeUtf8(const uint8_t* text, int length, uint32_t* codePoint) {
    uint8_t lead = text[0];
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    }
    *codePoint = UTF8_REPLACEMENT;
    const LeadRow* row = RowOf(lead);
    if (row == nullptr) return 1;
    uint32_t value = lead & row->leadMask;
    for (int i = 1; i < row->length; ++i) {
        // Returning i rather than the full length leaves the byte that broke the sequence to be
        // read as the start of the next one: E2 82 41 gives U+FFFD for two bytes, then 'A'.
        if (i >= length) return i;
        uint8_t b = text[i];
        uint8_t low = i == 1 ? row->secondLow : 0x80, high = i == 1 ? row->secondHigh : 0xBF;
        if (b < low || b > high) return i;
        value = value << 6 | (b & 0x3F);
    }
    *codePoint = value;
    return row->length;
}

int EncodeUtf8(uint32_t codePoint, char* out) {
    // Surrogates and values above U+10FFFF become U+FFFD before the length is chosen, so they are
    // written as three bytes.
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) codePoint = UTF8_REPLACEMENT;
    uint8_t* o = reinterpret_cast<uint8_t*>(out);
    if (codePoint < 0x80) {
        o[0] = (uint8_t)codePoint;
        return 1;
    }
    // Example: U+00E9 takes the two-byte branch, where 0xC0 | 3 gives C3 and 0x80 | 0x29 gives A9.
    if (codePoint < 0x800) {
        o[0] = (uint8_t)(0xC0 | codePoint >> 6);
        o[1] = (uint8_t)(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000) {
        o[0] = (uint8_t)(0xE0 | codePoint >> 12);
        o[1] = (uint8_t)(0x80 | (codePoint >> 6 & 0x3F));
        o[2] = (uint8_t)(0x80 | (codePoint & 0x3F));
        return 3;
    }
    o[0] = (uint8_t)(0xF0 | codePoint >> 18);
    o[1] = (uint8_t)(0x80 | (codePoint >> 12 & 0x3F));
    o[2] = (uint8_t)(0x80 | (codePoint >> 6 & 0x3F));
    o[3] = (uint8_t)(0x80 | (codePoint & 0x3F));
    return 4;
}
