// Streamed music: what capture mode heard of a file played as it decodes is
// the reference decoder's output sample for sample, from the start and on
// across each loop to the loop point; damaged and unreadable files end with
// log lines.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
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
    int loopFromEnd;        // the loop point this many frames before the end; 0: at frame 20000
    bool packed = false;    // played from a compressed member of packed.zva
};

void PrintTo(const MusicCase& c, std::ostream* out) { *out << c.name; }

const char* const kImaAdpcm = "sox -R source.wav -e ima-adpcm music.wav";
const char* const kSoxReference = "sox -R music.wav -t raw -e signed -b 16 -L expected.raw";
const char* const kMp3 = "lame --quiet -b 128 source.wav music.mp3";
const char* const kMpg123Reference = "mpg123 -q -s -e s16 music.mp3 > expected.raw";

// Loops near the end seam many times a block: each seam goes to the loop
// point at once, with no gap.
const MusicCase kCases[] = {
    {"Ogg", "music.ogg", "oggenc -Q -q 3 -o music.ogg source.wav", "oggdec -Q -R -o expected.raw music.ogg", 0},
    {"Mp3", "music.mp3", kMp3, kMpg123Reference, 0},
    {"Wave", "music.wav", "cp source.wav music.wav", kSoxReference, 0},
    {"ImaAdpcm", "music.wav", kImaAdpcm, kSoxReference, 0},
    {"Mp3LoopingItsLastMpegFrame", "music.mp3", kMp3, kMpg123Reference, 1152},
    {"Mp3LoopingItsLastSample", "music.mp3", kMp3, kMpg123Reference, 1},
    {"ImaAdpcmLoopingItsLastFrame", "music.wav", kImaAdpcm, kSoxReference, 1},
    // A tone without noise, so that the member is stored compressed.
    {"WaveInArchive", "music.wav", "sox -R -n -b 16 -r 44100 -c 2 music.wav synth 1.2 sine 440 sine 660 vol 0.7",
     kSoxReference, 0, true},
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
    // The bytes the capture holds so far.
    static int64_t Captured() {
        struct stat status;
        return stat("capture/audio.wav", &status) == 0 ? int64_t(status.st_size) : 0;
    }
    // Waits, pumping nothing, until the capture holds `frames` frames more
    // than `from` bytes and half a second (for the output to start), or
    // the music has stopped; the count of waits only keeps a broken stream
    // from hanging the test.
    void PlayFor(int64_t frames, int64_t from) {
        for (int waits = 0; waits < 4000 && IsMusicPlaying() == 1; ++waits) {
            if (Captured() >= from + (frames + 22050) * 4) return;
            OsSleep(5);
        }
    }
};

TEST_P(MusicStream, CaptureEqualsTheWholeDecodeAcrossLoops) {
    const MusicCase& c = GetParam();
    sf::MakeSource("source.wav", 44100, 2, 16, "1.2");
    ASSERT_TRUE(sf::Run(c.make));
    ASSERT_TRUE(sf::Run(c.reference));
    std::vector<int16_t> whole = Samples(zt::ReadFileBytes("expected.raw"));
    const int64_t frames = int64_t(whole.size() / 2);
    const int64_t loopPoint = c.loopFromEnd > 0 ? frames - c.loopFromEnd : 20000;
    ASSERT_GT(frames, 40000);
    // The file, then the stretch from the loop point to the end, at least
    // twice and for half a second.
    std::vector<int16_t> expected = whole;
    for (int64_t loop = 0; loop < 2 || (loop * (frames - loopPoint) < 22050); ++loop)
        expected.insert(expected.end(), whole.begin() + 2 * loopPoint, whole.end());

    std::string path = c.file;
    if (c.packed) {
        int fileSize = int(zt::ReadFileBytes(c.file).size());
        path = PackAlone(c.file);
        // Decoded whole at PlayMusic, the member took one block of its size.
        g_System.tracker.traceSize = fileSize;
    }
    ASSERT_EQ(SetMusicLoopPoint(int(loopPoint)), 0);
    int64_t from = Captured();
    ASSERT_EQ(PlayMusic(path.c_str(), ZV_PLAY_LOOP), 0) << Log();
    g_System.tracker.traceSize = 0;
    EXPECT_EQ(Log().find("mem alloc"), std::string::npos) << "the member is streamed\n" << Log();
    PlayFor(int64_t(expected.size() / 2), from);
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

// Waits until the music has played `frames` more frames; the count of
// waits only keeps a stalled stream from hanging the test.
void HearFor(int frames) {
    int from = GetMusicPosition();
    for (int waits = 0; waits < 1000 && GetMusicPosition() - from < frames; ++waits) OsSleep(5);
}

class MusicCapture : public soundtest::SoundTest {
protected:
    void SetUp() override {
        setenv("ZAVIK_CAPTURE_DIR", "capture", 1);
        SoundTest::SetUp();
    }
};

// A pause, a resume, a PlayMusic that replaces the music and a stop ramp
// the sound out (and back in) instead of cutting it mid-wave: in the
// capture, no sample is further from the one before than the tones
// themselves move (330 and 440 Hz at half level move at most 770 and 1027
// a sample; a cut jumps by up to 16384).
TEST_F(MusicCapture, PauseStopAndReplaceRampTheSound) {
    ASSERT_TRUE(sf::Run("sox -R -n -r 44100 -c 2 -b 16 low.wav synth 3 sine 330 vol 0.5"));
    ASSERT_TRUE(sf::Run("sox -R -n -r 44100 -c 2 -b 16 high.wav synth 3 sine 440 vol 0.5"));
    ASSERT_EQ(PlayMusic("low.wav", ZV_PLAY_BACK), 0) << Log();
    HearFor(13000);
    ASSERT_EQ(PauseMusic(), 0);
    OsSleep(100);
    ASSERT_EQ(ResumeMusic(), 0);
    HearFor(13000);
    ASSERT_EQ(PlayMusic("high.wav", ZV_PLAY_BACK), 0) << Log();
    HearFor(13000);
    ASSERT_EQ(StopMusic(), 0);
    EndSoundDevice();

    std::vector<int16_t> heard = Samples(zt::ReadFileBytes("capture/audio.wav"), 44);
    ASSERT_GT(heard.size(), size_t(2 * 3 * 13000));
    int loudest = 0, largestStep = 0;
    size_t at = 0;
    for (size_t i = 2; i < heard.size(); ++i) {
        loudest = std::max(loudest, std::abs(int(heard[i])));
        int step = std::abs(int(heard[i]) - int(heard[i - 2]));
        if (step > largestStep) {
            largestStep = step;
            at = i / 2;
        }
    }
    EXPECT_GT(loudest, 15000);
    EXPECT_LE(largestStep, 1200) << "at frame " << at;
}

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

    ASSERT_EQ(PlayMusic("bgm/Music.ogg", ZV_PLAY_BACK), 0) << Log();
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

// A loop point changed while the music plays takes effect at a seam still
// to be decoded; from there on the position runs over the new loop: after
// it has gone below the old loop point, it stays in the new loop. (A
// position kept on the first seam's loop never goes below 30000.)
TEST_F(Music, ThePositionFollowsANewLoopPoint) {
    ASSERT_TRUE(sf::Run("sox -R -n -r 44100 -c 2 -b 16 loop.wav synth 44100s sine 440 vol 0.3"));
    ASSERT_EQ(SetMusicLoopPoint(30000), 0);
    ASSERT_EQ(PlayMusic("loop.wav", ZV_PLAY_LOOP), 0) << Log();
    // Past the first seam, back at 30000.
    int position = GetMusicPosition(), last = position;
    for (int waits = 0; waits < 1000 && !(position >= 30000 && position < last); ++waits) {
        OsSleep(5);
        last = position;
        position = GetMusicPosition();
    }
    ASSERT_GE(position, 30000);
    ASSERT_EQ(SetMusicLoopPoint(10000), 0);
    int lowest = 44100, seamsToNewLoop = 0;
    last = GetMusicPosition();
    for (int waits = 0; waits < 1200 && seamsToNewLoop < 2; ++waits) {
        OsSleep(5);
        position = GetMusicPosition();
        ASSERT_LT(position, 44100);
        if (lowest < 30000) {
            EXPECT_GE(position, 10000);
            if (position < last) seamsToNewLoop += 1;
        }
        lowest = std::min(lowest, position);
        last = position;
    }
    EXPECT_LT(lowest, 30000);
    EXPECT_GE(lowest, 10000);
    EXPECT_EQ(StopMusic(), 0);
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

// Files that cannot be played are refused at once with their reasons.
TEST_F(Music, BadFilesEndWithALogLine) {
    zt::WriteFileBytes("words.ogg", "these are words, not a sound");
    EXPECT_EQ(PlayMusic("missing.ogg", ZV_PLAY_BACK), -1);
    EXPECT_EQ(PlayMusic("words.ogg", ZV_PLAY_LOOP), -1);
    EXPECT_EQ(PlayMusic("words.ogg", 2), -1);
    EXPECT_EQ(PlayMusic(nullptr, ZV_PLAY_BACK), -1);
    std::string log = Log();
    for (const char* line :
         {"右記の音楽ファイルを開けませんでした：missing.ogg",
          "右記の音楽ファイルはどの形式としても読めませんでした：words.ogg",
          "PlayMusic の再生形式 2 は 0、1、3 のどれでもありません", "PlayMusic にファイル名が渡されませんでした"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
}

// Bytes overwritten from `from` to `to` with a pattern that holds no frame
// or page sync.
std::string Garbled(std::string bytes, size_t from, size_t to) {
    for (size_t i = from; i < to && i < bytes.size(); ++i) bytes[i] = char(i * 131 + 7);
    return bytes;
}

// A file damaged partway plays up to the damage and ends, looping or not,
// with the damage line: never played on as noise, never ended quietly.
TEST_F(Music, DamagedFilesEndWithTheDamageLine) {
    sf::MakeSource("source.wav", 44100, 2, 16, "2");
    ASSERT_TRUE(sf::Run("oggenc -Q -o music.ogg source.wav"));
    ASSERT_TRUE(sf::Run("lame --quiet -b 128 source.wav music.mp3"));
    const std::string ogg = zt::ReadFileBytes("music.ogg"), mp3 = zt::ReadFileBytes("music.mp3");
    const size_t half = ogg.size() / 2;
    const struct {
        const char* name;
        std::string image;
        int playType;
    } cases[] = {
        {"Ogg garbled in the middle", Garbled(ogg, half, half + 3000), 3},
        {"Ogg garbled to its end", Garbled(ogg, half, ogg.size()), 1},
        {"Ogg cut off", ogg.substr(0, half), 1},
        {"Ogg cut off inside its last page", ogg.substr(0, ogg.size() - 100), 3},
        {"MP3 damaged inside its frames", sf::DamagePastHeaders(mp3, mp3.size() / 2, 3000), 3},
    };
    const std::string line = "音楽ファイルに読めないデータがあったため再生を終えました";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zt::WriteFileBytes("damaged.snd", c.image);
        size_t before = Log().size();
        ASSERT_EQ(PlayMusic("damaged.snd", c.playType), 0) << Log();
        for (int waits = 0; waits < 2000 && IsMusicPlaying() == 1; ++waits) OsSleep(5);
        EXPECT_EQ(IsMusicPlaying(), 0);
        EXPECT_LT(GetMusicPosition(), 2 * 44100);
        EXPECT_NE(Log().find(line, before), std::string::npos);
        EXPECT_EQ(StopMusic(), 0);
    }
}

}  // namespace
