// Real output of a started sound: SDL's disk driver captures the mix, which
// must be the sound's PCM from the position set before the start,
// resampled to the 44.1 kHz stereo output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/sleep.h"
#include "sound_fixture.h"
#include "zavik/zavik.h"

using soundtest::MakeSound;

namespace {

// Never zero, so the sound stands out from the silence around it.
int16_t Sample(int frame) { return int16_t(500 + (frame * 131) % 24000); }

class DiskCapture : public zt::LoggedTest {};

TEST_F(DiskCapture, AStartedSoundIsHeardFromItsSetPosition) {
    const int rate = 22050, frames = 22050 / 2, milliseconds = 200;
    std::string file = dir_.path() + "/mix.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    ASSERT_EQ(StartSoundDevice(), 0);
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_STREQ(AudioGetDriverName(g_Sound.device), "disk");

    std::vector<uint8_t> pcm;
    for (int i = 0; i < frames; ++i) {
        pcm.push_back(uint8_t(Sample(i) & 0xFF));
        pcm.push_back(uint8_t(Sample(i) >> 8));
    }
    int handle = MakeSound(PcmWaveFormat(1, rate, 16), pcm, 3);
    ASSERT_NE(handle, -1);
    ASSERT_EQ(SetSoundPlayPosition(milliseconds, handle), 0);
    ASSERT_EQ(StartSound(handle, ZV_PLAY_WAIT, 0), 0);   // returns when it has ended
    EXPECT_EQ(IsSoundPlaying(handle), 0);
    OsSleep(60);
    ASSERT_EQ(EndSoundDevice(), 0);

    std::string raw = zt::ReadFileBytes(file);
    std::vector<int16_t> out(raw.size() / 2);
    memcpy(out.data(), raw.data(), out.size() * 2);
    size_t first = 0;
    while (first + 1 < out.size() && out[first] == 0 && out[first + 1] == 0) first += 2;
    ASSERT_LT(first, out.size());
    // 200 ms at 22050 Hz is frame 4410; every output frame is half a source
    // frame further, halfway frames interpolated.
    const int start = rate * milliseconds / 1000;
    int n = 0;
    for (; start + n / 2 < frames; ++n) {
        int index = start + n / 2;
        double expected = Sample(index);
        if (n % 2) expected = (Sample(index) + (index + 1 < frames ? Sample(index + 1) : Sample(index))) / 2.0;
        size_t at = first + size_t(n) * 2;
        ASSERT_LT(at + 1, out.size());
        ASSERT_NEAR(out[at], expected, 1.0) << "output frame " << n;
        ASSERT_EQ(out[at + 1], out[at]) << "output frame " << n;
    }
    EXPECT_EQ(n, (frames - start) * 2);
    for (size_t i = first + size_t(n) * 2; i < first + size_t(n) * 2 + 64 && i < out.size(); ++i) {
        ASSERT_EQ(out[i], 0) << "after the end, sample " << i;
    }
}

}  // namespace
