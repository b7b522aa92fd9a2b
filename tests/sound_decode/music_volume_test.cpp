// The music's volume as capture mode heard it: set before PlayMusic, the
// music starts at that level; set while it plays, the music goes on at the
// new one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "../codec/sound_files.h"
#include "../sound/sound_fixture.h"
#include "platform/os/sleep.h"
#include "zavik/zavik.h"

namespace {

const int kLevel = 16000;

// One second of 44.1 kHz 16-bit stereo that holds kLevel on both sides: at
// the output's own rate every mixed frame is kLevel times the gain.
std::string LevelWave() {
    std::string format = std::string("\x01\x00\x02\x00", 4) + sf::Le32Bytes(44100) + sf::Le32Bytes(44100 * 4) +
                         std::string("\x04\x00\x10\x00", 4);
    std::string frame = {char(kLevel & 0xFF), char(kLevel >> 8), char(kLevel & 0xFF), char(kLevel >> 8)};
    std::string data;
    for (int i = 0; i < 44100; ++i) data += frame;
    return sf::Riff(sf::Chunk("fmt ", format) + sf::Chunk("data", data));
}

// The left side of the mix capture mode wrote (16-bit stereo after a
// 44-byte header).
std::vector<int> CapturedLeft(const std::string& path) {
    std::string bytes = zt::ReadFileBytes(path);
    std::vector<int> left;
    for (size_t at = 44; at + 4 <= bytes.size(); at += 4) left.push_back(int16_t(uint8_t(bytes[at]) | bytes[at + 1] << 8));
    return left;
}

double LevelOf(int volume) { return kLevel * std::pow(10.0, volume / 2000.0); }

// The longest stretch of frames at the level of this volume, within
// rounding, as [first, end).
std::pair<size_t, size_t> LongestAt(const std::vector<int>& mix, int volume) {
    std::pair<size_t, size_t> longest = {0, 0};
    for (size_t i = 0; i < mix.size();) {
        size_t end = i;
        while (end < mix.size() && std::abs(mix[end] - LevelOf(volume)) <= 2) ++end;
        if (end - i > longest.second - longest.first) longest = {i, end};
        i = end > i ? end : i + 1;
    }
    return longest;
}

class MusicVolume : public soundtest::SoundTest {
protected:
    void SetUp() override {
        setenv("ZAVIK_CAPTURE_DIR", "capture", 1);
        SoundTest::SetUp();
    }
};

TEST_F(MusicVolume, TheMixIsAtTheVolumeSetBeforeAndWhileTheMusicPlays) {
    zt::WriteFileBytes("level.wav", LevelWave());
    ASSERT_EQ(SetMusicVolume(-600), 0);
    ASSERT_EQ(PlayMusic("level.wav", ZV_PLAY_LOOP), 0) << Log();
    OsSleep(400);
    ASSERT_EQ(SetMusicVolume(-1200), 0);
    OsSleep(400);
    ASSERT_EQ(StopMusic(), 0);
    EndSoundDevice();

    std::vector<int> mix = CapturedLeft("capture/audio.wav");
    // A tenth of a second at each volume at least, one after the other, and
    // never louder than the first.
    std::pair<size_t, size_t> first = LongestAt(mix, -600), second = LongestAt(mix, -1200);
    EXPECT_GE(first.second - first.first, 4410u);
    EXPECT_GE(second.second - second.first, 4410u);
    EXPECT_LE(first.second, second.first);
    for (size_t i = 0; i < mix.size(); ++i) ASSERT_LE(mix[i], LevelOf(-600) + 2) << "frame " << i;
}

}  // namespace
