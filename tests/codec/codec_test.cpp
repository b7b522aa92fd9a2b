/*
 * Checks the codec layer's conversion calls against reference tools: sound files are made with sox
 * and lame in a temporary directory, decoded here to 16-bit PCM, and compared byte for byte with
 * what sox or mpg123 make of the same file. Every conversion takes one order of calls: a PCM
 * format is suggested for the source, a stream is opened towards it, each header is prepared,
 * converted and unprepared, and the stream is closed. Further cases check which formats are
 * refused and how conversion keeps to whole blocks and to the buffers it is given.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/codec/codec.h"
#include "sound_files.h"
#include "test_support.h"

namespace {

// The format chunk of a file, padded so that its extra bytes are all there.
std::string FormatOf(const std::string& wave) { return sf::FindChunk(wave, "fmt ") + std::string(64, '\0'); }

// The format is read straight from the string's bytes; the 64 padding bytes FormatOf adds keep any
// read of the extra fields inside the string.
const WaveFormat* AsFormat(const std::string& bytes) { return reinterpret_cast<const WaveFormat*>(bytes.data()); }

// Asks for the matching PCM format by setting only the tag and the tag flag; a refusal fails the
// test, but the format is still returned as it stands.
WaveFormat Suggest(const WaveFormat* source) {
    WaveFormat pcm = {};
    pcm.formatTag = OS_WAVE_FORMAT_PCM;
    EXPECT_EQ(OsAcmFormatSuggest(source, &pcm, sizeof pcm, OS_ACM_FORMATSUGGESTF_WFORMATTAG), OS_ACM_OK);
    return pcm;
}

// Converts the whole source the way the sound loader does: steps of at most
// 2048 source bytes (at least one block) into a destination of destSize
// bytes, whole blocks only, until a step makes nothing.
std::string ConvertAll(const WaveFormat* source, const std::string& data, uint32_t destSize = 0,
                       uint32_t flags = OS_ACM_STREAMCONVERTF_BLOCKALIGN) {
    WaveFormat pcm = Suggest(source);
    OsAcmStream* stream = nullptr;
    EXPECT_EQ(OsAcmStreamOpen(&stream, source, &pcm, OS_ACM_STREAMOPENF_NONREALTIME), OS_ACM_OK);
    // A stream that failed to open yields empty output, which then fails the caller's comparison.
    if (stream == nullptr) return "";
    // With no size given, the destination holds one second of output, which is the suggested
    // format's bytes per second.
    if (destSize == 0) destSize = pcm.avgBytesPerSec;
    std::vector<uint8_t> dest(destSize);
    // Each step offers 2048 bytes, or one block where blocks are larger, so every step can hold at
    // least one whole block.
    uint32_t step = source->blockAlign > 2048 ? source->blockAlign : 2048;
    std::string out;
    size_t at = 0;
    while (at < data.size()) {
        OsAcmStreamHeader header = {};
        header.source = reinterpret_cast<const uint8_t*>(data.data()) + at;
        header.sourceLength = uint32_t(data.size() - at < step ? data.size() - at : step);
        header.dest = dest.data();
        header.destLength = destSize;
        EXPECT_EQ(OsAcmStreamPrepareHeader(stream, &header, 0), OS_ACM_OK);
        EXPECT_EQ(OsAcmStreamConvert(stream, &header, flags), OS_ACM_OK);
        EXPECT_EQ(OsAcmStreamUnprepareHeader(stream, &header, 0), OS_ACM_OK);
        EXPECT_LE(header.sourceLengthUsed, header.sourceLength);
        EXPECT_LE(header.destLengthUsed, header.destLength);
        out.append(reinterpret_cast<const char*>(dest.data()), header.destLengthUsed);
        at += header.sourceLengthUsed;
        // With block alignment, a trailing part of a block is not taken and nothing is made.
        // Stopping here ends a loop that would otherwise offer the same bytes forever, and those
        // trailing bytes stay unconverted.
        if (header.destLengthUsed == 0) break;
    }
    EXPECT_EQ(OsAcmStreamClose(stream), OS_ACM_OK);
    return out;
}

struct SoxCase {
    const char* name;
    int rate, channels, bits;
    const char* length;        // sox length of the source
    const char* encode;        // sox options of the file under test
    int extensibleTag;         // 0, or the sub-format tag to rewrite the file into
};

// Lengths are whole ADPCM blocks: a trailing part of a block is left to
// the caller (the stream converts whole blocks).
const SoxCase kSoxCases[] = {
    {"MS ADPCM stereo", 44100, 2, 16, "2036s*40", "-e ms-adpcm", 0},
    {"MS ADPCM mono", 22050, 1, 16, "1.5", "-e ms-adpcm", 0},
    {"IMA ADPCM stereo", 44100, 2, 16, "2041s*40", "-e ima-adpcm", 0},
    {"IMA ADPCM mono", 11025, 1, 16, "505s*30", "-e ima-adpcm", 0},
    {"A-law", 8000, 1, 16, "1.5", "-e a-law", 0},
    {"mu-law", 44100, 2, 16, "1.5", "-e u-law", 0},
    {"float 32", 44100, 2, 24, "1.5", "-e float -b 32", 0},
    {"float 64", 22050, 1, 24, "1.5", "-e float -b 64", 0},
    {"PCM 24", 48000, 2, 24, "1.5", "-t wavpcm -b 24", 0},
    {"PCM 32", 44100, 1, 32, "1.5", "-t wavpcm -b 32", 0},
    {"extensible PCM 16", 44100, 2, 16, "1.5", "-t wavpcm -b 16", 1},
    {"extensible PCM 8", 22050, 1, 16, "1.5", "-t wavpcm -b 8", 1},
    {"extensible PCM 24", 44100, 2, 24, "1.5", "-b 24", 0},
    {"extensible float 32", 44100, 2, 24, "1.5", "-t wavpcm -e float -b 32", 3},
};

class CodecTest : public ::testing::Test {
protected:
    zt::ScopedTempDir dir_;
};

TEST_F(CodecTest, DecodesLikeSox) {
    for (const SoxCase& c : kSoxCases) {
        SCOPED_TRACE(c.name);
        std::string length = c.length;
        size_t times = length.find('*');
        if (times != std::string::npos) {
            // A length written as samples times a count is multiplied out for sox. For "2036s*40"
            // the star is at 5, the number before the s is 2036, and 2036 * 40 gives "81440s".
            int samples = std::stoi(length.substr(0, times - 1)) * std::stoi(length.substr(times + 1));
            length = std::to_string(samples) + "s";
        }
        sf::MakeSource("source.wav", c.rate, c.channels, c.bits, length);
        ASSERT_TRUE(sf::Run(std::string("sox -R source.wav ") + c.encode + " test.wav"));
        std::string wave = zt::ReadFileBytes("test.wav");
        // The plain file is rewritten in the extensible form and saved again, so that the sox
        // reference below decodes the same bytes the codec sees.
        if (c.extensibleTag != 0) {
            wave = sf::ToExtensible(wave, c.extensibleTag);
            zt::WriteFileBytes("test.wav", wave);
        }
        std::string format = FormatOf(wave);
        std::string expected = sf::SoxPcm("test.wav");
        std::string decoded = ConvertAll(AsFormat(format), sf::FindChunk(wave, "data"));
        // An empty reference would let an empty decode pass, so it is ruled out first.
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(decoded == expected) << sf::FirstDifference(decoded, expected);
    }
}

}  // namespace

namespace {

// The bytes from the first MPEG frame on (lame writes no tags unless asked).
std::string MpegFrames(const std::string& file) {
    // An MPEG frame starts with a 0xFF byte followed by one whose top three bits are set;
    // everything before the first such pair is dropped.
    for (size_t i = 0; i + 1 < file.size(); i++)
        if (uint8_t(file[i]) == 0xFF && (uint8_t(file[i + 1]) & 0xE0) == 0xE0) return file.substr(i);
    return "";
}

WaveFormat MpegFormat(int rate, int channels, int kbits) {
    WaveFormat format = {};
    format.formatTag = OS_WAVE_FORMAT_MPEGLAYER3;
    format.channels = uint16_t(channels);
    format.samplesPerSec = uint32_t(rate);
    // The byte rate comes from the bit rate: 128 kbit/s gives 128000 / 8 = 16000 bytes per second.
    format.avgBytesPerSec = uint32_t(kbits * 1000 / 8);
    format.blockAlign = 1;
    return format;
}

struct MpegCase {
    const char* name;
    int rate, channels;
    const char* lame;
};

const MpegCase kMpegCases[] = {
    {"MPEG-1 stereo 128k", 44100, 2, "-b 128"},
    {"MPEG-1 joint stereo VBR", 48000, 2, "-V 4"},
    {"MPEG-2 mono", 16000, 1, "--resample 16 -b 24"},
    {"MPEG-2.5 mono", 8000, 1, "--resample 8 -b 8"},
};

TEST_F(CodecTest, DecodesMpegLikeMpg123) {
    for (const MpegCase& c : kMpegCases) {
        SCOPED_TRACE(c.name);
        sf::MakeSource("source.wav", c.rate, c.channels, 16, "2.3");
        ASSERT_TRUE(sf::Run(std::string("lame --quiet ") + c.lame + " source.wav test.mp3"));
        // mpg123 writes the decoded samples to standard output as signed 16-bit values, and that
        // output is redirected into the reference file.
        ASSERT_TRUE(sf::Run("mpg123 -q -s -e s16 test.mp3 > expected.raw"));
        std::string expected = zt::ReadFileBytes("expected.raw");
        WaveFormat format = MpegFormat(c.rate, c.channels, 128);
        // The loader's destination: four thirds of a second.
        std::string decoded = ConvertAll(&format, MpegFrames(zt::ReadFileBytes("test.mp3")),
                                         uint32_t(c.rate * c.channels * 2) * 4 / 3, 0);
        ASSERT_GT(expected.size(), 0u);
        EXPECT_TRUE(decoded == expected) << sf::FirstDifference(decoded, expected);
    }
}

// Formats the layer has no converter for are refused when a PCM format is
// asked for, and so are suggestions for anything but PCM.
TEST_F(CodecTest, RefusesWhatItCannotConvert) {
    struct Refused {
        const char* name;
        uint16_t tag, channels;
        uint32_t rate;
        uint16_t blockAlign, bits, extraSize;
    };
    const Refused cases[] = {
        {"plain 16-bit PCM needs no conversion", 1, 2, 44100, 4, 16, 0},
        {"an unknown tag", 0x1234, 2, 44100, 4, 16, 0},
        {"no channels", 6, 0, 8000, 0, 8, 0},
        {"no rate", 6, 1, 0, 1, 8, 0},
        {"no block align", 0x11, 1, 8000, 0, 4, 2},
        {"A-law blocks that are not one byte per channel", 6, 2, 8000, 4, 8, 0},
        {"MS ADPCM without its coefficients", 2, 1, 8000, 256, 4, 0},
        {"IMA ADPCM with a block shorter than its header", 0x11, 2, 8000, 4, 4, 2},
        {"20-bit PCM", 1, 1, 8000, 3, 20, 0},
        {"extensible without its sub-format", 0xFFFE, 2, 44100, 6, 24, 0},
        {"MPEG at a rate MPEG does not have", 0x55, 2, 44000, 1, 0, 12},
        {"MPEG with three channels", 0x55, 3, 44100, 1, 0, 12},
    };
    for (const Refused& r : cases) {
        SCOPED_TRACE(r.name);
        std::string bytes(64, '\0');
        // The byte rate is set to rate times block align. The rest of the 64 zeroed bytes leaves
        // any extra fields past the struct at zero.
        WaveFormat format = {r.tag, r.channels, r.rate, r.rate * r.blockAlign, r.blockAlign, r.bits, r.extraSize};
        std::memcpy(bytes.data(), &format, sizeof format);
        WaveFormat pcm = {};
        pcm.formatTag = OS_WAVE_FORMAT_PCM;
        EXPECT_EQ(OsAcmFormatSuggest(AsFormat(bytes), &pcm, sizeof pcm, OS_ACM_FORMATSUGGESTF_WFORMATTAG),
                  OS_ACM_NOTPOSSIBLE);
        // The stream starts as a non-null value, so the check after the open proves that a refused
        // open writes null into it.
        OsAcmStream* stream = reinterpret_cast<OsAcmStream*>(1);
        EXPECT_EQ(OsAcmStreamOpen(&stream, AsFormat(bytes), &pcm, 0), OS_ACM_NOTPOSSIBLE);
        EXPECT_EQ(stream, nullptr);
    }
    // This is a usable A-law source: suggesting anything but PCM for it is refused, while PCM
    // gives 16-bit mono at 8000 Hz below.
    WaveFormat alaw = {OS_WAVE_FORMAT_ALAW, 1, 8000, 8000, 1, 8, 0};
    WaveFormat notPcm = {};
    notPcm.formatTag = OS_WAVE_FORMAT_ADPCM;
    EXPECT_EQ(OsAcmFormatSuggest(&alaw, &notPcm, sizeof notPcm, OS_ACM_FORMATSUGGESTF_WFORMATTAG), OS_ACM_NOTPOSSIBLE);
    // A stream only opens towards the format suggested for its source.
    WaveFormat pcm = Suggest(&alaw);
    EXPECT_EQ(pcm.channels, 1);
    EXPECT_EQ(pcm.samplesPerSec, 8000u);
    EXPECT_EQ(pcm.bitsPerSample, 16);
    EXPECT_EQ(pcm.blockAlign, 2);
    EXPECT_EQ(pcm.avgBytesPerSec, 16000u);
    // Changing only the rate from the suggested format is enough for the open to be refused.
    pcm.samplesPerSec = 11025;
    OsAcmStream* stream = nullptr;
    EXPECT_EQ(OsAcmStreamOpen(&stream, &alaw, &pcm, 0), OS_ACM_NOTPOSSIBLE);
}

// Block alignment: whole blocks only, nothing past the destination, and the
// trailing part of a block converted only when asked; a header must be
// prepared; the metric covers the largest format.
TEST_F(CodecTest, StreamCallsKeepToBlocksAndBuffers) {
    sf::MakeSource("source.wav", 22050, 1, 16, "0.5");
    ASSERT_TRUE(sf::Run("sox -R source.wav -e ima-adpcm test.wav"));
    std::string wave = zt::ReadFileBytes("test.wav");
    std::string format = FormatOf(wave);
    const WaveFormat* ima = AsFormat(format);
    std::string data = sf::FindChunk(wave, "data");
    uint32_t block = ima->blockAlign;
    // Output bytes of one mono IMA ADPCM block: one sample from the four-byte block header plus
    // two per remaining byte, at two bytes per sample. A 256-byte block would give (252 * 2 + 1) *
    // 2 = 1010.
    uint32_t blockOut = ((block - 4) * 2 + 1) * 2;
    WaveFormat pcm = Suggest(ima);
    OsAcmStream* stream = nullptr;
    ASSERT_EQ(OsAcmStreamOpen(&stream, ima, &pcm, OS_ACM_STREAMOPENF_NONREALTIME), OS_ACM_OK);

    uint32_t size = 0;
    // Three whole blocks and one extra byte are sized as four blocks of output, because a part of
    // a block is counted as a whole one.
    EXPECT_EQ(OsAcmStreamSize(stream, block * 3 + 1, &size, OS_ACM_STREAMSIZEF_SOURCE), OS_ACM_OK);
    EXPECT_EQ(size, blockOut * 4);

    // Ten spare bytes of 0xAB lie past the length given to the stream, so the test can show later
    // that nothing is written past destLength.
    std::vector<uint8_t> dest(blockOut * 3 + 10, 0xAB);
    OsAcmStreamHeader header = {};
    header.source = reinterpret_cast<const uint8_t*>(data.data());
    // Two blocks and 100 bytes of the third are offered; with block alignment only the two whole
    // blocks are used.
    header.sourceLength = block * 2 + 100;
    header.dest = dest.data();
    header.destLength = blockOut * 3;
    EXPECT_EQ(OsAcmStreamConvert(stream, &header, OS_ACM_STREAMCONVERTF_BLOCKALIGN), OS_ACM_UNPREPARED);
    ASSERT_EQ(OsAcmStreamPrepareHeader(stream, &header, 0), OS_ACM_OK);
    EXPECT_EQ(OsAcmStreamConvert(stream, &header, OS_ACM_STREAMCONVERTF_BLOCKALIGN), OS_ACM_OK);
    EXPECT_EQ(header.sourceLengthUsed, block * 2);
    EXPECT_EQ(header.destLengthUsed, blockOut * 2);
    // Without block alignment the 100 bytes of the third block follow.
    EXPECT_EQ(OsAcmStreamConvert(stream, &header, 0), OS_ACM_OK);
    EXPECT_EQ(header.sourceLengthUsed, block * 2 + 100);
    // The 100-byte part block yields 1 + (100 - 4) * 2 = 193 samples, or 386 bytes, on top of the
    // two whole blocks.
    EXPECT_EQ(header.destLengthUsed, blockOut * 2 + (1 + (100 - 4) * 2) * 2);
    for (size_t i = header.destLength; i < dest.size(); i++) EXPECT_EQ(dest[i], 0xAB);
    // A destination smaller than one block takes nothing.
    header.destLength = blockOut - 1;
    EXPECT_EQ(OsAcmStreamConvert(stream, &header, OS_ACM_STREAMCONVERTF_BLOCKALIGN), OS_ACM_OK);
    EXPECT_EQ(header.sourceLengthUsed, 0u);
    EXPECT_EQ(header.destLengthUsed, 0u);
    EXPECT_EQ(OsAcmStreamUnprepareHeader(stream, &header, 0), OS_ACM_OK);
    EXPECT_EQ(OsAcmStreamUnprepareHeader(stream, &header, 0), OS_ACM_UNPREPARED);
    EXPECT_EQ(OsAcmStreamClose(stream), OS_ACM_OK);

    uint32_t largest = 0;
    // The largest format must be at least 40 bytes, enough for the extensible form; an unknown
    // metric number is refused.
    EXPECT_EQ(OsAcmMetrics(OS_ACM_METRIC_MAX_SIZE_FORMAT, &largest), OS_ACM_OK);
    EXPECT_GE(largest, 18u + 22u);
    EXPECT_EQ(OsAcmMetrics(12345, &largest), OS_ACM_INVALPARAM);
}

}  // namespace
