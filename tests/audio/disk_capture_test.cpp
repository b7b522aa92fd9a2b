// The real output path: SDL's disk driver writes the mix to a file, which
// must hold the buffer's PCM from the set position on, resampled to the
// output format.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/os/clock.h"
#include "platform/os/sleep.h"
#include "test_support.h"

namespace {

struct CaptureCase {
    int channels, rate, bits;
    int frames, startFrame;
};

// Never zero, so the first frame of the sound stands out from the silence
// before it; left and right differ.
int SourceSample(int frame, int channel, int bits) {
    int value = 1000 + (frame * 97 + channel * 5003) % 20000;
    return bits == 16 ? value : value / 256 + 1;
}

std::vector<uint8_t> SourceBytes(const CaptureCase& c) {
    std::vector<uint8_t> bytes;
    for (int frame = 0; frame < c.frames; ++frame) {
        for (int channel = 0; channel < c.channels; ++channel) {
            int s = SourceSample(frame, channel, c.bits);
            if (c.bits == 16) {
                bytes.push_back(uint8_t(s & 0xFF));
                bytes.push_back(uint8_t(s >> 8));
            } else {
                bytes.push_back(uint8_t(128 + s));
            }
        }
    }
    return bytes;
}

// The sample as the 16-bit output carries it.
double OutputValue(const CaptureCase& c, int frame, int channel) {
    int s = SourceSample(frame, c.channels == 2 ? channel : 0, c.bits);
    return c.bits == 16 ? s : s * 256.0;
}


// Plays the case once into the disk driver; the captured file's frames of
// 16-bit stereo at 44100 Hz.
std::vector<int16_t> Capture(const CaptureCase& c, const std::string& file) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    AudioDevice* device = nullptr;
    EXPECT_EQ(AudioCreateDevice(&device), AUDIO_OK);
    EXPECT_EQ(AudioInitialize(device, nullptr), AUDIO_OK);
    EXPECT_STREQ(AudioGetDriverName(device), "disk");
    AudioSetCooperativeLevel(device, nullptr, AUDIO_COOP_PRIORITY);
    AudioBufferDesc primaryDesc = {AUDIO_BUFFER_PRIMARY, 0, nullptr};
    AudioBuffer* primary = nullptr;
    AudioCreateSoundBuffer(device, &primaryDesc, &primary);
    WaveFormat outFormat = PcmWaveFormat(2, 44100, 16);
    EXPECT_EQ(AudioBufferSetFormat(primary, &outFormat), AUDIO_OK);

    WaveFormat format = PcmWaveFormat(c.channels, c.rate, c.bits);
    std::vector<uint8_t> pcm = SourceBytes(c);
    AudioBufferDesc desc = {AUDIO_BUFFER_STATIC, uint32_t(pcm.size()), &format};
    AudioBuffer* buffer = nullptr;
    EXPECT_EQ(AudioCreateSoundBuffer(device, &desc, &buffer), AUDIO_OK);
    void* region = nullptr;
    uint32_t bytes = 0;
    AudioBufferLock(buffer, 0, uint32_t(pcm.size()), &region, &bytes, nullptr, nullptr, 0);
    memcpy(region, pcm.data(), bytes);
    AudioBufferUnlock(buffer, region, bytes, nullptr, 0);
    OsSleep(30);   // usually some silence first; the check below starts at the first sound
    AudioBufferSetCurrentPosition(buffer, uint32_t(c.startFrame) * format.blockAlign);
    AudioBufferPlay(buffer, 0, 0, 0);
    uint32_t until = OsMultimediaTime() + 5000;
    uint32_t status = AUDIO_STATUS_PLAYING;
    while ((status & AUDIO_STATUS_PLAYING) && int32_t(OsMultimediaTime() - until) < 0) {
        OsSleep(5);
        AudioBufferGetStatus(buffer, &status);
    }
    EXPECT_EQ(status, 0u);
    OsSleep(60);   // and some after
    AudioBufferRelease(buffer);
    AudioBufferRelease(primary);
    AudioReleaseDevice(device);
    unsetenv("SDL_AUDIODRIVER");
    std::string raw = zt::ReadFileBytes(file);
    std::vector<int16_t> samples(raw.size() / 2);
    memcpy(samples.data(), raw.data(), samples.size() * 2);
    return samples;
}

TEST(DiskCapture, TheMixIsTheBufferFromTheSetPositionResampled) {
    zt::ScopedTempDir dir;
    const CaptureCase cases[] = {
        {1, 22050, 16, 4410, 1000},   // half the output rate
        {2, 32000, 16, 6400, 3200},   // a rate that does not divide it
        {2, 44100, 8, 4410, 441},     // the output rate: sample for sample
    };
    int index = 0;
    for (const CaptureCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << "ch " << c.rate << "Hz " << c.bits << "bit");
        std::vector<int16_t> out = Capture(c, dir.path() + "/capture" + std::to_string(index++) + ".raw");
        size_t first = 0;
        while (first + 1 < out.size() && out[first] == 0 && out[first + 1] == 0) first += 2;
        ASSERT_LT(first + 1, out.size()) << "the capture holds only silence";
        // Output frame n lies at source frame start + n * rate / 44100.
        int outputFrames = 0;
        double tolerance = c.rate == 44100 ? 0.0 : 3.0;
        for (;; ++outputFrames) {
            double position = c.startFrame + outputFrames * double(c.rate) / 44100.0;
            if (position >= c.frames) break;
            int index0 = int(position);
            int index1 = index0 + 1 < c.frames ? index0 + 1 : index0;
            double fraction = position - index0;
            for (int channel = 0; channel < 2; ++channel) {
                double expected = OutputValue(c, index0, channel) +
                                  (OutputValue(c, index1, channel) - OutputValue(c, index0, channel)) * fraction;
                size_t at = first + size_t(outputFrames) * 2 + size_t(channel);
                ASSERT_LT(at, out.size());
                ASSERT_NEAR(out[at], expected, tolerance) << "output frame " << outputFrames << " side " << channel;
            }
        }
        // Then silence: the buffer played once.
        size_t after = first + size_t(outputFrames) * 2;
        ASSERT_LT(after + 64, out.size());
        for (size_t i = after; i < after + 64; ++i) ASSERT_EQ(out[i], 0) << "sample " << i;
    }
}

}  // namespace
