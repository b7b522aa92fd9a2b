#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../codec/sound_files.h"
#include "framework/diag/tracked_memory.h"
#include "framework/file/stream.h"
#include "framework/sound/sound_converter.h"
#include "test_support.h"

namespace {

struct Decoded {
    int opened = -1;
    int kind = -1;
    WaveFormat format = {};
    std::string pcm;
};

// Runs a file image through the converter as the loader does.
Decoded Decode(const std::string& image) {
    Decoded out;
    intptr_t stream = OpenMemoryStream(image.data(), int(image.size()));
    SoundConverter converter;
    out.opened = OpenSoundConverter(&converter, &g_MemoryStreamFunctions, stream);
    if (out.opened == 0) {
        out.kind = converter.kind;
        void* pcm = nullptr;
        int size = 0;
        EXPECT_EQ(ConvertWholeSound(&converter, &out.format, &pcm, &size), 0);
        if (pcm != nullptr) out.pcm.assign(static_cast<const char*>(pcm), size_t(size));
        TrackedFree(pcm);
        EXPECT_EQ(CloseSoundConverter(&converter), 0);
        EXPECT_EQ(CloseSoundConverter(&converter), -1);
    }
    g_MemoryStreamFunctions.close(stream);
    return out;
}

class ConverterTest : public ::testing::Test {
protected:
    zt::ScopedTempDir dir_;
};

struct WaveCase {
    const char* name;
    int rate, channels, bits;
    const char* encode;     // sox options of the file under test
    int kind;
    int outputBits;
};

TEST_F(ConverterTest, RiffWaveDecodesLikeSox) {
    const WaveCase cases[] = {
        {"PCM 8", 22050, 1, 16, "-b 8", SOUND_KIND_PCM, 8},
        {"PCM 16", 44100, 2, 16, "-b 16", SOUND_KIND_PCM, 16},
        {"PCM 24", 44100, 2, 24, "-t wavpcm -b 24", SOUND_KIND_ACM, 16},
        {"PCM 32", 48000, 1, 32, "-t wavpcm -b 32", SOUND_KIND_ACM, 16},
        {"extensible PCM 24", 44100, 2, 24, "-b 24", SOUND_KIND_ACM, 16},
        {"MS ADPCM", 44100, 2, 16, "-e ms-adpcm", SOUND_KIND_ACM, 16},
        {"IMA ADPCM", 22050, 1, 16, "-e ima-adpcm", SOUND_KIND_ACM, 16},
        {"A-law", 8000, 1, 16, "-e a-law", SOUND_KIND_ACM, 16},
        {"mu-law", 44100, 2, 16, "-e u-law", SOUND_KIND_ACM, 16},
        {"float", 44100, 2, 24, "-e float -b 32", SOUND_KIND_ACM, 16},
    };
    for (const WaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole IMA blocks (505 samples at 22050 Hz mono): sox and the
        // block-aligned stream agree on every sample then.
        sf::MakeSource("source.wav", c.rate, c.channels, c.bits, "25250s");
        ASSERT_TRUE(sf::Run(std::string("sox -R source.wav ") + c.encode + " test.wav"));
        std::string expected =
            c.outputBits == 8 ? sf::FindChunk(zt::ReadFileBytes("test.wav"), "data")
                              : sf::SoxPcm("test.wav");
        Decoded decoded = Decode(zt::ReadFileBytes("test.wav"));
        ASSERT_EQ(decoded.opened, 0);
        EXPECT_EQ(decoded.kind, c.kind);
        EXPECT_EQ(decoded.format.formatTag, OS_WAVE_FORMAT_PCM);
        EXPECT_EQ(decoded.format.channels, c.channels);
        EXPECT_EQ(decoded.format.samplesPerSec, uint32_t(c.rate));
        EXPECT_EQ(decoded.format.bitsPerSample, c.outputBits);
        EXPECT_EQ(decoded.format.blockAlign, c.channels * c.outputBits / 8);
        EXPECT_EQ(decoded.format.avgBytesPerSec, uint32_t(c.rate * c.channels * c.outputBits / 8));
        EXPECT_EQ(decoded.format.extraSize, 0);
        EXPECT_TRUE(decoded.pcm == expected) << sf::FirstDifference(decoded.pcm, expected);
    }
}

TEST_F(ConverterTest, OggVorbisDecodesLikeOggdec) {
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        sf::MakeSource("source.wav", 44100, channels, 16, "3.1");
        ASSERT_TRUE(sf::Run("oggenc -Q -q 3 -o test.ogg source.wav"));
        ASSERT_TRUE(sf::Run("oggdec -Q -R -o expected.raw test.ogg"));
        std::string expected = zt::ReadFileBytes("expected.raw");
        Decoded decoded = Decode(zt::ReadFileBytes("test.ogg"));
        ASSERT_EQ(decoded.opened, 0);
        EXPECT_EQ(decoded.kind, SOUND_KIND_VORBIS);
        EXPECT_EQ(decoded.format.channels, channels);
        EXPECT_EQ(decoded.format.samplesPerSec, 44100u);
        EXPECT_EQ(decoded.format.bitsPerSample, 16);
        EXPECT_FALSE(expected.empty());
        EXPECT_TRUE(decoded.pcm == expected) << sf::FirstDifference(decoded.pcm, expected);
    }
}

// An ID3v2.4 tag with a footer before the audio.
std::string Id3v24WithFooter() {
    std::string body(300, '\0');
    std::string size = {0, 0, char(300 >> 7), char(300 & 0x7F)};
    return std::string("ID3\x04\x00\x10", 6) + size + body + std::string("3DI\x04\x00\x10", 6) + size;
}

// An ID3v2.3 tag of one frame with this body.
std::string Id3v23(const std::string& frameId, const std::string& body) {
    std::string frame = frameId + sf::Le32Bytes(0) + std::string(2, '\0') + body;
    uint32_t size = uint32_t(frame.size());
    frame.replace(4, 4, std::string{char(size >> 24), char(size >> 16), char(size >> 8), char(size)});
    std::string syncsafe = {char((size >> 21) & 0x7F), char((size >> 14) & 0x7F), char((size >> 7) & 0x7F),
                            char(size & 0x7F)};
    return std::string("ID3\x03\x00\x00", 6) + syncsafe + frame;
}

// A picture frame's body: a JPEG's start, full of frame syncs that do not
// parse, then bytes with syncs that do.
std::string AlbumArt() {
    std::string jpeg = std::string("\x00image/jpeg\x00\x03\x00\xFF\xD8\xFF\xE0\x00\x10JFIF", 23);
    for (int i = 0; i < 2000; ++i) jpeg += char(i % 7 == 0 ? 0xFF : (i * 37) & 0xFF);
    return jpeg;
}

// Junk that holds one header that parses (MPEG-1 Layer III, 128 kbit/s,
// 44.1 kHz, mono: 417 bytes), with no frame where it says the next begins.
std::string JunkWithOneHeader() {
    return std::string("junk") + std::string("\xFF\xFB\x90\xC4", 4) + std::string(600, '\x11');
}

TEST_F(ConverterTest, Mp3DecodesLikeMpg123) {
    sf::MakeSource("source.wav", 44100, 2, 16, "2.5");
    ASSERT_TRUE(sf::Run("lame --quiet -b 128 source.wav plain.mp3"));
    ASSERT_TRUE(sf::Run("lame --quiet -b 128 --tt Title --ta Artist --id3v2-only source.wav v2.mp3"));
    ASSERT_TRUE(sf::Run("lame --quiet -b 128 --tt Title --ta Artist --id3v1-only source.wav v1.mp3"));
    ASSERT_TRUE(sf::Run("lame --quiet -b 128 --tt Title --add-id3v2 source.wav both.mp3"));
    ASSERT_TRUE(sf::Run("mpg123 -q -s -e s16 plain.mp3 > expected.raw"));
    std::string expected = zt::ReadFileBytes("expected.raw");
    ASSERT_FALSE(expected.empty());
    std::string plain = zt::ReadFileBytes("plain.mp3");
    const std::pair<const char*, std::string> files[] = {
        {"no tags", plain},
        {"ID3v2", zt::ReadFileBytes("v2.mp3")},
        {"ID3v1 tail", zt::ReadFileBytes("v1.mp3")},
        {"ID3v2 and ID3v1", zt::ReadFileBytes("both.mp3")},
        {"ID3v2.4 with a footer", Id3v24WithFooter() + plain},
        // A tail whose 128 bytes would decode as part of the last frame if
        // they were fed to the decoder.
        {"ID3v1 tail of sync bytes", plain + "TAG" + std::string(125, char(0xFF))},
        // What reference decoders play: every leading tag skipped, and a
        // first frame believed only when the frames after it agree.
        {"two ID3v2 tags, the second with album art", Id3v23("TIT2", "\x00Title") + Id3v23("APIC", AlbumArt()) + plain},
        {"junk bytes before the first frame", std::string("\xFF\xFF\xFF\x00junk\xFF\xF0\xFF", 11) + plain},
        {"junk with one valid-looking header", JunkWithOneHeader() + plain},
    };
    for (const auto& [name, image] : files) {
        SCOPED_TRACE(name);
        Decoded decoded = Decode(image);
        ASSERT_EQ(decoded.opened, 0);
        EXPECT_EQ(decoded.kind, SOUND_KIND_ACM);
        EXPECT_EQ(decoded.format.channels, 2);
        EXPECT_EQ(decoded.format.samplesPerSec, 44100u);
        EXPECT_TRUE(decoded.pcm == expected) << sf::FirstDifference(decoded.pcm, expected);
    }
}

// A compressed WAVE states its length in its data size, before anything is
// decoded (so that one too long for a buffer is refused unread): its whole
// blocks' samples, within one block of all it decodes to. MPEG audio
// inside RIFF states nothing.
TEST_F(ConverterTest, CompressedWaveStatesItsLengthUndecoded) {
    const struct {
        const char* name;
        const char* encode;
    } cases[] = {{"IMA ADPCM", "-e ima-adpcm"}, {"MS ADPCM", "-e ms-adpcm"}, {"A-law", "-e a-law"},
                 {"24-bit PCM", "-t wavpcm -b 24"}};
    sf::MakeSource("source.wav", 22050, 2, 16, "1.3");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(sf::Run(std::string("sox -R source.wav ") + c.encode + " test.wav"));
        std::string image = zt::ReadFileBytes("test.wav");
        int64_t decoded = int64_t(Decode(image).pcm.size());
        size_t blockAlign = size_t(uint8_t(sf::FindChunk(image, "fmt ")[12]));
        intptr_t stream = OpenMemoryStream(image.data(), int(image.size()));
        SoundConverter converter;
        ASSERT_EQ(OpenSoundConverter(&converter, &g_MemoryStreamFunctions, stream), 0);
        int64_t stated = StatedSoundLength(&converter);
        EXPECT_LE(stated, decoded);
        EXPECT_GE(stated, decoded - int64_t(blockAlign) * 4 * 2);
        EXPECT_GT(stated, 0);
        EXPECT_EQ(converter.outputPosition, 0);
        CloseSoundConverter(&converter);
        g_MemoryStreamFunctions.close(stream);
    }
}

// A compressed WAVE whose data ends inside a block: the short block's
// samples are given, as sox gives them.
TEST_F(ConverterTest, AShortLastBlockDecodes) {
    const struct {
        const char* name;
        int rate, channels;
        const char* encoding;
    } cases[] = {{"IMA ADPCM mono", 22050, 1, "ima-adpcm"},
                 {"IMA ADPCM stereo", 44100, 2, "ima-adpcm"},
                 {"MS ADPCM mono", 22050, 1, "ms-adpcm"},
                 {"MS ADPCM stereo", 44100, 2, "ms-adpcm"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sf::MakeSource("source.wav", c.rate, c.channels, 16, "0.5");
        ASSERT_TRUE(sf::Run(std::string("sox -R source.wav -e ") + c.encoding + " whole.wav"));
        std::string whole = zt::ReadFileBytes("whole.wav");
        std::string format = sf::FindChunk(whole, "fmt "), data = sf::FindChunk(whole, "data");
        size_t blockAlign = size_t(uint8_t(format[12])) | size_t(uint8_t(format[13])) << 8;
        // The last block keeps its headers and a little more than half its codes.
        std::string cut = data.substr(0, data.size() - blockAlign / 2 + 8);
        zt::WriteFileBytes("short.wav", sf::Riff(sf::Chunk("fmt ", format) + sf::Chunk("data", cut)));
        std::string expected = sf::SoxPcm("short.wav");
        ASSERT_GT(expected.size(), sf::SoxPcm("whole.wav").size() - blockAlign * 4);
        Decoded decoded = Decode(zt::ReadFileBytes("short.wav"));
        ASSERT_EQ(decoded.opened, 0);
        EXPECT_TRUE(decoded.pcm == expected) << sf::FirstDifference(decoded.pcm, expected);
    }
}

// An MP3 damaged inside its frames, headers whole, would decode to
// full-scale noise: its sound ends before the damage instead, exactly as the
// undamaged file's, and the converter says it met damage.
TEST_F(ConverterTest, AnMp3DamagedInsideItsFramesEndsBeforeTheDamage) {
    sf::MakeSource("source.wav", 44100, 2, 16, "3");
    ASSERT_TRUE(sf::Run("lame --quiet -b 128 source.wav plain.mp3"));
    ASSERT_TRUE(sf::Run("mpg123 -q -s -e s16 plain.mp3 > expected.raw"));
    std::string plain = zt::ReadFileBytes("plain.mp3"), expected = zt::ReadFileBytes("expected.raw");
    for (size_t length : {size_t(300), size_t(3000)}) {
        SCOPED_TRACE(length);
        std::string image = sf::DamagePastHeaders(plain, plain.size() / 2, length);
        intptr_t stream = OpenMemoryStream(image.data(), int(image.size()));
        SoundConverter converter;
        ASSERT_EQ(OpenSoundConverter(&converter, &g_MemoryStreamFunctions, stream), 0);
        std::string heard;
        char block[16384];
        int got;
        while ((got = ReadConvertedSound(&converter, block, sizeof block)) > 0) heard.append(block, size_t(got));
        EXPECT_EQ(converter.damaged, 1);
        EXPECT_GT(heard.size(), expected.size() * 2 / 5);
        EXPECT_LT(heard.size(), expected.size() / 2);
        std::string want = expected.substr(0, heard.size());
        EXPECT_TRUE(heard == want) << sf::FirstDifference(heard, want);
        CloseSoundConverter(&converter);
        g_MemoryStreamFunctions.close(stream);
    }
}

// MPEG audio inside RIFF WAVE (format tag 0x55) goes through the RIFF ACM
// reader, whose PCM room comes from the size query instead of a frame count.
TEST_F(ConverterTest, Mp3InsideRiffWave) {
    sf::MakeSource("source.wav", 22050, 1, 16, "2");
    ASSERT_TRUE(sf::Run("lame --quiet -b 64 source.wav plain.mp3"));
    ASSERT_TRUE(sf::Run("mpg123 -q -s -e s16 plain.mp3 > expected.raw"));
    std::string expected = zt::ReadFileBytes("expected.raw");
    std::string frames = zt::ReadFileBytes("plain.mp3");
    std::string format = std::string("\x55\x00\x01\x00", 4) + sf::Le32Bytes(22050) + sf::Le32Bytes(64000 / 8) +
                         std::string("\x01\x00\x00\x00\x0C\x00\x01\x00\x02\x00\x00\x00", 12) +
                         std::string("\xD0\x00\x01\x00\x71\x05", 6);
    Decoded decoded = Decode(sf::Riff(sf::Chunk("fmt ", format) + sf::Chunk("data", frames)));
    ASSERT_EQ(decoded.opened, 0);
    EXPECT_EQ(decoded.kind, SOUND_KIND_ACM);
    EXPECT_EQ(decoded.format.samplesPerSec, 22050u);
    EXPECT_EQ(decoded.format.channels, 1);
    EXPECT_TRUE(decoded.pcm == expected) << sf::FirstDifference(decoded.pcm, expected);
}

// RIFF layouts beside the plain one: a chunk before the format chunk, an
// odd-sized chunk with its pad byte, a data chunk longer than the file, a
// 16-byte format chunk with a wrong bit count.
TEST_F(ConverterTest, OddChunkLayouts) {
    sf::MakeSource("source.wav", 22050, 2, 16, "0.5");
    std::string wave = zt::ReadFileBytes("source.wav");
    std::string format = sf::FindChunk(wave, "fmt ").substr(0, 16);
    std::string data = sf::FindChunk(wave, "data");
    std::string list = sf::Chunk("LIST", "INFOISFT" + sf::Le32Bytes(5) + std::string("sox\0\0", 5));
    std::string wrongBits = format;
    wrongBits[14] = 12;
    std::string longData = "data" + sf::Le32Bytes(uint32_t(data.size() * 3)) + data;
    struct Layout {
        const char* name;
        std::string image;
        std::string pcm;
    };
    const Layout layouts[] = {
        {"LIST before fmt", sf::Riff(list + sf::Chunk("fmt ", format) + sf::Chunk("data", data)), data},
        {"odd chunk and pad byte",
         sf::Riff(sf::Chunk("fmt ", format) + sf::Chunk("junk", "abc") + sf::Chunk("data", data)), data},
        {"data longer than the file", sf::Riff(sf::Chunk("fmt ", format) + longData), data},
        {"data cut inside a frame", sf::Riff(sf::Chunk("fmt ", format) + longData).substr(0, 44 + 1001),
         data.substr(0, 1001)},
        {"16-byte format with wrong bits", sf::Riff(sf::Chunk("fmt ", wrongBits) + sf::Chunk("data", data)), data},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        Decoded decoded = Decode(layout.image);
        ASSERT_EQ(decoded.opened, 0);
        EXPECT_EQ(decoded.kind, SOUND_KIND_PCM);
        EXPECT_EQ(decoded.format.bitsPerSample, 16);
        EXPECT_TRUE(decoded.pcm == layout.pcm) << sf::FirstDifference(decoded.pcm, layout.pcm);
    }
}

// What no reader takes: every reader refuses and nothing is left allocated.
TEST_F(ConverterTest, RefusesWhatNoReaderTakes) {
    sf::MakeSource("source.wav", 8000, 1, 16, "0.1");
    std::string wave = zt::ReadFileBytes("source.wav");
    std::string format = sf::FindChunk(wave, "fmt ").substr(0, 16);
    std::string data = sf::FindChunk(wave, "data");
    auto with = [&](int at, int value) {
        std::string changed = format;
        changed[at] = char(value & 0xFF);
        changed[at + 1] = char(value >> 8);
        return sf::Riff(sf::Chunk("fmt ", changed) + sf::Chunk("data", data));
    };
    const std::pair<const char*, std::string> refused[] = {
        {"empty", ""},
        {"text", "this is not a sound at all, just some words"},
        {"no data chunk", sf::Riff(sf::Chunk("fmt ", format))},
        {"format chunk longer than the file", sf::Riff("fmt " + sf::Le32Bytes(1000) + format)},
        {"format chunk of 8 bytes", sf::Riff(sf::Chunk("fmt ", format.substr(0, 8)) + sf::Chunk("data", data))},
        {"zero channels", with(2, 0)},
        {"zero rate", with(4, 0)},
        {"zero block align", with(12, 0)},
        {"unknown format tag", with(0, 0x4242)},
        {"sync bytes with a bad header", std::string("\xFF\xFF\xFF\xFF\x00\x00", 6) + std::string(200, 'x')},
        {"a chunk past the end", sf::Riff(sf::Chunk("fmt ", format) + "junk" + sf::Le32Bytes(0xFFFFFFF0u))},
    };
    for (const auto& [name, image] : refused) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Decode(image).opened, -1);
    }
    EXPECT_EQ(CheckTrackedMemory(), 0);
}

// Sounds no sound buffer plays (more than two channels, rates beyond the
// device's) are refused by every reader instead of reaching the buffers.
TEST_F(ConverterTest, RefusesWhatNoBufferPlays) {
    ASSERT_TRUE(sf::Run("sox -R -n -r 8000 -c 6 -b 16 -t wavpcm six.wav synth 0.2 sine 440"));
    ASSERT_TRUE(sf::Run("sox -R -n -r 8000 -c 6 -b 24 six24.wav synth 0.2 sine 440"));
    ASSERT_TRUE(sf::Run("sox -R -n -r 8000 -c 3 -b 16 three.wav synth 0.2 sine 440"));
    ASSERT_TRUE(sf::Run("oggenc -Q -o three.ogg three.wav"));
    ASSERT_TRUE(sf::Run("sox -R -n -r 8000 -c 1 -b 16 fast.wav synth 0.2 sine 440"));
    std::string fast = zt::ReadFileBytes("fast.wav");
    // 300 kHz, with the bytes per second to match.
    fast.replace(24, 8, sf::Le32Bytes(300000) + sf::Le32Bytes(600000));
    const std::pair<const char*, std::string> refused[] = {
        {"six channels", zt::ReadFileBytes("six.wav")},
        {"six channels of 24 bits", zt::ReadFileBytes("six24.wav")},
        {"Ogg Vorbis with three channels", zt::ReadFileBytes("three.ogg")},
        {"300 kHz", fast},
    };
    for (const auto& [name, image] : refused) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Decode(image).opened, -1);
    }
    EXPECT_EQ(CheckTrackedMemory(), 0);
}

// IMA ADPCM whose blocks each hold more than a second of sound: any nibbles
// are valid, so the blocks are a header per channel and bytes of a simple
// generator. Expected: sox's decoding of the same file.
std::string LongBlockImaAdpcm(int channels, int rate, int blockAlign, int blocks) {
    int samplesPerBlock = (blockAlign - 4 * channels) * 2 / channels + 1;
    std::string format = std::string("\x11\x00", 2) + char(channels) + '\0' + sf::Le32Bytes(uint32_t(rate)) +
                         sf::Le32Bytes(uint32_t(int64_t(rate) * blockAlign / samplesPerBlock)) +
                         char(blockAlign & 0xFF) + char(blockAlign >> 8) + std::string("\x04\x00\x02\x00", 4) +
                         char(samplesPerBlock & 0xFF) + char(samplesPerBlock >> 8);
    std::string data;
    uint32_t seed = 12345;
    for (int b = 0; b < blocks; b++) {
        for (int c = 0; c < channels; c++) data += std::string("\x00\x01\x14\x00", 4);
        for (int i = 4 * channels; i < blockAlign; i++) {
            seed = seed * 1103515245u + 12345u;
            data += char(seed >> 24);
        }
    }
    return sf::Riff(sf::Chunk("fmt ", format) + sf::Chunk("data", data));
}

TEST_F(ConverterTest, BlocksLongerThanASecondDecode) {
    const struct {
        int channels, rate, blockAlign;
    } cases[] = {{1, 8000, 8192}, {2, 8000, 16384}, {1, 4000, 4096}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.blockAlign) + " byte blocks");
        zt::WriteFileBytes("long-blocks.wav", LongBlockImaAdpcm(c.channels, c.rate, c.blockAlign, 3));
        std::string expected = sf::SoxPcm("long-blocks.wav");
        Decoded decoded = Decode(zt::ReadFileBytes("long-blocks.wav"));
        ASSERT_EQ(decoded.opened, 0);
        EXPECT_EQ(decoded.kind, SOUND_KIND_ACM);
        ASSERT_GT(expected.size(), size_t(3 * c.rate * c.channels * 2));
        EXPECT_TRUE(decoded.pcm == expected) << sf::FirstDifference(decoded.pcm, expected);
    }
}

// The memory stream's read, watched: the largest single read the converter asks for.
size_t g_LargestRead = 0;
size_t WatchedRead(void* buffer, size_t elementSize, size_t count, intptr_t stream) {
    if (elementSize * count > g_LargestRead) g_LargestRead = elementSize * count;
    return g_MemoryStreamFunctions.read(buffer, elementSize, count, stream);
}

// Reading in pieces gives the same bytes as reading whole, and nothing more
// once the sound has ended; a compressed source is read a little at a time,
// so that a long file streams at the memory of a short one.
TEST_F(ConverterTest, ReadsInPieces) {
    const struct {
        const char* encode;
        const char* file;
    } cases[] = {{"sox -R source.wav -e ms-adpcm test.wav", "test.wav"},
                 {"lame --quiet -b 128 source.wav test.mp3", "test.mp3"}};
    sf::MakeSource("source.wav", 22050, 2, 16, "6");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(sf::Run(c.encode));
        std::string image = zt::ReadFileBytes(c.file);
        ASSERT_GT(image.size(), size_t(80000));
        std::string whole = Decode(image).pcm;
        StreamFunctionTable watched = g_MemoryStreamFunctions;
        watched.read = WatchedRead;
        g_LargestRead = 0;
        intptr_t stream = OpenMemoryStream(image.data(), int(image.size()));
        SoundConverter converter;
        ASSERT_EQ(OpenSoundConverter(&converter, &watched, stream), 0);
        std::string pieces;
        char buffer[7777];
        int got;
        while ((got = ReadConvertedSound(&converter, buffer, sizeof buffer)) > 0) pieces.append(buffer, size_t(got));
        EXPECT_EQ(converter.ended, 1);
        EXPECT_EQ(ReadConvertedSound(&converter, buffer, sizeof buffer), 0);
        EXPECT_EQ(ReadConvertedSound(&converter, buffer, 0), 0);
        EXPECT_EQ(converter.outputPosition, int(whole.size()));
        EXPECT_EQ(CloseSoundConverter(&converter), 0);
        g_MemoryStreamFunctions.close(stream);
        EXPECT_TRUE(pieces == whole) << sf::FirstDifference(pieces, whole);
        EXPECT_LE(g_LargestRead, size_t(16384));
    }
}

}  // namespace

namespace {

// The memory stream's read, counted: the source bytes the converter takes.
size_t g_BytesRead = 0;
size_t CountedRead(void* buffer, size_t elementSize, size_t count, intptr_t stream) {
    size_t got = g_MemoryStreamFunctions.read(buffer, elementSize, count, stream);
    g_BytesRead += got * elementSize;
    return got;
}

// A seek goes to the frame directly, whether it lies near the start, in
// the middle or one MPEG frame before the end: it reads about one block's
// source whatever the frame, and what follows is the reference decoder's
// sound from that frame on. The file is read to its end first, as a
// looping music is before its first seam.
TEST_F(ConverterTest, SeeksReadLittleWhereverTheyGo) {
    const struct {
        const char* name;
        const char* encode;
        const char* reference;  // writes expected.raw
    } cases[] = {
        {"MP3", "lame --quiet -b 128 source.wav test.snd", "mpg123 -q -s -e s16 test.snd > expected.raw"},
        {"IMA ADPCM", "sox -R source.wav -t wav -e ima-adpcm test.snd",
         "sox -R -t wav test.snd -t raw -e signed -b 16 -L expected.raw"},
        {"MS ADPCM", "sox -R source.wav -t wav -e ms-adpcm test.snd",
         "sox -R -t wav test.snd -t raw -e signed -b 16 -L expected.raw"},
    };
    const int kBlockFrames = 4096, kFrameBytes = 4;
    sf::MakeSource("source.wav", 44100, 2, 16, "20");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(sf::Run(c.encode));
        ASSERT_TRUE(sf::Run(c.reference));
        std::string image = zt::ReadFileBytes("test.snd");
        std::string expected = zt::ReadFileBytes("expected.raw");
        const int64_t frames = int64_t(expected.size() / kFrameBytes);
        ASSERT_GT(frames, 19 * 44100);
        StreamFunctionTable counted = g_MemoryStreamFunctions;
        counted.read = CountedRead;
        intptr_t stream = OpenMemoryStream(image.data(), int(image.size()));
        SoundConverter converter;
        ASSERT_EQ(OpenSoundConverter(&converter, &counted, stream), 0);
        std::vector<char> block(size_t(kBlockFrames) * kFrameBytes);
        while (ReadConvertedSound(&converter, block.data(), int(block.size())) > 0) {
        }
        for (int64_t frame : {frames / 2, frames - 1152, frames - 1, int64_t(0), frames / 3}) {
            SCOPED_TRACE(frame);
            g_BytesRead = 0;
            ASSERT_EQ(SeekConvertedSound(&converter, frame), 0);
            int got = ReadConvertedSound(&converter, block.data(), int(block.size()));
            EXPECT_LE(g_BytesRead, size_t(64 * 1024)) << "of " << image.size();
            std::string want = expected.substr(size_t(frame) * kFrameBytes, block.size());
            std::string heard(block.data(), size_t(got > 0 ? got : 0));
            EXPECT_TRUE(heard == want) << sf::FirstDifference(heard, want);
        }
        EXPECT_EQ(CloseSoundConverter(&converter), 0);
        g_MemoryStreamFunctions.close(stream);
    }
}

}  // namespace
