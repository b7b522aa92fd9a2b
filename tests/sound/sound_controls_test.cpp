// Volume, pan and frequency of sound handles: the calls' ranges, and what
// the captured mix holds after they were set.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/capture/capture.h"
#include "platform/os/sleep.h"
#include "sound_fixture.h"
#include "zavik/zavik.h"

using soundtest::MakeSound;
using soundtest::SoundTest;

namespace {

const int kAmplitude = 16000;

// A square wave of 100 frames per period, its low half at three quarters of
// the amplitude so that no interpolated frame is 0: a sound is told from
// the silence around it.
std::vector<uint8_t> Square(int frames) {
    std::vector<uint8_t> pcm;
    for (int i = 0; i < frames; ++i) {
        int16_t value = int16_t((i / 50) % 2 ? -kAmplitude * 3 / 4 : kAmplitude);
        pcm.push_back(uint8_t(value & 0xFF));
        pcm.push_back(uint8_t((value >> 8) & 0xFF));
    }
    return pcm;
}

double Level(int hundredthsOfDecibel) {
    return hundredthsOfDecibel <= -10000 ? 0 : kAmplitude * std::pow(10.0, hundredthsOfDecibel / 2000.0);
}

TEST_F(SoundTest, ControlsTakeTheirRangesAndGiveBackWhatWasSet) {
    int handle = MakeSound(PcmWaveFormat(1, 22050, 16), Square(1000), 3);
    int volume = 1, pan = 1;
    EXPECT_EQ(GetSoundVolume(handle, &volume), 0);
    EXPECT_EQ(GetSoundPan(handle, &pan), 0);
    EXPECT_EQ(volume, 0);
    EXPECT_EQ(pan, 0);
    EXPECT_EQ(GetSoundFrequency(handle), 22050);
    struct Case {
        const char* call;
        int value;
        int result;
    } cases[] = {
        {"volume", -10000, 0},  {"volume", 0, 0},      {"volume", -1, 0},         {"volume", 1, -1},
        {"volume", -10001, -1}, {"pan", -10000, 0},    {"pan", 10000, 0},         {"pan", -1, 0},
        {"pan", 10001, -1},     {"pan", -10001, -1},   {"frequency", 100, 0},     {"frequency", 100000, 0},
        {"frequency", 0, 0},    {"frequency", 99, -1}, {"frequency", 100001, -1}, {"frequency", -5, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.call << " " << c.value);
        std::string call = c.call;
        int result = call == "volume" ? SetSoundVolume(c.value, handle)
                     : call == "pan"  ? SetSoundPan(c.value, handle)
                                      : SetSoundFrequency(c.value, handle);
        EXPECT_EQ(result, c.result);
        if (c.result != 0) continue;
        int got = 0;
        int read = call == "volume" ? GetSoundVolume(handle, &got) : call == "pan" ? GetSoundPan(handle, &got) : 0;
        EXPECT_EQ(read, 0);
        if (call == "frequency") got = GetSoundFrequency(handle);
        EXPECT_EQ(got, call == "frequency" && c.value == 0 ? 22050 : c.value);
    }
    // Every buffer of the handle took the values.
    for (int i = 0; i < 3; ++i) {
        int32_t value = 0;
        uint32_t frequency = 0;
        ASSERT_EQ(AudioBufferGetPan(GetSoundRecord(handle)->buffers[i].buffer, &value), AUDIO_OK);
        EXPECT_EQ(value, -1);
        ASSERT_EQ(AudioBufferGetFrequency(GetSoundRecord(handle)->buffers[i].buffer, &frequency), AUDIO_OK);
        EXPECT_EQ(frequency, 22050u);
    }
    std::string log = Log();
    EXPECT_NE(log.find("SetSoundVolume の音量 1 が -10000 から 0 の範囲にありません"), std::string::npos);
    EXPECT_NE(log.find("SetSoundPan のパン 10001 が"), std::string::npos);
    EXPECT_NE(log.find("SetSoundFrequency の周波数 99 が"), std::string::npos);
    // Handles that are not valid: -1, and nothing is written.
    DeleteSoundHandle(handle);
    EXPECT_EQ(SetSoundVolume(0, handle), -1);
    EXPECT_EQ(GetSoundVolume(handle, &volume), -1);
    EXPECT_EQ(SetSoundPan(0, -1), -1);
    EXPECT_EQ(GetSoundPan(-1, &pan), -1);
    EXPECT_EQ(SetSoundFrequency(0, 12345), -1);
    EXPECT_EQ(GetSoundFrequency(12345), -1);
}

// The mix as capture mode wrote it: interleaved 16-bit stereo at 44.1 kHz.
std::vector<int16_t> CapturedMix(const std::string& path) {
    std::string bytes = zt::ReadFileBytes(path);
    std::vector<int16_t> samples(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
    if (!samples.empty()) memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
}

// The stretches of frames where either side sounds, as [first, end) frames.
std::vector<std::pair<size_t, size_t>> Sounding(const std::vector<int16_t>& mix) {
    std::vector<std::pair<size_t, size_t>> runs;
    size_t frames = mix.size() / 2;
    for (size_t i = 0; i < frames;) {
        if (mix[2 * i] == 0 && mix[2 * i + 1] == 0) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < frames && (mix[2 * end] != 0 || mix[2 * end + 1] != 0)) ++end;
        runs.push_back({i, end});
        i = end;
    }
    return runs;
}

class CapturedControls : public SoundTest {
protected:
    void SetUp() override {
        CaptureRestart();
        setenv("ZAVIK_CAPTURE_DIR", "capture", 1);
        SoundTest::SetUp();
    }
    void TearDown() override {
        SoundTest::TearDown();
        CaptureRestart();
        unsetenv("ZAVIK_CAPTURE_DIR");
    }
    // Ends the device and gives what it mixed.
    std::vector<int16_t> EndAndCapture() {
        OsSleep(100);
        EndSoundDevice();
        return CapturedMix("capture/audio.wav");
    }
};

// Each sound is played to its end at its settings, one after the other;
// each side's level in the capture is the amplitude at volume less what the
// pan takes off that side, and the length follows the frequency.
TEST_F(CapturedControls, LevelsBalanceAndLengthAreWhatWasSet) {
    struct Case {
        int volume, pan, frequency;
        int frames;    // of the sound, made at 22050 Hz
        size_t heard;  // output frames at 44.1 kHz
    } cases[] = {
        {0, 0, 0, 2205, 4410},       {-600, 0, 0, 2205, 4410},      {0, -1200, 0, 2205, 4410},
        {-300, 2000, 0, 2205, 4410}, {0, 10000, 44100, 2205, 2205}, {-1000, 0, 11025, 2205, 8820},
    };
    for (const Case& c : cases) {
        int handle = MakeSound(PcmWaveFormat(1, 22050, 16), Square(c.frames), 1);
        ASSERT_EQ(SetSoundVolume(c.volume, handle), 0);
        ASSERT_EQ(SetSoundPan(c.pan, handle), 0);
        ASSERT_EQ(SetSoundFrequency(c.frequency, handle), 0);
        ASSERT_EQ(StartSound(handle, ZV_PLAY_WAIT, 1), 0);  // returns when it has ended
        OsSleep(60);
        DeleteSoundHandle(handle);
    }
    std::vector<int16_t> mix = EndAndCapture();
    std::vector<std::pair<size_t, size_t>> runs = Sounding(mix);
    ASSERT_EQ(runs.size(), sizeof(cases) / sizeof(cases[0]));
    for (size_t k = 0; k < runs.size(); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan << " frequency " << c.frequency);
        // A stretch may end a frame early where interpolation crosses zero.
        EXPECT_NEAR(double(runs[k].second - runs[k].first), double(c.heard), 1.0);
        double expected[2] = {Level(c.volume - (c.pan > 0 ? c.pan : 0)), Level(c.volume - (c.pan < 0 ? -c.pan : 0))};
        // A frame in the middle of a half period, away from the edges the
        // resampling softens.
        size_t frame = runs[k].first + 25 * 44100 / (c.frequency ? c.frequency : 22050);
        for (int side = 0; side < 2; ++side) {
            EXPECT_NEAR(std::abs(mix[2 * frame + side]), expected[side], 2.0) << "side " << side;
        }
    }
}

// A volume set while the sound plays is reached within one ramp, in steps
// no larger than the change spread over the ramp.
TEST_F(CapturedControls, AVolumeSetWhilePlayingRampsWithoutAClick) {
    // At the output rate the samples are the square wave's two levels.
    int handle = MakeSound(PcmWaveFormat(1, 44100, 16), Square(4400), 1);
    ASSERT_EQ(StartSound(handle, ZV_PLAY_LOOP, 1), 0);
    OsSleep(300);
    ASSERT_EQ(SetSoundVolume(-600, handle), 0);
    OsSleep(300);
    StopSound(handle);
    std::vector<int16_t> mix = EndAndCapture();
    std::vector<std::pair<size_t, size_t>> runs = Sounding(mix);
    ASSERT_EQ(runs.size(), 1u);
    // Each frame divided by the square wave's level there is the gain the
    // mix applied to it.
    auto gainAt = [&](size_t frame) {
        int period = int(frame - runs[0].first) % 100;
        return mix[2 * frame] / (period < 50 ? double(kAmplitude) : -kAmplitude * 0.75);
    };
    const double soft = std::pow(10.0, -600 / 2000.0), allowed = (1 - soft) / 256 + 1.0 / kAmplitude * 2;
    size_t first = runs[0].first, end = runs[0].second;
    size_t change = first;
    while (change < end && std::abs(gainAt(change) - 1) < 1e-9) ++change;
    ASSERT_LT(change, end);
    ASSERT_GT(change - first, size_t(4410));
    double previous = 1;
    for (size_t i = change; i < end; ++i) {
        double gain = gainAt(i);
        ASSERT_LE(std::abs(gain - previous), allowed) << "frame " << i - change << " of the change";
        if (i >= change + 256) {
            ASSERT_NEAR(gain, soft, 2.0 / kAmplitude) << "frame " << i - change << " of the change";
        }
        ASSERT_EQ(mix[2 * i + 1], mix[2 * i]);
        previous = gain;
    }
}

}  // namespace
