// Layer III side information, read field by field as the standards lay it
// out (ISO/IEC 11172-3 for MPEG-1, 13818-3 for the lower rates).
#include "framework/sound/mpeg_side_info.h"

namespace {

const int kHeaderBytes = 4;
const int kCrcBytes = 2;
// Frequency lines of a granule in pairs coded with the big-value tables.
const int kMostBigValues = 288;

struct BitReader {
    const uint8_t* bytes;
    int at;  // bits read
};

int Bits(BitReader* reader, int count) {
    int value = 0;
    for (int i = 0; i < count; ++i, ++reader->at) {
        value = (value << 1) | ((reader->bytes[reader->at >> 3] >> (7 - (reader->at & 7))) & 1);
    }
    return value;
}

int SideInfoSize(const MpegFrameHeader* header) {
    if (header->version == 1) return header->channels == 1 ? 17 : 32;
    return header->channels == 1 ? 9 : 17;
}

// One granule of one channel: 0 when its fields cannot be a frame's. Adds
// its main data length in bits to *mainBits.
int GranuleHolds(BitReader* reader, int mpeg1, int64_t* mainBits) {
    *mainBits += Bits(reader, 12);  // part2_3_length
    if (Bits(reader, 9) > kMostBigValues) return 0;
    Bits(reader, 8);                // global gain
    Bits(reader, mpeg1 ? 4 : 9);    // scale factor compression
    if (Bits(reader, 1)) {          // window switching
        // Block type 0 is the normal long block, which needs no switching.
        if (Bits(reader, 2) == 0) return 0;
        Bits(reader, 1 + 2 * 5 + 3 * 3);  // mixed block, two tables, sub-block gains
    } else {
        Bits(reader, 3 * 5 + 4 + 3);      // three tables, two region counts
    }
    Bits(reader, mpeg1 ? 3 : 2);  // (preflag,) scale factor scale, count1 table
    return 1;
}

}  // namespace

int MpegSideInfoBytes(const MpegFrameHeader* header) {
    if (header->layer != 3) return 0;
    return (header->crc ? kCrcBytes : 0) + SideInfoSize(header);
}

int MpegSideInfoHolds(const MpegFrameHeader* header, const uint8_t* bytes) {
    if (header->layer != 3) return 1;
    const int mpeg1 = header->version == 1;
    BitReader reader = {bytes + (header->crc ? kCrcBytes : 0), 0};
    int mainDataBegin = Bits(&reader, mpeg1 ? 9 : 8);
    Bits(&reader, mpeg1 ? (header->channels == 1 ? 5 : 3) : (header->channels == 1 ? 1 : 2));  // private bits
    if (mpeg1) Bits(&reader, 4 * header->channels);  // scale factor selection
    int64_t mainBits = 0;
    for (int granule = 0; granule < (mpeg1 ? 2 : 1); ++granule)
        for (int channel = 0; channel < header->channels; ++channel)
            if (!GranuleHolds(&reader, mpeg1, &mainBits)) return 0;
    // The main data begins mainDataBegin bytes before this frame's own and
    // ends inside this frame.
    int64_t room = header->length - kHeaderBytes - MpegSideInfoBytes(header) + int64_t(mainDataBegin);
    return mainBits <= room * 8;
}
