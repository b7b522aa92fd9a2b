// The side information of an MPEG audio Layer III frame, checked against
// the frame that carries it: how long its main data claims to be, where it
// claims that data begins, and the block kinds. Bytes damaged into a frame
// whose header survived almost never hold together here, while a decoder
// fed them makes full-scale noise.
#pragma once

#include <cstdint>

#include "framework/sound/sound_converter.h"

// The most bytes after the header the check reads: a CRC and the side
// information of an MPEG-1 stereo frame.
enum { MPEG_SIDE_INFO_MOST_BYTES = 2 + 32 };

// The bytes after the 4-byte header that the check reads (0 for layers I
// and II, which have no side information).
int MpegSideInfoBytes(const MpegFrameHeader* header);
// 1 when the side information (MpegSideInfoBytes bytes after the header)
// describes main data the frame can hold; 0 when it cannot be a frame's.
int MpegSideInfoHolds(const MpegFrameHeader* header, const uint8_t* bytes);
