// Capture mode: PNG pictures that decode to the pixels given, every Nth
// picture under its number, and WAVE files that stay whole after each block.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/capture/capture.h"
#include "png_file.h"
#include "test_support.h"

namespace {

// Reads size bytes from position at as a little-endian number by taking the highest byte first and
// shifting each later one in below it. The bytes 0x10 0x27 give 0x2710, which is 10000.
uint32_t Little(const std::string& bytes, size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | uint8_t(bytes[at + i]);
    return value;
}

// A picture of X8R8G8B8 rows with a pitch wider than its pixels; the padding
// and the X bytes hold junk the writer must not copy.
std::vector<uint8_t> Picture(int width, int height, int pitch, uint8_t seed) {
    // Every byte starts as 0xEE, so the bytes between width * 4 and pitch in each row stay junk.
    std::vector<uint8_t> pixels(size_t(pitch) * height, 0xEE);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[size_t(y) * pitch + x * 4];
            p[0] = uint8_t(seed + x);      // B
            p[1] = uint8_t(seed + y * 3);  // G
            p[2] = uint8_t(x * y + seed);  // R
            p[3] = 0x5A;
        }
    return pixels;
}

// Compares the decoded PNG, packed as R, G, B per pixel with no row padding, against the source
// read through its pitch in B, G, R, X order. The X byte and the padding are never compared.
void ExpectPngShows(const std::string& path, int width, int height, int pitch, const std::vector<uint8_t>& pixels) {
    zt::PngPicture png;
    ASSERT_TRUE(zt::ReadPng(path, &png)) << path;
    ASSERT_EQ(png.width, uint32_t(width));
    ASSERT_EQ(png.height, uint32_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* from = &pixels[size_t(y) * pitch + x * 4];
            const uint8_t* to = &png.rgb[(size_t(y) * width + x) * 3];
            ASSERT_EQ(to[0], from[2]) << x << "," << y;
            ASSERT_EQ(to[1], from[1]) << x << "," << y;
            ASSERT_EQ(to[2], from[0]) << x << "," << y;
        }
}

TEST(CapturePng, DecodesToThePixelsGivenWhateverTheSizeAndPitch) {
    zt::ScopedTempDir dir;
    // Two cases have a pitch of exactly width * 4: 1 by 1 with 4, and 640 by 480 with 2560. Two
    // have wider rows: 3 pixels are 12 bytes in a 16-byte row, and 17 pixels are 68 bytes in a row
    // of 100.
    struct Case { int width, height, pitch; } cases[] = {{1, 1, 4}, {3, 2, 16}, {640, 480, 2560}, {17, 9, 100}};
    for (const Case& c : cases) {
        // Seeding with the width makes each case's pixels differ from the others.
        std::vector<uint8_t> pixels = Picture(c.width, c.height, c.pitch, uint8_t(c.width));
        ASSERT_EQ(CaptureWritePng("p.png", c.width, c.height, c.pitch, pixels.data()), 0);
        ExpectPngShows("p.png", c.width, c.height, c.pitch, pixels);
    }
}

TEST(CapturePng, RefusesBadSizesAndPaths) {
    zt::ScopedTempDir dir;
    std::vector<uint8_t> pixels = Picture(4, 4, 16, 1);
    // Zero width, negative height and null pixels must each be refused with -1 before any file is
    // made, which the check after them confirms.
    EXPECT_EQ(CaptureWritePng("a.png", 0, 4, 16, pixels.data()), -1);
    EXPECT_EQ(CaptureWritePng("a.png", 4, -1, 16, pixels.data()), -1);
    EXPECT_EQ(CaptureWritePng("a.png", 4, 4, 16, nullptr), -1);
    EXPECT_FALSE(zt::FileExists("a.png"));
    EXPECT_EQ(CaptureWritePng("no/such/dir/a.png", 4, 4, 16, pixels.data()), -1);
}

// Each case starts as a new process would: the environment not yet read,
// nothing counted, and leaves no setting to the next one.
class CaptureCase : public testing::Test {
protected:
    void SetUp() override { CaptureRestart(); }
    void TearDown() override {
        CaptureRestart();
        unsetenv("ZAVIK_CAPTURE_DIR");
        unsetenv("ZAVIK_CAPTURE_EVERY");
    }
};
class CaptureFrames : public CaptureCase {};
class CaptureSound : public CaptureCase {};

TEST_F(CaptureFrames, OffWithoutTheDirectory) {
    zt::ScopedTempDir dir;
    // The variable is cleared here as well, since a value from the environment the tests run in
    // would otherwise turn capture on; the calls below must simply return with capture off.
    unsetenv("ZAVIK_CAPTURE_DIR");
    EXPECT_EQ(CaptureFramesOn(), 0);
    std::vector<uint8_t> pixels = Picture(2, 2, 8, 1);
    CaptureFrame(2, 2, 8, pixels.data());
    // Any eight bytes will do as sound here, so the pixels are reused.
    CaptureAudio(44100, 2, 16, pixels.data(), 8);
    CaptureAudioEnd();
}

TEST_F(CaptureFrames, WritesEveryNthPictureUnderItsNumberInADirectoryItCreates) {
    zt::ScopedTempDir dir;
    // The shots subdirectory does not exist yet, and with a count of 3 only every third picture is
    // written.
    setenv("ZAVIK_CAPTURE_DIR", (dir.path() + "/shots").c_str(), 1);
    setenv("ZAVIK_CAPTURE_EVERY", "3", 1);
    ASSERT_EQ(CaptureFramesOn(), 1);
    std::vector<std::vector<uint8_t>> shown;
    for (int i = 1; i <= 7; ++i) {
        shown.push_back(Picture(8, 5, 32, uint8_t(i * 10)));
        CaptureFrame(8, 5, 32, shown.back().data());
    }
    // Files are named by the picture's own number. Seven pictures at a count of 3 leave
    // frame-000003 and frame-000006, nothing for the other five, and no name ending in .part.
    for (int i = 1; i <= 7; ++i) {
        char name[64];
        snprintf(name, sizeof(name), "shots/frame-%06d.png", i);
        EXPECT_EQ(zt::FileExists(name), i % 3 == 0) << name;
        EXPECT_FALSE(zt::FileExists(std::string(name) + ".part"));
    }
    // shown[2] is the third picture given, the one written as number 3.
    ExpectPngShows("shots/frame-000003.png", 8, 5, 32, shown[2]);
    ExpectPngShows("shots/frame-000006.png", 8, 5, 32, shown[5]);
}

TEST_F(CaptureFrames, ABadCountMeansEveryPicture) {
    zt::ScopedTempDir dir;
    setenv("ZAVIK_CAPTURE_DIR", dir.path().c_str(), 1);
    // A count with trailing characters is bad, so both of the two pictures below are written.
    setenv("ZAVIK_CAPTURE_EVERY", "0x", 1);
    std::vector<uint8_t> pixels = Picture(2, 2, 8, 1);
    CaptureFrame(2, 2, 8, pixels.data());
    CaptureFrame(2, 2, 8, pixels.data());
    EXPECT_TRUE(zt::FileExists("frame-000001.png"));
    EXPECT_TRUE(zt::FileExists("frame-000002.png"));
}

TEST_F(CaptureFrames, ADirectoryThatCannotBeMadeTurnsCaptureOff) {
    zt::ScopedTempDir dir;
    // A plain file stands where a directory of the capture path would have to be, so creating the
    // directory fails.
    zt::WriteFileBytes("file", "x");
    setenv("ZAVIK_CAPTURE_DIR", (dir.path() + "/file/shots").c_str(), 1);
    EXPECT_EQ(CaptureFramesOn(), 0);
    std::vector<uint8_t> pixels = Picture(2, 2, 8, 1);
    CaptureFrame(2, 2, 8, pixels.data());
    CaptureAudio(44100, 2, 16, pixels.data(), 8);
    CaptureAudioEnd();
}

// The WAVE file's format fields and its samples, checking the RIFF sizes.
struct Wave {
    uint32_t rate = 0;
    uint16_t channels = 0, bits = 0;
    std::string data;
};

// Accepts only the 44-byte layout of a RIFF header, a 16-byte fmt chunk with format tag 1, then
// the data chunk. The RIFF size must equal the file size less 8 and the data size must equal the
// file size less 44, so a file whose header lags behind its samples is rejected.
bool ReadWave(const std::string& path, Wave* wave) {
    std::string bytes = zt::ReadFileBytes(path);
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 8, "WAVEfmt ") != 0 ||
        bytes.compare(36, 4, "data") != 0)
        return false;
    if (Little(bytes, 4, 4) != bytes.size() - 8 || Little(bytes, 40, 4) != bytes.size() - 44) return false;
    if (Little(bytes, 16, 4) != 16 || Little(bytes, 20, 2) != 1) return false;
    wave->channels = uint16_t(Little(bytes, 22, 2));
    wave->rate = Little(bytes, 24, 4);
    wave->bits = uint16_t(Little(bytes, 34, 2));
    // The block align and byte rate must agree with the format: 2 channels of 16 bits give an
    // align of 4, and at 22050 Hz that is 88200 bytes per second.
    uint32_t align = wave->channels * wave->bits / 8;
    if (Little(bytes, 32, 2) != align || Little(bytes, 28, 4) != wave->rate * align) return false;
    wave->data = bytes.substr(44);
    return true;
}

TEST_F(CaptureSound, WritesTheMixAsAWaveFileWholeAfterEveryBlock) {
    zt::ScopedTempDir dir;
    setenv("ZAVIK_CAPTURE_DIR", dir.path().c_str(), 1);
    std::string mix;
    // The file is read back after each of three 4096-byte blocks and must hold exactly the bytes
    // given so far, so its header sizes have to be right after every block and not only at the
    // end.
    for (int block = 0; block < 3; ++block) {
        std::string bytes(4096, '\0');
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 + block);
        CaptureAudio(22050, 2, 16, bytes.data(), bytes.size());
        mix += bytes;
        // Readable while the output still runs.
        Wave wave;
        ASSERT_TRUE(ReadWave("audio.wav", &wave));
        EXPECT_EQ(wave.data, mix);
    }
    CaptureAudioEnd();
    Wave wave;
    ASSERT_TRUE(ReadWave("audio.wav", &wave));
    EXPECT_EQ(wave.rate, 22050u);
    EXPECT_EQ(wave.channels, 2);
    EXPECT_EQ(wave.bits, 16);
    EXPECT_EQ(wave.data, mix);
}

TEST_F(CaptureSound, ANewFormatOrARestartedOutputStartsTheNextFile) {
    zt::ScopedTempDir dir;
    setenv("ZAVIK_CAPTURE_DIR", dir.path().c_str(), 1);
    std::string a(100, 'a'), b(200, 'b'), c(300, 'c'), d(40, 'd');
    // The first file holds a alone, at 22050 Hz, mono, 8 bits. b changes the format and so starts
    // audio-2.wav, c has b's format and is appended to it, and d comes after the end and starts
    // audio-3.wav.
    CaptureAudio(22050, 1, 8, a.data(), a.size());
    CaptureAudio(44100, 2, 16, b.data(), b.size());
    CaptureAudio(44100, 2, 16, c.data(), c.size());
    CaptureAudioEnd();
    CaptureAudio(44100, 2, 16, d.data(), d.size());
    CaptureAudioEnd();
    struct Expected { const char* name; uint32_t rate; uint16_t channels, bits; std::string data; } expected[] = {
        {"audio.wav", 22050, 1, 8, a}, {"audio-2.wav", 44100, 2, 16, b + c}, {"audio-3.wav", 44100, 2, 16, d}};
    for (const Expected& e : expected) {
        Wave wave;
        ASSERT_TRUE(ReadWave(e.name, &wave)) << e.name;
        EXPECT_EQ(wave.rate, e.rate) << e.name;
        EXPECT_EQ(wave.channels, e.channels) << e.name;
        EXPECT_EQ(wave.bits, e.bits) << e.name;
        EXPECT_EQ(wave.data, e.data) << e.name;
    }
    // Three outputs give exactly three files; no fourth name is used.
    EXPECT_FALSE(zt::FileExists("audio-4.wav"));
}

}  // namespace
