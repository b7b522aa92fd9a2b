// The mixer: sums playing voices into an output block. Pure: it reads the
// voices' data and changes only their positions and playing flags.
#include <cstring>

#include "platform/audio/audio_internal.h"

namespace {

enum {
    FRACTION_SHIFT = 17,        // 15 bits of fraction keep (s1 - s0) * f in 32 bits
    FRACTION_MASK = 0x7FFF,
    CLIP_EVERY_VOICES = 32768,
};

template <int Bits>
inline int32_t ReadSample(const uint8_t* p) {
    if constexpr (Bits == 16) {
        int16_t value;
        memcpy(&value, p, 2);
        return value;
    } else {
        return (int32_t(*p) - 128) << 8;
    }
}

template <int Bits, int Channels>
struct Frame {
    int32_t left, right;
    static Frame At(const uint8_t* data, uint32_t index) {
        const uint8_t* p = data + size_t(index) * Channels * (Bits / 8);
        int32_t left = ReadSample<Bits>(p);
        return {left, Channels == 2 ? ReadSample<Bits>(p + Bits / 8) : left};
    }
};

inline int32_t Lerp(int32_t a, int32_t b, int32_t fraction) { return a + (((b - a) * fraction) >> 15); }

template <int OutChannels>
inline void Accumulate(int32_t* acc, int32_t left, int32_t right) {
    if constexpr (OutChannels == 2) {
        acc[0] += left;
        acc[1] += right;
    } else {
        acc[0] += (left + right) >> 1;
    }
}

// Frames between `from` and `to` (fixed point) taken at `step`, rounded up.
inline uint64_t StepsUntil(uint64_t from, uint64_t to, uint64_t step) { return (to - from + step - 1) / step; }

// Wraps a looping voice, stops one that played once; 0 once it is silent.
inline int KeepPlaying(MixVoice* voice, uint64_t end) {
    if (voice->position < end) return 1;
    if (voice->looping) {
        voice->position %= end;
        return 1;
    }
    voice->playing = 0;
    voice->position = 0;
    return 0;
}

template <int Bits, int Channels, int OutChannels>
void MixOne(MixVoice* voice, int32_t* acc, int frames, uint64_t step) {
    typedef Frame<Bits, Channels> F;
    const uint8_t* data = voice->data;
    const uint64_t end = uint64_t(voice->frames) << 32;
    // Below lastPair a frame and the one after it both lie in the data.
    const uint64_t lastPair = uint64_t(voice->frames - 1) << 32;
    uint64_t position = voice->position;
    int done = 0;
    while (done < frames) {
        voice->position = position;
        if (!KeepPlaying(voice, end)) return;
        position = voice->position;
        if (position < lastPair) {
            uint64_t run = StepsUntil(position, lastPair, step);
            int count = run < uint64_t(frames - done) ? int(run) : frames - done;
            int32_t* out = acc + done * OutChannels;
            for (int k = 0; k < count; ++k, out += OutChannels, position += step) {
                uint32_t index = uint32_t(position >> 32);
                int32_t fraction = int32_t(position >> FRACTION_SHIFT) & FRACTION_MASK;
                F a = F::At(data, index);
                F b = F::At(data, index + 1);
                Accumulate<OutChannels>(out, Lerp(a.left, b.left, fraction), Lerp(a.right, b.right, fraction));
            }
            done += count;
        } else {
            // The last frame leans toward the first one when looping, and
            // holds otherwise.
            int32_t fraction = int32_t(position >> FRACTION_SHIFT) & FRACTION_MASK;
            F a = F::At(data, voice->frames - 1);
            F b = voice->looping ? F::At(data, 0) : a;
            Accumulate<OutChannels>(acc + done * OutChannels, Lerp(a.left, b.left, fraction),
                                    Lerp(a.right, b.right, fraction));
            position += step;
            done += 1;
        }
    }
    voice->position = position;
    KeepPlaying(voice, end);
}

template <int OutChannels>
void MixVoiceInto(MixVoice* voice, int32_t* acc, int frames, uint64_t step) {
    int kind = (voice->bits == 16 ? 2 : 0) + (voice->channels == 2 ? 1 : 0);
    switch (kind) {
    case 0: MixOne<8, 1, OutChannels>(voice, acc, frames, step); break;
    case 1: MixOne<8, 2, OutChannels>(voice, acc, frames, step); break;
    case 2: MixOne<16, 1, OutChannels>(voice, acc, frames, step); break;
    default: MixOne<16, 2, OutChannels>(voice, acc, frames, step); break;
    }
}

inline int32_t Clip(int32_t value) { return value < -32768 ? -32768 : value > 32767 ? 32767 : value; }

void ClipInPlace(int32_t* acc, int samples) {
    for (int i = 0; i < samples; ++i) acc[i] = Clip(acc[i]);
}

void WriteOutput(const int32_t* acc, int samples, int bits, uint8_t* dest) {
    if (bits == 16) {
        for (int i = 0; i < samples; ++i) {
            int16_t value = int16_t(Clip(acc[i]));
            memcpy(dest + 2 * i, &value, 2);
        }
    } else {
        for (int i = 0; i < samples; ++i) dest[i] = uint8_t((Clip(acc[i]) >> 8) + 128);
    }
}

}  // namespace

void MixVoices(MixVoice* const* voices, int count, const MixFormat* out, void* dest, int frames) {
    int32_t acc[MIX_BLOCK_FRAMES * 2];
    uint8_t* output = static_cast<uint8_t*>(dest);
    const int outChannels = out->channels == 2 ? 2 : 1;
    const int sampleBytes = out->bits == 16 ? 2 : 1;
    while (frames > 0) {
        int block = frames < MIX_BLOCK_FRAMES ? frames : MIX_BLOCK_FRAMES;
        memset(acc, 0, sizeof(int32_t) * size_t(block * outChannels));
        for (int i = 0; i < count; ++i) {
            MixVoice* voice = voices[i];
            if (!voice->playing) continue;
            if (voice->frames == 0 || !voice->data) {
                voice->playing = 0;
                continue;
            }
            // Rounded up: where the exact position is a whole frame, the
            // voice is on that frame, never just before it.
            uint64_t step = out->rate ? ((uint64_t(voice->rate) << 32) + out->rate - 1) / out->rate : 0;
            if (step == 0) step = 1;   // a rate of 0 would never move
            if (outChannels == 2) {
                MixVoiceInto<2>(voice, acc, block, step);
            } else {
                MixVoiceInto<1>(voice, acc, block, step);
            }
            // Tens of thousands of loud voices would overflow the sums.
            if ((i + 1) % CLIP_EVERY_VOICES == 0) ClipInPlace(acc, block * outChannels);
        }
        WriteOutput(acc, block * outChannels, out->bits, output);
        output += size_t(block) * outChannels * sampleBytes;
        frames -= block;
    }
}
