#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../codec/sound_files.h"
#include "../sound/sound_fixture.h"
#include "archive_writer.h"
#include "framework/core/system_state.h"
#include "framework/diag/tracked_memory.h"
#include "framework/sound/sound_device.h"
#include "framework/sound/sound_file_loading.h"
#include "framework/sound/sound_handles.h"
#include "test_support.h"
#include "zavik/zavik.h"

namespace {

class LoadTest : public soundtest::SoundTest {
protected:
    // The PCM of every buffer of a handle, read back through a lock.
    std::vector<std::string> BufferContents(int handle) {
        std::vector<std::string> contents;
        SoundRecord* record = GetSoundRecord(handle);
        for (int i = 0; record != nullptr && i < record->bufferCount; i++) {
            void *region1 = nullptr, *region2 = nullptr;
            uint32_t bytes1 = 0, bytes2 = 0;
            EXPECT_EQ(LockSoundBufferEntry(&record->buffers[i], 0, uint32_t(record->pcmSize), &region1, &bytes1,
                                           &region2, &bytes2),
                      0);
            std::string bytes(static_cast<const char*>(region1), bytes1);
            if (region2 != nullptr) bytes.append(static_cast<const char*>(region2), bytes2);
            EXPECT_EQ(UnlockSoundBufferEntry(&record->buffers[i], region1, bytes1, region2, bytes2), 0);
            contents.push_back(bytes);
        }
        return contents;
    }

    // The tail of the log after start-up.
    std::string LogAfterStart() {
        std::string log = Log();
        std::string marker = "DirectSound の初期化は正常に終了しました\r\n";
        size_t at = log.find(marker);
        return at == std::string::npos ? log : log.substr(at + marker.size());
    }
};

TEST_F(LoadTest, LoadsFromDiskIntoEveryBuffer) {
    sf::MakeSource("source.wav", 22050, 2, 16, "1.3");
    ASSERT_TRUE(sf::Run("sox -R source.wav -e ms-adpcm TestSound.wav"));
    std::string expected = sf::SoxPcm("TestSound.wav");
    int handle = LoadSoundFile("TestSound.wav", 3, -1);
    EXPECT_EQ(handle, 0x10000000);
    SoundRecord* record = GetSoundRecord(handle);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->bufferCount, 3);
    EXPECT_EQ(record->format.formatTag, 1);
    EXPECT_EQ(record->format.channels, 2);
    EXPECT_EQ(record->format.samplesPerSec, 22050u);
    EXPECT_EQ(record->format.bitsPerSample, 16);
    ASSERT_EQ(record->pcmSize, int(expected.size()));
    for (const std::string& contents : BufferContents(handle)) EXPECT_TRUE(contents == expected);
    // A count above ten is ten; the second handle has check number 1, slot 1.
    int second = LoadSoundFile("TestSound.wav", 12, -1);
    EXPECT_EQ(second, 0x10010001);
    ASSERT_NE(GetSoundRecord(second), nullptr);
    EXPECT_EQ(GetSoundRecord(second)->bufferCount, 10);
    // The file's bytes in memory load the same sound.
    std::string image = zt::ReadFileBytes("TestSound.wav");
    int fromMemory = LoadSoundFromMemory(image.data(), int(image.size()), 2, -1);
    ASSERT_NE(GetSoundRecord(fromMemory), nullptr);
    EXPECT_EQ(GetSoundRecord(fromMemory)->bufferCount, 2);
    ASSERT_EQ(GetSoundRecord(fromMemory)->pcmSize, int(expected.size()));
    for (const std::string& contents : BufferContents(fromMemory)) EXPECT_TRUE(contents == expected);
    EXPECT_EQ(LoadSoundFromMemory("", 0, 11, -1), -1);
    EXPECT_EQ(LogAfterStart(), "");
}

TEST_F(LoadTest, LoadsFromAnArchiveLikeFromDisk) {
    sf::MakeSource("source.wav", 44100, 2, 16, "1.2");
    ASSERT_TRUE(sf::Run("lame --quiet -b 96 source.wav sound.mp3"));
    ASSERT_TRUE(sf::Run("mpg123 -q -s -e s16 sound.mp3 > expected.raw"));
    std::string expected = zt::ReadFileBytes("expected.raw");
    std::string mp3 = zt::ReadFileBytes("sound.mp3");
    PackEntry entry = {"Music.mp3", 0, std::vector<unsigned char>(mp3.begin(), mp3.end()), 0, 0, 0};
    std::vector<unsigned char> image;
    std::string error;
    ASSERT_EQ(BuildArchive({entry}, DefaultPackOptions(), &image, &error), 0) << error;
    zt::WriteFileBytes("se.zva", std::string(image.begin(), image.end()));
    int handle = LoadSoundFile("se/Music.mp3", 1, -1);
    ASSERT_NE(handle, -1) << Log();
    SoundRecord* record = GetSoundRecord(handle);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(record->pcmData), size_t(record->pcmSize)) == expected);
}

// UTF-8 for the time of a test; Shift-JIS, the default, again after it.
struct Utf8Encoding {
    Utf8Encoding() { SetTextEncoding(ZV_ENCODING_UTF8); }
    ~Utf8Encoding() { SetTextEncoding(ZV_ENCODING_SHIFT_JIS); }
};

// In UTF-8 a name with characters Shift-JIS has no code for loads, and "\"
// separates even after a character whose last byte is a Shift-JIS lead
// byte (汉 ends in 0x89), which in Shift-JIS would take it as its second byte.
TEST_F(LoadTest, Utf8FileNamesLoadWithEitherSeparator) {
    sf::MakeSource("source.wav", 22050, 1, 16, "0.2");
    std::string expected = sf::SoxPcm("source.wav");
    const std::string directory = reinterpret_cast<const char*>(u8"汉"),
                      name = reinterpret_cast<const char*>(u8"é한.wav");
    ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
    ASSERT_EQ(std::rename("source.wav", (directory + "/" + name).c_str()), 0);
    {
        Utf8Encoding utf8;
        for (const std::string& path : {directory + "/" + name, directory + "\\" + name}) {
            int handle = LoadSoundFile(path.c_str(), 1, -1);
            SoundRecord* record = GetSoundRecord(handle);
            ASSERT_NE(record, nullptr) << path;
            EXPECT_TRUE(std::string(reinterpret_cast<const char*>(record->pcmData), size_t(record->pcmSize)) ==
                        expected);
        }
        // The log stays Shift-JIS: a name in it is converted, '?' for what
        // Shift-JIS has no code for (汉, é, 한).
        const char* missing = reinterpret_cast<const char*>(u8"汉/é한ア.wav");
        EXPECT_EQ(LoadSoundFile(missing, 1, -1), -1);
        EXPECT_NE(Log().find("右記のファイルのオープンに失敗しました：?/??ア.wav"), std::string::npos) << Log();
    }
    EXPECT_EQ(LoadSoundFile((directory + "\\" + name).c_str(), 1, -1), -1);
}

// The same inside an archive: 効果 ends in 0x9C, a Shift-JIS lead byte.
TEST_F(LoadTest, Utf8FileNamesLoadFromAnArchiveWithEitherSeparator) {
    sf::MakeSource("source.wav", 22050, 1, 16, "0.2");
    std::string expected = sf::SoxPcm("source.wav");
    std::string wave = zt::ReadFileBytes("source.wav");
    const std::string effects = reinterpret_cast<const char*>(u8"効果");
    PackEntry entry = {effects + "/hit.wav", 0, std::vector<unsigned char>(wave.begin(), wave.end()), 0, 0, 0};
    std::vector<unsigned char> image;
    std::string error;
    ASSERT_EQ(BuildArchive({entry}, DefaultPackOptions(), &image, &error), 0) << error;
    zt::WriteFileBytes("se.zva", std::string(image.begin(), image.end()));
    Utf8Encoding utf8;
    for (const std::string& path : {"se/" + effects + "/hit.wav", "se\\" + effects + "\\HIT.WAV"}) {
        int handle = LoadSoundFile(path.c_str(), 1, -1);
        SoundRecord* record = GetSoundRecord(handle);
        ASSERT_NE(record, nullptr) << path << Log();
        EXPECT_TRUE(std::string(reinterpret_cast<const char*>(record->pcmData), size_t(record->pcmSize)) == expected);
    }
}

TEST_F(LoadTest, EveryFailureHasItsLines) {
    zt::WriteFileBytes("words.wav", "these are words, not a sound");
    // A RIFF WAVE file with an empty data chunk decodes to no PCM at all.
    sf::MakeSource("source.wav", 8000, 1, 16, "0.1");
    std::string format = sf::FindChunk(zt::ReadFileBytes("source.wav"), "fmt ");
    zt::WriteFileBytes("empty.wav", sf::Riff(sf::Chunk("fmt ", format) + sf::Chunk("data", "")));

    EXPECT_EQ(LoadSoundFile("missing.wav", 3, -1), -1);
    EXPECT_EQ(LoadSoundFile("words.wav", 3, -1), -1);
    EXPECT_EQ(LoadSoundFile("empty.wav", 3, -1), -1);
    // Each failure's lines, in order, one log line per write.
    EXPECT_EQ(LogAfterStart(),
              "右記のファイルのオープンに失敗しました：missing.wav\r\n"
              "右記の音声ファイルのロードに失敗しました_1：missing.wav\r\n"
              "音声ファイルのＰＣＭへの変換に失敗しました右記の音声ファイルのロードに失敗しました_2：words.wav\r\n"
              "サウンドデータが空のためバッファを作成できません\r\n"
              "右記の音声ファイルのロードに失敗しました_2：empty.wav\r\n");
    // Every failed load gave its handle back: the next one takes slot 0.
    sf::MakeSource("TestSound.wav", 8000, 1, 16, "0.1");
    EXPECT_EQ(LoadSoundFile("TestSound.wav", 1, -1) & 0xFFFF, 0);
}

// Ogg pages carry a CRC over the whole page with its CRC field zeroed.
uint32_t OggCrc(const std::string& page) {
    uint32_t crc = 0;
    for (unsigned char byte : page) {
        crc ^= uint32_t(byte) << 24;
        for (int bit = 0; bit < 8; bit++) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// An Ogg Vorbis file whose last page says the stream ends at this sample.
std::string WithLastGranule(std::string ogg, uint64_t granule) {
    size_t last = ogg.rfind("OggS");
    for (int i = 0; i < 8; i++) ogg[last + 6 + i] = char((granule >> (8 * i)) & 0xFF);
    ogg.replace(last + 22, 4, std::string(4, '\0'));
    ogg.replace(last + 22, 4, sf::Le32Bytes(OggCrc(ogg.substr(last))));
    return ogg;
}

// Sounds no buffer can hold are refused with the reason and the file's
// name, the handle given back and nothing left allocated: PCM of 1 to 3
// bytes, and sounds that state more than the largest buffer (counted from
// their frames or their last sample, before anything is decoded).
TEST_F(LoadTest, RefusesSoundsNoBufferHolds) {
    sf::MakeSource("source.wav", 8000, 1, 16, "0.1");
    std::string format = sf::FindChunk(zt::ReadFileBytes("source.wav"), "fmt ");
    // One MPEG-1 frame of 96 bytes (32 kbit/s at 48 kHz, stereo) is 4608
    // bytes of PCM; a second more of them than 0x0FFFFFFF bytes take.
    ASSERT_TRUE(sf::Run("sox -R -n -r 48000 -c 2 -b 16 quiet.wav synth 0.2 sine 440 vol 0.1"));
    ASSERT_TRUE(sf::Run("lame --quiet -t -b 32 --resample 48 -m s quiet.wav quiet.mp3"));
    std::string frame = zt::ReadFileBytes("quiet.mp3").substr(0, 96);
    ASSERT_EQ(uint8_t(frame[0]), 0xFF);
    std::string frames;
    for (int i = 0; i < 0x0FFFFFFF / 4608 + 42; i++) frames += frame;
    // 48 kHz stereo, a second past 0x0FFFFFFF bytes; noise fills more than
    // one audio page, so that the first page still gives the start.
    ASSERT_TRUE(sf::Run("sox -R -n -r 48000 -c 2 -b 16 noise.wav synth 1 whitenoise vol 0.3"));
    ASSERT_TRUE(sf::Run("oggenc -Q -o noise.ogg noise.wav"));
    std::string ogg = WithLastGranule(zt::ReadFileBytes("noise.ogg"), 0x0FFFFFFF / 4 + 48000);
    const std::string small = "サウンドデータが小さすぎるためバッファを作成できません\r\n";
    const std::string large = "サウンドデータが大きすぎるためバッファを作成できません\r\n";
    const struct {
        const char* name;
        std::string image;
        std::string reason;
    } cases[] = {
        {"one.wav", sf::Riff(sf::Chunk("fmt ", format) + sf::Chunk("data", "a")), small},
        {"two.wav", sf::Riff(sf::Chunk("fmt ", format) + sf::Chunk("data", "ab")), small},
        {"three.wav", sf::Riff(sf::Chunk("fmt ", format) + sf::Chunk("data", "abc")), small},
        {"long.mp3", frames, large},
        {"long.ogg", ogg, large},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zt::WriteFileBytes(c.name, c.image);
        size_t before = LogAfterStart().size();
        int blocks = g_System.tracker.blockCount;
        EXPECT_EQ(LoadSoundFile(c.name, 3, -1), -1);
        EXPECT_EQ(g_System.tracker.blockCount, blocks);
        EXPECT_EQ(LogAfterStart().substr(before),
                  c.reason + "右記の音声ファイルのロードに失敗しました_2：" + c.name + "\r\n");
    }
    // Four bytes make a buffer.
    zt::WriteFileBytes("four.wav", sf::Riff(sf::Chunk("fmt ", format) + sf::Chunk("data", "abcd")));
    EXPECT_EQ(LoadSoundFile("four.wav", 3, -1) & 0xFFFF, 0);
}

// A null image or name and a negative size are refused with a line, before
// anything is read.
TEST_F(LoadTest, RefusesNullAndNegativeArguments) {
    sf::MakeSource("TestSound.wav", 8000, 1, 16, "0.1");
    std::string image = zt::ReadFileBytes("TestSound.wav");
    EXPECT_EQ(LoadSoundFromMemory(nullptr, int(image.size()), 3, -1), -1);
    EXPECT_EQ(LoadSoundFromMemory(nullptr, 0, 3, -1), -1);
    EXPECT_EQ(LoadSoundFromMemory(image.data(), -1, 3, -1), -1);
    EXPECT_EQ(LoadSoundFile(nullptr, 3, -1), -1);
    EXPECT_EQ(LogAfterStart(),
              "LoadSoundFromMemory にファイルイメージが渡されませんでした\r\n"
              "LoadSoundFromMemory にファイルイメージが渡されませんでした\r\n"
              "LoadSoundFromMemory に負のサイズが渡されました\r\n"
              "LoadSoundFile にファイル名が渡されませんでした\r\n");
    // No handle was taken.
    EXPECT_EQ(LoadSoundFromMemory(image.data(), int(image.size()), 3, -1), 0x10000000);
}

TEST_F(LoadTest, NothingLoadsWithoutTheDevice) {
    sf::MakeSource("TestSound.wav", 8000, 1, 16, "0.1");
    EndSoundDevice();
    std::string before = Log();
    EXPECT_EQ(LoadSoundFile("TestSound.wav", 3, -1), -1);
    std::string image = zt::ReadFileBytes("TestSound.wav");
    EXPECT_EQ(LoadSoundFromMemory(image.data(), int(image.size()), 3, -1), -1);
    EXPECT_EQ(Log(), before);
}

}  // namespace
