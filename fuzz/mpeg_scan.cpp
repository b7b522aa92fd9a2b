// MPEG audio from arbitrary bytes: the tag skipping and the frame scan of
// the MPEG reader, then the decoder through the codec layer. Nothing is read
// outside the image, and the frames found lie inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/diag/tracked_memory.h"
#include "framework/file/stream.h"
#include "framework/sound/sound_converter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    uint8_t header[4] = {};
    std::memcpy(header, data, size < 4 ? size : 4);
    MpegFrameHeader parsed;
    if (ParseMpegFrameHeader(header, &parsed) == 0 && (parsed.length <= 0 || parsed.channels < 1))
        std::abort();
    unsigned char* image = static_cast<unsigned char*>(std::malloc(size > 0 ? size : 1));
    std::memcpy(image, data, size);
    SoundConverter converter = {};
    converter.stream = g_MemoryStreamFunctions;
    converter.streamHandle = OpenMemoryStream(image, int(size));
    converter.totalSamples = -1;
    if (g_MpegReader.open(&converter) == 0) {
        if (converter.dataOffset < 0 || converter.dataSize < 0 ||
            int64_t(converter.dataOffset) + converter.dataSize > int64_t(size))
            std::abort();
        converter.bufferSize = 1 << 16;
        converter.buffer = static_cast<uint8_t*>(TrackedAlloc(converter.bufferSize, "", 0));
        while (g_MpegReader.refill(&converter) == 0)
            if (converter.validBytes <= 0 || converter.validBytes > converter.bufferSize) std::abort();
        TrackedFree(converter.buffer);
        g_MpegReader.close(&converter);
    }
    g_MemoryStreamFunctions.close(converter.streamHandle);
    std::free(image);
    if (CheckTrackedMemory() != 0) std::abort();
    return 0;
}
