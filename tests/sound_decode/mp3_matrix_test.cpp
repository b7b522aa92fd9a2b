// MP3s as common encoders write them, across rates, bit rates, rate modes,
// channels, info frames and tags: each decodes through the converter to the
// samples mpg123 gives for the same file.
#include <gtest/gtest.h>

#include <string>

#include "../codec/sound_files.h"
#include "framework/diag/tracked_memory.h"
#include "framework/file/stream.h"
#include "framework/sound/sound_converter.h"
#include "test_support.h"

namespace {

// The PCM the converter makes of a file image, as the loader runs it.
std::string ConvertedPcm(const std::string& image, WaveFormat* format) {
    intptr_t stream = OpenMemoryStream(image.data(), int(image.size()));
    SoundConverter converter;
    std::string out;
    if (OpenSoundConverter(&converter, &g_MemoryStreamFunctions, stream) == 0) {
        void* pcm = nullptr;
        int size = 0;
        EXPECT_EQ(ConvertWholeSound(&converter, format, &pcm, &size), 0);
        if (pcm != nullptr) out.assign(static_cast<const char*>(pcm), size_t(size));
        TrackedFree(pcm);
        CloseSoundConverter(&converter);
    } else {
        ADD_FAILURE() << "no reader took the file";
    }
    g_MemoryStreamFunctions.close(stream);
    return out;
}

// Bytes that are no audio, with frame syncs among them whose headers do not
// parse (a bit rate of 15, the reserved version), as a broken copy leaves
// between frames.
std::string StrayBytes() {
    std::string bytes = "stray bytes between frames ";
    for (int i = 0; i < 30; i++) bytes += std::string("\xFF\xFB\xF0\x00 \xFF\xE8\x10\x00 ", 10);
    return bytes;
}

struct Mp3Case {
    const char* name;
    int rate, channels;
    const char* lame;      // lame's options beside the rate
    const char* middle;    // "", "tag" or "stray": what sits between two halves
};

// lame writes its info frame first unless told otherwise (-t); --add-id3v2
// and --id3v1-only add tags at the ends.
const Mp3Case kCases[] = {
    {"8 kHz mono CBR 8k", 8000, 1, "-b 8", ""},
    {"8 kHz stereo VBR", 8000, 2, "-V 6", ""},
    {"11 kHz mono ABR", 11025, 1, "--abr 24", ""},
    {"12 kHz stereo CBR 64k no info frame", 12000, 2, "-b 64 -t", ""},
    {"16 kHz mono CBR 8k", 16000, 1, "-b 8", ""},
    {"16 kHz stereo VBR with ID3v2", 16000, 2, "-V 5 --add-id3v2 --tt Title", ""},
    {"22 kHz mono ABR", 22050, 1, "--abr 40", ""},
    {"22 kHz stereo CBR 160k", 22050, 2, "-b 160", ""},
    {"24 kHz stereo CBR 160k no info frame", 24000, 2, "-b 160 -t", ""},
    {"32 kHz stereo CBR 256k", 32000, 2, "-b 256", ""},
    {"32 kHz mono CBR 32k with ID3v1", 32000, 1, "-b 32 --id3v1-only --tt Title", ""},
    {"44.1 kHz stereo CBR 320k", 44100, 2, "-b 320", ""},
    {"44.1 kHz stereo CBR 320k no info frame", 44100, 2, "-b 320 -t", ""},
    {"44.1 kHz stereo VBR best", 44100, 2, "-V 0", ""},
    {"44.1 kHz mono ABR with both tags", 44100, 1, "--abr 128 --add-id3v2 --tt Title --ta Artist", ""},
    {"48 kHz stereo CBR 320k", 48000, 2, "-b 320", ""},
    {"48 kHz mono VBR small", 48000, 1, "-V 9", ""},
    {"44.1 kHz stereo with an ID3v2 tag in the middle", 44100, 2, "-b 192 -t", "tag"},
    {"22 kHz mono with stray bytes in the middle", 22050, 1, "-b 48 -t", "stray"},
};

class Mp3MatrixTest : public ::testing::Test {
protected:
    zt::ScopedTempDir dir_;
};

TEST_F(Mp3MatrixTest, DecodesLikeMpg123) {
    for (const Mp3Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string source = "source-" + std::to_string(c.rate) + "-" + std::to_string(c.channels) + ".wav";
        sf::MakeSource(source, c.rate, c.channels, 16, "1.5");
        std::string lame = std::string("lame --quiet --resample ") + std::to_string(c.rate / 1000.0) + " " + c.lame;
        ASSERT_TRUE(sf::Run(lame + " " + source + " test.mp3"));
        std::string image = zt::ReadFileBytes("test.mp3");
        // Two halves of one stream: the second after a tag of its own (UTF-16
        // text, whose byte order mark is a frame sync) or after stray bytes.
        if (std::string(c.middle) == "tag") {
            ASSERT_TRUE(sf::Run(lame + " --id3v2-only --id3v2-utf16 --tt Title --ta Artist " + source + " tagged.mp3"));
            image += zt::ReadFileBytes("tagged.mp3");
        } else if (std::string(c.middle) == "stray") {
            image += StrayBytes() + image;
        }
        zt::WriteFileBytes("test.mp3", image);
        ASSERT_TRUE(sf::Run("mpg123 -q -s -e s16 test.mp3 > expected.raw"));
        std::string expected = zt::ReadFileBytes("expected.raw");
        ASSERT_GT(expected.size(), 0u);
        WaveFormat format = {};
        std::string decoded = ConvertedPcm(image, &format);
        EXPECT_EQ(format.samplesPerSec, uint32_t(c.rate));
        EXPECT_EQ(format.channels, c.channels);
        EXPECT_TRUE(decoded == expected) << sf::FirstDifference(decoded, expected);
    }
}

}  // namespace
