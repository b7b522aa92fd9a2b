// The mixer: sums playing voices into an output block. Pure: it reads the
// voices' data and changes only their play state (position, playing flag,
// gain ramp, stream counts).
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

inline int32_t FractionOf(uint64_t position) { return int32_t(position >> FRACTION_SHIFT) & FRACTION_MASK; }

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

// Renders a buffer voice as left/right pairs into out; gives the frames
// rendered (fewer than asked when it stops).
template <int Bits, int Channels>
int RenderBuffer(MixVoice* voice, int32_t* out, int frames, uint64_t step) {
    typedef Frame<Bits, Channels> F;
    const uint8_t* data = voice->data;
    const uint64_t end = uint64_t(voice->frames) << 32;
    // Below lastPair a frame and the one after it both lie in the data.
    const uint64_t lastPair = uint64_t(voice->frames - 1) << 32;
    uint64_t position = voice->position;
    int done = 0;
    while (done < frames) {
        voice->position = position;
        if (!KeepPlaying(voice, end)) return done;
        position = voice->position;
        if (position < lastPair) {
            uint64_t run = StepsUntil(position, lastPair, step);
            int count = run < uint64_t(frames - done) ? int(run) : frames - done;
            int32_t* o = out + done * 2;
            for (int k = 0; k < count; ++k, o += 2, position += step) {
                uint32_t index = uint32_t(position >> 32);
                int32_t fraction = FractionOf(position);
                F a = F::At(data, index);
                F b = F::At(data, index + 1);
                o[0] = Lerp(a.left, b.left, fraction);
                o[1] = Lerp(a.right, b.right, fraction);
            }
            done += count;
        } else {
            // The last frame leans toward the first one when looping, and
            // holds otherwise.
            int32_t fraction = FractionOf(position);
            F a = F::At(data, voice->frames - 1);
            F b = voice->looping ? F::At(data, 0) : a;
            out[done * 2] = Lerp(a.left, b.left, fraction);
            out[done * 2 + 1] = Lerp(a.right, b.right, fraction);
            position += step;
            done += 1;
        }
    }
    voice->position = position;
    KeepPlaying(voice, end);
    return done;
}

// Renders a stream voice from its ring: frame by frame, never past what the
// producer has queued. Gives the frames rendered.
template <int Bits, int Channels>
int RenderStream(MixVoice* voice, int32_t* out, int frames, uint64_t step) {
    typedef Frame<Bits, Channels> F;
    const uint32_t ring = voice->frames;
    // A frame is drawn from itself and the next one, and a step may pass
    // as many frames as it spans, rounded up.
    const uint64_t spanned = (step + 0xFFFFFFFFu) >> 32;
    const uint64_t needed = spanned > 2 ? spanned : 2;
    int done = 0;
    while (done < frames) {
        if (voice->queued == 0 && voice->finished) {
            voice->playing = 0;
            break;
        }
        if (voice->queued < needed && !voice->finished) break;
        uint32_t index = uint32_t(voice->position >> 32);
        F a = F::At(voice->data, index);
        F b = voice->queued >= 2 ? F::At(voice->data, index + 1 == ring ? 0 : index + 1) : a;
        int32_t fraction = FractionOf(voice->position);
        out[done * 2] = Lerp(a.left, b.left, fraction);
        out[done * 2 + 1] = Lerp(a.right, b.right, fraction);
        done += 1;
        uint64_t next = voice->position + step;
        uint64_t passed = (next >> 32) - index;
        if (passed > voice->queued) passed = voice->queued;
        voice->queued -= uint32_t(passed);
        voice->played += passed;
        uint64_t whole = (next >> 32) % ring;
        voice->position = (whole << 32) | (next & 0xFFFFFFFFu);
    }
    return done;
}

int RenderVoice(MixVoice* voice, int32_t* out, int frames, uint64_t step) {
    int kind = (voice->bits == 16 ? 2 : 0) + (voice->channels == 2 ? 1 : 0) + (voice->streamed ? 4 : 0);
    switch (kind) {
    case 0:
        return RenderBuffer<8, 1>(voice, out, frames, step);
    case 1:
        return RenderBuffer<8, 2>(voice, out, frames, step);
    case 2:
        return RenderBuffer<16, 1>(voice, out, frames, step);
    case 3:
        return RenderBuffer<16, 2>(voice, out, frames, step);
    case 4:
        return RenderStream<8, 1>(voice, out, frames, step);
    case 5:
        return RenderStream<8, 2>(voice, out, frames, step);
    case 6:
        return RenderStream<16, 1>(voice, out, frames, step);
    default:
        return RenderStream<16, 2>(voice, out, frames, step);
    }
}

// Rounded up: where the exact position is a whole frame, the voice is on
// that frame, never just before it.
uint64_t StepOf(uint32_t rate, uint32_t outRate) {
    uint64_t step = outRate ? ((uint64_t(rate) << 32) + outRate - 1) / outRate : 0;
    return step ? step : 1;  // a rate of 0 would never move
}

// Renders at the voice's speed. A new rate starts a ramp from the step
// reached so far; while it runs, each frame is rendered at a step one
// MIX_RAMP_FRAMES-th of the way further.
int RenderAtSpeed(MixVoice* voice, int32_t* pairs, int frames, uint64_t target) {
    if (voice->step == 0) {
        voice->step = voice->stepFrom = voice->stepTo = target;
        voice->stepDone = MIX_RAMP_FRAMES;
    } else if (target != voice->stepTo) {
        voice->stepFrom = voice->step;
        voice->stepTo = target;
        voice->stepDone = 0;
    }
    int done = 0;
    while (done < frames && voice->stepDone < MIX_RAMP_FRAMES && voice->playing) {
        voice->stepDone += 1;
        int64_t span = int64_t(voice->stepTo - voice->stepFrom);
        voice->step = voice->stepFrom + uint64_t(span * voice->stepDone / MIX_RAMP_FRAMES);
        int rendered = RenderVoice(voice, pairs + 2 * done, 1, voice->step);
        if (rendered == 0) return done;
        done += rendered;
    }
    if (done < frames && voice->playing) done += RenderVoice(voice, pairs + 2 * done, frames - done, voice->step);
    return done;
}

template <int OutChannels>
inline void Accumulate(int32_t* acc, int32_t left, int32_t right) {
    if constexpr (OutChannels == 2) {
        acc[0] += left;
        acc[1] += right;
    } else {
        acc[0] += (left + right) >> 1;
    }
}

// Rounded to the nearest step, so that a gain adds no offset of its own.
inline int32_t Scale(int32_t sample, int32_t gain) { return int32_t((int64_t(sample) * gain + 32768) >> 16); }

// Adds the rendered pairs to the output sums at the voice's gains. A new
// target starts a ramp from the gain reached so far; while it runs, each
// frame moves the gain one MIX_RAMP_FRAMES-th of the way.
template <int OutChannels>
void AddAtGain(MixVoice* voice, const int32_t* pairs, int32_t* acc, int frames) {
    const int32_t target[2] = {voice->fading ? 0 : voice->target[0], voice->fading ? 0 : voice->target[1]};
    if (target[0] != voice->rampTo[0] || target[1] != voice->rampTo[1]) {
        for (int side = 0; side < 2; ++side) {
            voice->rampFrom[side] = voice->gain[side];
            voice->rampTo[side] = target[side];
        }
        voice->rampDone = 0;
    }
    int k = 0;
    for (; k < frames && voice->rampDone < MIX_RAMP_FRAMES; ++k) {
        voice->rampDone += 1;
        for (int side = 0; side < 2; ++side) {
            // Gains lie in 0..MIX_UNITY_GAIN, so the product stays in 32 bits.
            int32_t span = voice->rampTo[side] - voice->rampFrom[side];
            voice->gain[side] = voice->rampFrom[side] + span * voice->rampDone / MIX_RAMP_FRAMES;
        }
        Accumulate<OutChannels>(acc + k * OutChannels, Scale(pairs[2 * k], voice->gain[0]),
                                Scale(pairs[2 * k + 1], voice->gain[1]));
    }
    const int32_t left = voice->gain[0], right = voice->gain[1];
    if (left == MIX_UNITY_GAIN && right == MIX_UNITY_GAIN) {
        for (; k < frames; ++k) Accumulate<OutChannels>(acc + k * OutChannels, pairs[2 * k], pairs[2 * k + 1]);
    } else {
        for (; k < frames; ++k) {
            Accumulate<OutChannels>(acc + k * OutChannels, Scale(pairs[2 * k], left), Scale(pairs[2 * k + 1], right));
        }
    }
}

// A fading voice stops once its ramp to silence is done, or at once when
// it fell silent by itself (a stream run dry, a sound at its end).
void FinishFade(MixVoice* voice, int fellSilent) {
    if (!voice->fading) return;
    if (!fellSilent && voice->rampDone < MIX_RAMP_FRAMES) return;
    voice->fading = 0;
    voice->playing = 0;
    for (int side = 0; side < 2; ++side) voice->gain[side] = voice->rampFrom[side] = voice->rampTo[side] = 0;
    voice->rampDone = MIX_RAMP_FRAMES;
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
    int32_t pairs[MIX_BLOCK_FRAMES * 2];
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
            int rendered = RenderAtSpeed(voice, pairs, block, StepOf(voice->rate, out->rate));
            if (outChannels == 2) {
                AddAtGain<2>(voice, pairs, acc, rendered);
            } else {
                AddAtGain<1>(voice, pairs, acc, rendered);
            }
            FinishFade(voice, rendered < block);
            // Tens of thousands of loud voices would overflow the sums.
            if ((i + 1) % CLIP_EVERY_VOICES == 0) ClipInPlace(acc, block * outChannels);
        }
        WriteOutput(acc, block * outChannels, out->bits, output);
        output += size_t(block) * outChannels * sampleBytes;
        frames -= block;
    }
}
