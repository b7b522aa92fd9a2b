// The mixer on its own: voices and output blocks in memory, no device, no
// thread.
#include <gtest/gtest.h>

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

}  // namespace
