// Sound file images from arbitrary bytes through the converter's four
// readers (RIFF WAVE PCM, RIFF WAVE through the codecs, Ogg Vorbis, MPEG
// audio): they stay inside the image and deliver no more PCM than they
// made room for, and release everything they took.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/diag/tracked_memory.h"
#include "framework/file/stream.h"
#include "framework/sound/sound_converter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    // A copy of exactly the input's size, so that any read past it is seen.
    unsigned char* image = static_cast<unsigned char*>(std::malloc(size > 0 ? size : 1));
    std::memcpy(image, data, size);
    intptr_t stream = OpenMemoryStream(image, int(size));
    SoundConverter converter;
    if (OpenSoundConverter(&converter, &g_MemoryStreamFunctions, stream) == 0) {
        WaveFormat format;
        void* pcm = nullptr;
        int pcmSize = 0;
        if (ConvertWholeSound(&converter, &format, &pcm, &pcmSize) == 0) {
            if (pcmSize < 0 || format.formatTag != 1 || format.channels == 0 || format.blockAlign == 0) std::abort();
            // Touch every byte delivered: all of it lies inside the block.
            volatile unsigned char sum = 0;
            for (int i = 0; i < pcmSize; i++) sum = sum + static_cast<unsigned char*>(pcm)[i];
            TrackedFree(pcm);
        }
        if (CloseSoundConverter(&converter) != 0) std::abort();
    }
    g_MemoryStreamFunctions.close(stream);
    std::free(image);
    if (CheckTrackedMemory() != 0) std::abort();
    return 0;
}
