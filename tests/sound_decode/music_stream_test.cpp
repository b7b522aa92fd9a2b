// Streamed music: what capture mode heard of a file played as it decodes is
// the reference decoder's output sample for sample, from the start and on
// across each loop to the loop point; damaged and unreadable files end with
// log lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../codec/sound_files.h"
#include "../sound/sound_fixture.h"
#include "archive_writer.h"
#include "framework/core/system_state.h"
#include "framework/sound/sound_handles.h"
#include "platform/os/sleep.h"
#include "zavik/zavik.h"

namespace {

// 16-bit samples of a file of raw PCM.
std::vector<int16_t> Samples(const std::string& bytes, size_t from = 0) {
    std::vector<int16_t> samples(bytes.size() > from ? (bytes.size() - from) / 2 : 0);
    if (!samples.empty()) memcpy(samples.data(), bytes.data() + from, samples.size() * 2);
    return samples;
}

size_t FirstSound(const std::vector<int16_t>& samples) {
    size_t i = 0;
    while (i < samples.size() && samples[i] == 0) ++i;
    return i;
}

struct MusicCase {
    const char* name;
    const char* file;
    const char* make;       // from source.wav, 44.1 kHz stereo
    const char* reference;  // writes expected.raw, 16-bit little-endian
    bool packed = false;    // played from a compressed member of packed.zva
};

void PrintTo(const MusicCase& c, std::ostream* out) { *out << c.name; }

const MusicCase kCases[] = {
    {"Ogg", "music.ogg", "oggenc -Q -q 3 -o music.ogg source.wav", "oggdec -Q -R -o expected.raw music.ogg"},
    {"Mp3", "music.mp3", "lame --quiet -b 128 source.wav music.mp3", "mpg123 -q -s -e s16 music.mp3 > expected.raw"},
    {"Wave", "music.wav", "cp source.wav music.wav", "sox -R music.wav -t raw -e signed -b 16 -L expected.raw"},
    // A tone without noise, so that the member is stored compressed.
    {"WaveInArchive", "music.wav", "sox -R -n -b 16 -r 44100 -c 2 music.wav synth 1.2 sine 440 sine 660 vol 0.7",
     "sox -R music.wav -t raw -e signed -b 16 -L expected.raw", true},
};

// Packs file alone into packed.zva, compressed, and removes it from the
// disk; the path to play it by.
std::string PackAlone(const std::string& file) {
    std::string bytes = zt::ReadFileBytes(file);
    std::vector<PackEntry> entries = {{file, 0, std::vector<unsigned char>(bytes.begin(), bytes.end()), 0, 0, 0}};
    std::vector<unsigned char> image;
    std::string error;
    EXPECT_EQ(BuildArchive(entries, DefaultPackOptions(), &image, &error), 0) << error;
    EXPECT_LT(image.size(), bytes.size() * 3 / 4) << "the member is stored compressed";
    zt::WriteFileBytes("packed.zva", std::string(image.begin(), image.end()));
    std::remove(file.c_str());
    return "packed/" + file;
}

class MusicStream : public soundtest::SoundTest, public testing::WithParamInterface<MusicCase> {
protected:
    void SetUp() override {
        setenv("ZAVIK_CAPTURE_DIR", "capture", 1);
        SoundTest::SetUp();
    }
    // Waits, pumping nothing, until the music has played `frames` frames in
    // all or has stopped; the count of waits only keeps a broken stream
    // from hanging the test.
    void PlayFor(int64_t frames, int64_t fileFrames, int64_t loopPoint) {
        int64_t heard = 0, last = 0;
        for (int waits = 0; waits < 3000 && heard < frames && IsMusicPlaying() == 1; ++waits) {
            OsSleep(5);
            int64_t position = GetMusicPosition();
            heard += position >= last ? position - last : (fileFrames - last) + (position - loopPoint);
            last = position;
        }
    }
};

TEST_P(MusicStream, CaptureEqualsTheWholeDecodeAcrossLoops) {
    const MusicCase& c = GetParam();
    sf::MakeSource("source.wav", 44100, 2, 16, "1.2");
    ASSERT_TRUE(sf::Run(c.make));
    ASSERT_TRUE(sf::Run(c.reference));
    std::vector<int16_t> whole = Samples(zt::ReadFileBytes("expected.raw"));
    const int64_t frames = int64_t(whole.size() / 2), loopPoint = 20000;
    ASSERT_GT(frames, 2 * loopPoint);
    // The file, then twice the stretch from the loop point to the end.
    std::vector<int16_t> expected = whole;
    for (int loop = 0; loop < 2; ++loop) expected.insert(expected.end(), whole.begin() + 2 * loopPoint, whole.end());

    std::string path = c.file;
    if (c.packed) {
        int fileSize = int(zt::ReadFileBytes(c.file).size());
        path = PackAlone(c.file);
        // Decoded whole at PlayMusic, the member took one block of its size.
        g_System.tracker.traceSize = fileSize;
    }
    ASSERT_EQ(SetMusicLoopPoint(int(loopPoint)), 0);
    ASSERT_EQ(PlayMusic(path.c_str(), 3), 0) << Log();
    g_System.tracker.traceSize = 0;
    EXPECT_EQ(Log().find("mem alloc"), std::string::npos) << "the member is streamed\n" << Log();
    PlayFor(int64_t(expected.size() / 2) + 4410, frames, loopPoint);
    EXPECT_EQ(IsMusicPlaying(), 1);
    int position = GetMusicPosition();
    EXPECT_GE(position, loopPoint);
    EXPECT_LT(position, frames);
    ASSERT_EQ(StopMusic(), 0);
    EXPECT_EQ(GetMusicPosition(), -1);
    EndSoundDevice();

    std::vector<int16_t> heard = Samples(zt::ReadFileBytes("capture/audio.wav"), 44);
    size_t lead = FirstSound(expected);
    size_t start = FirstSound(heard);
    ASSERT_GE(start, lead);
    start -= lead;
    ASSERT_GE(heard.size() - start, expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(heard[start + i], expected[i]) << "frame " << i / 2 << " side " << i % 2;
    }
    EXPECT_EQ(Log().find("音楽"), std::string::npos) << Log();
}

INSTANTIATE_TEST_SUITE_P(Formats, MusicStream, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<MusicCase>& info) { return std::string(info.param.name); });

class Music : public soundtest::SoundTest {};

// A music inside an archive plays once to its end, then counts as stopped;
// pause holds the position. Meanwhile sounds load from the same archive
// file, which the music's worker reads too.
TEST_F(Music, PlaysOnceFromAnArchivePausesAndEnds) {
    sf::MakeSource("source.wav", 22050, 1, 16, "0.5");
    ASSERT_TRUE(sf::Run("oggenc -Q -o music.ogg source.wav"));
    std::string ogg = zt::ReadFileBytes("music.ogg"), wave = zt::ReadFileBytes("source.wav");
    std::vector<PackEntry> entries = {{"Music.ogg", 0, std::vector<unsigned char>(ogg.begin(), ogg.end()), 0, 0, 0},
                                      {"Shot.wav", 0, std::vector<unsigned char>(wave.begin(), wave.end()), 0, 0, 0}};
    PackOptions plain = DefaultPackOptions();
    plain.compress = 0;
    std::vector<unsigned char> image;
    std::string error;
    ASSERT_EQ(BuildArchive(entries, plain, &image, &error), 0) << error;
    zt::WriteFileBytes("bgm.zva", std::string(image.begin(), image.end()));

    ASSERT_EQ(PlayMusic("bgm/Music.ogg", 1), 0) << Log();
    for (int load = 0; load < 5; ++load) {
        int shot = LoadSoundFile("bgm/Shot.wav", 1, -1);
        ASSERT_NE(shot, -1) << Log();
        EXPECT_EQ(GetSoundRecord(shot)->pcmSize, int(wave.size()) - 44);
        DeleteSoundHandle(shot);
    }
    for (int waits = 0; waits < 400 && GetMusicPosition() < 2000; ++waits) OsSleep(5);
    ASSERT_EQ(PauseMusic(), 0);
    EXPECT_EQ(IsMusicPlaying(), 0);
    int held = GetMusicPosition();
    EXPECT_GE(held, 2000);
    OsSleep(100);
    EXPECT_EQ(GetMusicPosition(), held);
    ASSERT_EQ(ResumeMusic(), 0);
    EXPECT_EQ(ResumeMusic(), -1);
    EXPECT_EQ(IsMusicPlaying(), 1);
    for (int waits = 0; waits < 400 && IsMusicPlaying() == 1; ++waits) OsSleep(5);
    EXPECT_EQ(IsMusicPlaying(), 0);
    EXPECT_EQ(GetMusicPosition(), 11025);
    EXPECT_EQ(StopMusic(), 0);
    EXPECT_EQ(PauseMusic(), -1);
}

TEST_F(Music, SettingsHoldTheirRanges) {
    EXPECT_EQ(GetMusicVolume(), 0);
    EXPECT_EQ(SetMusicVolume(-1500), 0);
    EXPECT_EQ(GetMusicVolume(), -1500);
    EXPECT_EQ(SetMusicVolume(1), -1);
    EXPECT_EQ(SetMusicVolume(-10001), -1);
    EXPECT_EQ(GetMusicVolume(), -1500);
    EXPECT_EQ(SetMusicLoopPoint(44100), 0);
    EXPECT_EQ(SetMusicLoopPoint(-1), -1);
    EXPECT_EQ(GetMusicLoopPoint(), 44100);
    EXPECT_EQ(IsMusicPlaying(), 0);
    EXPECT_EQ(GetMusicPosition(), -1);
    std::string log = Log();
    EXPECT_NE(log.find("SetMusicVolume の音量 1 が -10000 から 0 の範囲にありません"), std::string::npos);
    EXPECT_NE(log.find("SetMusicLoopPoint のループ位置 -1 が負です"), std::string::npos);
}

// Files that cannot be played are refused at once with their reasons;
// a file damaged halfway plays up to the damage and ends with a line.
TEST_F(Music, BadFilesEndWithALogLine) {
    zt::WriteFileBytes("words.ogg", "these are words, not a sound");
    EXPECT_EQ(PlayMusic("missing.ogg", 1), -1);
    EXPECT_EQ(PlayMusic("words.ogg", 3), -1);
    EXPECT_EQ(PlayMusic("words.ogg", 2), -1);
    EXPECT_EQ(PlayMusic(nullptr, 1), -1);
    std::string log = Log();
    for (const char* line :
         {"右記の音楽ファイルを開けませんでした：missing.ogg",
          "右記の音楽ファイルはどの形式としても読めませんでした：words.ogg",
          "PlayMusic の再生形式 2 は 0、1、3 のどれでもありません", "PlayMusic にファイル名が渡されませんでした"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }

    sf::MakeSource("source.wav", 44100, 2, 16, "3");
    ASSERT_TRUE(sf::Run("oggenc -Q -o music.ogg source.wav"));
    std::string ogg = zt::ReadFileBytes("music.ogg");
    for (size_t i = ogg.size() / 2; i < ogg.size() / 2 + 3000; ++i) ogg[i] = char(i * 131 + 7);
    zt::WriteFileBytes("damaged.ogg", ogg);
    ASSERT_EQ(PlayMusic("damaged.ogg", 3), 0) << Log();
    for (int waits = 0; waits < 2000 && IsMusicPlaying() == 1; ++waits) OsSleep(5);
    EXPECT_EQ(IsMusicPlaying(), 0);
    EXPECT_LT(GetMusicPosition(), 3 * 44100);
    EXPECT_NE(Log().find("音楽ファイルに読めないデータがあったため再生を終えました"), std::string::npos);
    EXPECT_EQ(StopMusic(), 0);
}

}  // namespace
