// The mixer on its own: voices and output blocks in memory, no device, no
// thread.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/audio/audio_internal.h"

namespace {

struct VoiceSource {
    std::vector<uint8_t> data;
    uint16_t channels, bits;
    uint32_t rate;
    uint32_t startFrame;
    int looping;
};

std::vector<uint8_t> S16(std::initializer_list<int> samples) {
    std::vector<uint8_t> bytes;
    for (int s : samples) {
        bytes.push_back(uint8_t(s & 0xFF));
        bytes.push_back(uint8_t((s >> 8) & 0xFF));
    }
    return bytes;
}

std::vector<uint8_t> U8(std::initializer_list<int> samples) { return std::vector<uint8_t>(samples.begin(), samples.end()); }

// The voice reads the source's samples: keep the source alive while it mixes.
MixVoice MakeVoice(const VoiceSource& source) {
    MixVoice voice = {};
    voice.data = source.data.data();
    voice.channels = source.channels;
    voice.bits = source.bits;
    voice.rate = source.rate;
    voice.frames = uint32_t(source.data.size() / (source.channels * source.bits / 8));
    voice.position = uint64_t(source.startFrame) << 32;
    voice.playing = 1;
    voice.looping = source.looping;
    ResetMixGains(&voice);
    return voice;
}

std::vector<int> Mix(std::vector<MixVoice>& voices, MixFormat out, int frames) {
    std::vector<MixVoice*> pointers;
    for (MixVoice& voice : voices) pointers.push_back(&voice);
    std::vector<uint8_t> block(size_t(frames) * out.channels * (out.bits / 8), 0xAA);
    MixVoices(pointers.data(), int(pointers.size()), &out, block.data(), frames);
    std::vector<int> samples;
    for (size_t i = 0; i < block.size(); i += out.bits / 8) {
        if (out.bits == 16) {
            int16_t value;
            memcpy(&value, &block[i], 2);
            samples.push_back(value);
        } else {
            samples.push_back(block[i]);
        }
    }
    return samples;
}

struct MixCase {
    const char* name;
    std::vector<VoiceSource> voices;
    MixFormat out;
    int frames;
    std::vector<int> expected;   // output samples, interleaved
    int playingAfter;            // of the first voice
    uint32_t frameAfter;         // of the first voice (whole frames)
};

const MixFormat kStereo16 = {2, 16, 44100};
const MixFormat kMono16 = {1, 16, 44100};
const MixFormat kStereo8 = {2, 8, 44100};

TEST(Mixer, Cases) {
    const MixCase cases[] = {
        {"nothing plays: silence", {}, kStereo16, 2, {0, 0, 0, 0}, 0, 0},
        {"nothing plays: 8-bit silence", {}, kStereo8, 2, {128, 128, 128, 128}, 0, 0},
        {"mono 16-bit at the output rate goes to both sides unchanged",
         {{S16({100, -200, 300}), 1, 16, 44100, 0, 0}}, kStereo16, 2, {100, 100, -200, -200}, 1, 2},
        {"stereo 16-bit keeps its sides", {{S16({1, 2, 3, 4, 5, 6}), 2, 16, 44100, 1, 0}}, kStereo16, 2,
         {3, 4, 5, 6}, 0, 0},
        {"8-bit is unsigned around 128", {{U8({128, 129, 0, 255}), 1, 8, 44100, 0, 0}}, kStereo16, 4,
         {0, 0, 256, 256, -32768, -32768, 32512, 32512}, 0, 0},
        {"stereo to mono averages the sides", {{S16({100, 300, -50, -150}), 2, 16, 44100, 0, 0}}, kMono16, 2,
         {200, -100}, 0, 0},
        {"voices add and clip", {{S16({30000, -30000}), 1, 16, 44100, 0, 0}, {S16({10000, -10000}), 1, 16, 44100, 0, 0}},
         kMono16, 2, {32767, -32768}, 0, 0},
        {"16-bit to an 8-bit output", {{S16({0, 256, -32768, 32767}), 1, 16, 44100, 0, 0}}, {1, 8, 44100}, 4,
         {128, 129, 0, 255}, 0, 0},
        {"half rate: every second frame lies halfway", {{S16({0, 1000, 2000}), 1, 16, 22050, 0, 0}}, kMono16, 5,
         {0, 500, 1000, 1500, 2000}, 1, 2},
        {"half rate: the last frame holds when playing once", {{S16({0, 1000}), 1, 16, 22050, 0, 0}}, kMono16, 6,
         {0, 500, 1000, 1000, 0, 0}, 0, 0},
        {"half rate: a loop leans from the last frame to the first", {{S16({0, 1000}), 1, 16, 22050, 0, 1}}, kMono16,
         6, {0, 500, 1000, 500, 0, 500}, 1, 1},
        {"double rate takes every second frame", {{S16({0, 1, 2, 3, 4, 5, 6, 7}), 1, 16, 88200, 0, 0}}, kMono16, 3,
         {0, 2, 4}, 1, 6},
        {"played once: stops at its end, cursor back at 0, then silence",
         {{S16({7, 8, 9}), 1, 16, 44100, 1, 0}}, kMono16, 4, {8, 9, 0, 0}, 0, 0},
        {"looping wraps to the start", {{S16({7, 8, 9}), 1, 16, 44100, 1, 1}}, kMono16, 5, {8, 9, 7, 8, 9}, 1, 0},
        {"longer than one mix block", {{std::vector<uint8_t>(2 * 3000, 0x01), 1, 16, 44100, 0, 0}}, kMono16, 2500,
         std::vector<int>(2500, 0x0101), 1, 2500},
    };
    for (const MixCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<MixVoice> voices;
        for (const VoiceSource& source : c.voices) voices.push_back(MakeVoice(source));
        EXPECT_EQ(Mix(voices, c.out, c.frames), c.expected);
        if (!voices.empty()) {
            EXPECT_EQ(voices[0].playing, c.playingAfter);
            EXPECT_EQ(uint32_t(voices[0].position >> 32), c.frameAfter);
        }
    }
}

TEST(Mixer, StoppedVoicesAreLeftAlone) {
    VoiceSource source = {S16({1000, 1000}), 1, 16, 44100, 1, 0};
    std::vector<MixVoice> voices = {MakeVoice(source)};
    voices[0].playing = 0;
    EXPECT_EQ(Mix(voices, kMono16, 2), (std::vector<int>{0, 0}));
    EXPECT_EQ(uint32_t(voices[0].position >> 32), 1u);
}

// Resampling keeps its fraction between blocks: mixing in pieces gives what
// one long block gives, for rates that do not divide the output rate.
TEST(Mixer, PiecesEqualOneBlock) {
    std::vector<uint8_t> data;
    for (int i = 0; i < 4000; ++i) {
        int s = (i * 37) % 20000 - 10000;
        data.push_back(uint8_t(s & 0xFF));
        data.push_back(uint8_t(s >> 8));
    }
    for (uint32_t rate : {22050u, 32000u, 11025u, 48000u}) {
        SCOPED_TRACE(rate);
        VoiceSource source = {data, 1, 16, rate, 3, 1};
        std::vector<MixVoice> whole = {MakeVoice(source)};
        std::vector<MixVoice> pieces = whole;
        std::vector<int> expected = Mix(whole, kStereo16, 3000);
        std::vector<int> got;
        for (int piece : {1, 7, 1024, 500, 1468}) {
            std::vector<int> part = Mix(pieces, kStereo16, piece);
            got.insert(got.end(), part.begin(), part.end());
        }
        EXPECT_EQ(got, expected);
        EXPECT_EQ(pieces[0].position, whole[0].position);
    }
}

// Against a straightforward reference in floating point: linear
// interpolation at position n * rate / output rate.
TEST(Mixer, ResamplingFollowsTheReference) {
    std::vector<int16_t> source(3000);
    for (size_t i = 0; i < source.size(); ++i) source[i] = int16_t((int(i) * 7919) % 60000 - 30000);
    std::vector<uint8_t> data(source.size() * 2);
    memcpy(data.data(), source.data(), data.size());
    for (uint32_t rate : {22050u, 32000u, 8000u, 44100u, 96000u}) {
        SCOPED_TRACE(rate);
        VoiceSource voice = {data, 1, 16, rate, 0, 0};
        std::vector<MixVoice> voices = {MakeVoice(voice)};
        int frames = int(uint64_t(source.size() - 1) * 44100 / rate);
        std::vector<int> got = Mix(voices, kMono16, frames);
        for (int n = 0; n < frames; ++n) {
            double position = double(n) * rate / 44100.0;
            size_t index = size_t(position);
            double fraction = position - double(index);
            double next = index + 1 < source.size() ? source[index + 1] : source[index];
            double expected = source[index] + (next - source[index]) * fraction;
            ASSERT_NEAR(got[size_t(n)], expected, 3.0) << "frame " << n;
        }
    }
}

// A voice of one constant sample value, mono 16-bit, playing looped.
MixVoice ConstantVoice(VoiceSource* source, int value, int frames, uint32_t rate) {
    *source = {{}, 1, 16, rate, 0, 1};
    for (int i = 0; i < frames; ++i) {
        source->data.push_back(uint8_t(value & 0xFF));
        source->data.push_back(uint8_t((value >> 8) & 0xFF));
    }
    return MakeVoice(*source);
}

// Steady levels, once a ramp is over: each side is the sample times its
// gain in 1/65536 (16000 x 32768 / 65536 = 8000).
TEST(Mixer, GainsScaleEachSide) {
    struct Case {
        const char* name;
        int32_t left, right;
        MixFormat out;
        std::vector<int> expected;  // one frame
    } cases[] = {
        {"full level", MIX_UNITY_GAIN, MIX_UNITY_GAIN, kStereo16, {16000, 16000}},
        {"half on both sides", 32768, 32768, kStereo16, {8000, 8000}},
        {"left only", MIX_UNITY_GAIN, 0, kStereo16, {16000, 0}},
        {"a quarter on the right", MIX_UNITY_GAIN, 16384, kStereo16, {16000, 4000}},
        {"mono output averages the scaled sides", MIX_UNITY_GAIN, 0, kMono16, {8000}},
        {"silence", 0, 0, kStereo16, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceSource source;
        std::vector<MixVoice> voices = {ConstantVoice(&source, 16000, 64, 44100)};
        voices[0].target[0] = c.left;
        voices[0].target[1] = c.right;
        Mix(voices, c.out, MIX_RAMP_FRAMES);
        EXPECT_EQ(Mix(voices, c.out, 1), c.expected);
    }
}

// Volume and pan in hundredths of a decibel against 10^(dB/20), worked out
// here in floating point: the pan takes its value off the other side only.
TEST(Mixer, LevelsAndBalanceFollowDecibels) {
    auto gain = [](double hundredths) {
        return hundredths <= -10000 ? 0.0 : 65536.0 * std::pow(10.0, hundredths / 2000);
    };
    struct Case {
        int volume, pan;
        double left, right;
    } cases[] = {
        {0, 0, 65536, 65536},
        {-600, 0, gain(-600), gain(-600)},
        {0, 600, gain(-600), 65536},
        {0, -2000, 65536, gain(-2000)},
        {-300, 300, gain(-600), gain(-300)},
        {0, 10000, 0, 65536},
        {0, -10000, 65536, 0},
        {-10000, 0, 0, 0},
        {-9000, -2000, gain(-9000), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
        int32_t gains[2];
        AudioGainsOf(c.volume, c.pan, gains);
        EXPECT_NEAR(gains[0], c.left, 0.5);
        EXPECT_NEAR(gains[1], c.right, 0.5);
    }
}

// A new level is reached over MIX_RAMP_FRAMES frames in equal steps: no
// step between two frames is larger than the whole change spread over the
// ramp (plus rounding), and after it the level holds.
TEST(Mixer, ANewLevelRampsWithoutAStep) {
    struct Case {
        const char* name;
        int32_t from[2], to[2];
        int piece;  // frames per mix call, so ramps cross calls and blocks
    } cases[] = {
        {"full to silent", {MIX_UNITY_GAIN, MIX_UNITY_GAIN}, {0, 0}, 1024},
        {"silent to full in small calls", {0, 0}, {MIX_UNITY_GAIN, MIX_UNITY_GAIN}, 7},
        {"hard left to hard right", {MIX_UNITY_GAIN, 0}, {0, MIX_UNITY_GAIN}, 100},
    };
    const int value = 30000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceSource source;
        std::vector<MixVoice> voices = {ConstantVoice(&source, value, 100, 44100)};
        voices[0].target[0] = c.from[0];
        voices[0].target[1] = c.from[1];
        Mix(voices, kStereo16, MIX_RAMP_FRAMES);
        voices[0].target[0] = c.to[0];
        voices[0].target[1] = c.to[1];
        std::vector<int> out;
        for (int done = 0; done < 2 * MIX_RAMP_FRAMES; done += c.piece) {
            std::vector<int> part = Mix(voices, kStereo16, c.piece);
            out.insert(out.end(), part.begin(), part.end());
        }
        for (int side = 0; side < 2; ++side) {
            double first = double(value) * c.from[side] / 65536, last = double(value) * c.to[side] / 65536;
            double allowed = std::abs(last - first) / double(MIX_RAMP_FRAMES) + 1;
            double previous = first;
            for (int n = 0; n < 2 * MIX_RAMP_FRAMES; ++n) {
                int sample = out[size_t(n) * 2 + side];
                ASSERT_LE(std::abs(sample - previous), allowed) << "side " << side << " frame " << n;
                if (n >= MIX_RAMP_FRAMES - 1) {
                    ASSERT_NEAR(sample, last, 1.0) << "side " << side << " frame " << n;
                }
                previous = sample;
            }
        }
    }
}

// A fade out reaches silence over MIX_RAMP_FRAMES frames in equal steps,
// then stops the voice; played again, it ramps up from silence. Cases
// with a voice at part level and in small pieces across calls.
TEST(Mixer, AFadeOutRampsToSilenceThenStops) {
    struct Case {
        const char* name;
        int32_t level;
        int piece;
    } cases[] = {{"full level, one call", MIX_UNITY_GAIN, 1024}, {"half level, small calls", 32768, 7}};
    const int value = 30000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceSource source;
        std::vector<MixVoice> voices = {ConstantVoice(&source, value, 100, 44100)};
        voices[0].target[0] = voices[0].target[1] = c.level;
        Mix(voices, kStereo16, MIX_RAMP_FRAMES);
        const double steady = double(value) * c.level / 65536, allowed = steady / double(MIX_RAMP_FRAMES) + 1;
        for (const char* phase : {"out", "in"}) {
            SCOPED_TRACE(phase);
            int fading = phase[0] == 'o';
            if (fading) {
                voices[0].fading = 1;
            } else {
                voices[0].playing = 1;
            }
            std::vector<int> out;
            for (int done = 0; done < 2 * MIX_RAMP_FRAMES; done += c.piece) {
                std::vector<int> part = Mix(voices, kStereo16, c.piece);
                out.insert(out.end(), part.begin(), part.end());
            }
            double previous = fading ? steady : 0;
            for (int n = 0; n < 2 * MIX_RAMP_FRAMES; ++n) {
                int sample = out[size_t(n) * 2];
                ASSERT_LE(std::abs(sample - previous), allowed) << "frame " << n;
                if (n >= MIX_RAMP_FRAMES - 1) {
                    ASSERT_NEAR(sample, fading ? 0 : steady, 1.0) << "frame " << n;
                }
                previous = sample;
            }
            EXPECT_EQ(voices[0].playing, fading ? 0 : 1);
            EXPECT_EQ(voices[0].fading, 0);
        }
    }
}

// A voice played once at frequency F lasts frames x 44100 / F output
// frames, whatever rate its data was made at.
TEST(Mixer, FrequencySetsTheLengthHeard) {
    struct Case {
        int frames;
        uint32_t frequency;
        int heard;
    } cases[] = {
        {1000, 44100, 1000}, {1000, 22050, 2000}, {1000, 88200, 500},
        {1000, 100000, 441}, {10, 100, 4410},     {3000, 11025, 12000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        VoiceSource source;
        std::vector<MixVoice> voices = {ConstantVoice(&source, 1000, c.frames, 22050)};
        voices[0].looping = 0;
        voices[0].rate = c.frequency;
        std::vector<int> out = Mix(voices, kMono16, c.heard + 100);
        int heard = 0;
        while (heard < int(out.size()) && out[size_t(heard)] == 1000) ++heard;
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(voices[0].playing, 0);
    }
}

// A new rate while the voice plays is reached over MIX_RAMP_FRAMES frames:
// on a voice whose samples count its frames (16 per frame), the output
// follows a position that moves 1 + k / 256 frames at the k-th frame of
// the ramp, worked out here in floating point, then 2 frames per frame.
TEST(Mixer, ANewRateRampsTheSpeed) {
    VoiceSource source = {{}, 1, 16, 44100, 0, 0};
    for (int i = 0; i < 2000; ++i) {
        source.data.push_back(uint8_t((i * 16) & 0xFF));
        source.data.push_back(uint8_t((i * 16) >> 8));
    }
    for (int piece : {1024, 100, 1}) {
        SCOPED_TRACE(piece);
        std::vector<MixVoice> voices = {MakeVoice(source)};
        std::vector<int> before = Mix(voices, kMono16, 300);
        EXPECT_EQ(before[299], 299 * 16);
        voices[0].rate = 88200;
        std::vector<int> out;
        while (out.size() < 600) {
            std::vector<int> part = Mix(voices, kMono16, piece);
            out.insert(out.end(), part.begin(), part.end());
        }
        double position = 300;
        for (int n = 0; n < 600; ++n) {
            ASSERT_NEAR(out[size_t(n)], position * 16, 1.0) << "frame " << n << " of the change";
            position += n < MIX_RAMP_FRAMES ? 1 + double(n + 1) / double(MIX_RAMP_FRAMES) : 2;
        }
    }
}

// A stream reads its ring only as far as the producer has queued: the rest
// of the block is silent, and once more arrives it goes on where it was;
// finished, it plays out what is queued and stops.
TEST(Mixer, AStreamPlaysWhatIsQueuedThenWaits) {
    std::vector<uint8_t> ring = S16({1, 2, 3, 4, 5, 6, 7, 8});
    VoiceSource source = {ring, 1, 16, 44100, 6, 0};
    std::vector<MixVoice> voices = {MakeVoice(source)};
    voices[0].streamed = 1;
    voices[0].queued = 5;  // frames 6, 7, 0, 1, 2 of the ring
    // One frame stays queued: the next position needs the frame after it.
    EXPECT_EQ(Mix(voices, kMono16, 6), (std::vector<int>{7, 8, 1, 2, 0, 0}));
    EXPECT_EQ(voices[0].queued, 1u);
    EXPECT_EQ(voices[0].played, 4u);
    EXPECT_EQ(voices[0].playing, 1);
    voices[0].queued += 2;
    voices[0].finished = 1;
    EXPECT_EQ(Mix(voices, kMono16, 5), (std::vector<int>{3, 4, 5, 0, 0}));
    EXPECT_EQ(voices[0].playing, 0);
    EXPECT_EQ(voices[0].played, 7u);
}

}  // namespace
