// LoadGraphicFile on a started framework: the graphic shows exactly the
// file's pixels, a picture inside an archive loads like one on disk, and
// after a device rebuild the default restore function reads the files
// again into the graphic and its sub-graphics.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <cstdio>

#include "archive_writer.h"
#include "framework/graphics/graphic_draw.h"
#include "framework/graphics/graphic_handles.h"
#include "framework/graphics/graphics_device.h"
#include "framework/graphics/graphics_state.h"
#include "framework/graphics/screen_control.h"
#include "framework/graphics/screen_mode.h"
#include "framework/graphics/vertex_batch.h"
#include "framework/text/font_handles.h"
#include "image_fixtures.h"
#include "platform/gpu/gpu.h"
#include "test_support.h"
#include "zavik/zavik.h"

namespace {

uint32_t PatternPixel(int x, int y) {
    return uint32_t(x * 7 + y) % 256 << 16 | uint32_t(x ^ y * 3) % 256 << 8 | (uint32_t(x + y * 5) % 255 + 1);
}

std::vector<uint32_t> Pattern(int width, int height) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(PatternPixel(x, y));
    return pixels;
}

class LoadGraphic : public ::testing::Test {
protected:
    void SetUp() override {
        AllowDirect3D9(1);
        ChangeWindowMode(1);
        ChangeScreenMode(640, 480, 32, 0, 0);
        ASSERT_EQ(InitLibrary(), 0);
        started_ = true;
        // The default font would refill its own graphics at every rebuild.
        EndFonts();
        ASSERT_EQ(SetDrawTarget(ZV_SCREEN_BACK), 0);
    }
    void TearDown() override {
        if (started_) EndLibrary();
    }
    // Draws the graphic at (left, top) on a cleared back buffer and counts
    // the pixels inside its rectangle that differ from the pattern's
    // (sourceX, sourceY) corner, and the ones around it that are not black.
    int WrongPixels(int handle, int left, int top, int sourceX, int sourceY) {
        int width = 0, height = 0;
        EXPECT_EQ(GetGraphicSize(handle, &width, &height), 0);
        EXPECT_EQ(SetDrawTarget(ZV_SCREEN_BACK), 0);
        EXPECT_EQ(ClearDrawTarget(), 0);
        EXPECT_EQ(DrawGraphicAt(left, top, handle, 0), 0);
        FlushVertexBatch();
        GpuLockedRect locked;
        EXPECT_EQ(GpuSurfaceLockRect(g_Devices.backBuffer, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        int wrong = 0;
        for (int y = top > 0 ? top - 1 : 0; y <= top + height; ++y) {
            const uint32_t* row = (const uint32_t*)((const char*)locked.pBits + size_t(y) * locked.Pitch);
            for (int x = left > 0 ? left - 1 : 0; x <= left + width; ++x) {
                bool inside = x >= left && y >= top && x < left + width && y < top + height;
                uint32_t expected = inside ? PatternPixel(sourceX + x - left, sourceY + y - top) : 0;
                wrong += (row[x] & 0xFFFFFF) != expected;
            }
        }
        GpuSurfaceUnlockRect(g_Devices.backBuffer);
        return wrong;
    }
    zt::ScopedTempDir dir_;
    bool started_ = false;
};

TEST_F(LoadGraphic, ShowsTheFilesPixelsAndComesBackAfterARebuild) {
    // 301 pixels across: padded rows, and two texture tiles.
    zt::WriteFileBytes("picture.bmp", imagefixtures::MakeBmp({301, 40, 24, false, 0, {}, {}, Pattern(301, 40)}));
    int handle = LoadGraphicFile("picture.bmp");
    ASSERT_NE(handle, -1);
    const GraphicRecord* record = LookupGraphic(handle);
    ASSERT_NE(record->sourceFile, nullptr);
    EXPECT_STREQ(record->sourceFile->name, "picture.bmp");
    EXPECT_EQ(WrongPixels(handle, 5, 7, 0, 0), 0);
    int part = CreateSubGraphic(250, 10, 40, 20, handle);
    ASSERT_NE(part, -1);

    ASSERT_EQ(RestoreGraphicsDevice(), 0);
    EXPECT_EQ(WrongPixels(handle, 5, 7, 0, 0), 0);
    EXPECT_EQ(WrongPixels(part, 100, 200, 250, 10), 0);

    // A sub-graphic left alone still gets its rectangle back.
    ASSERT_EQ(DeleteGraphic(handle), 0);
    ASSERT_EQ(RestoreGraphicsDevice(), 0);
    EXPECT_EQ(WrongPixels(part, 3, 4, 250, 10), 0);
    int restored = 0;
    for (const std::string& line : zt::LogLines()) restored += line == "グラフィックを復帰します";
    EXPECT_EQ(restored, 2);
}

// In UTF-8, pictures whose directory and file names hold characters
// Shift-JIS has no code for load, with either separator.
TEST_F(LoadGraphic, LoadsUtf8FileNames) {
    const std::string directory = reinterpret_cast<const char*>(u8"图片"),
                      name = reinterpret_cast<const char*>(u8"é한.bmp");
    ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
    zt::WriteFileBytes(directory + "/" + name, imagefixtures::MakeBmp({20, 10, 24, false, 0, {}, {}, Pattern(20, 10)}));
    ASSERT_EQ(SetTextEncoding(ZV_ENCODING_UTF8), 0);
    int slash = LoadGraphicFile((directory + "/" + name).c_str());
    int backslash = LoadGraphicFile((directory + "\\" + name).c_str());
    SetTextEncoding(ZV_ENCODING_SHIFT_JIS);
    ASSERT_NE(slash, -1);
    ASSERT_NE(backslash, -1);
    EXPECT_EQ(WrongPixels(slash, 5, 7, 0, 0), 0);
    EXPECT_EQ(WrongPixels(backslash, 5, 7, 0, 0), 0);
}

// Graphics of two files in turn: each gets its own file's picture back, and
// a file gone since leaves its graphic empty with a log line.
TEST_F(LoadGraphic, EachGraphicGetsItsOwnFileBack) {
    zt::WriteFileBytes("a.bmp", imagefixtures::MakeBmp({64, 32, 24, true, 0, {}, {}, Pattern(64, 32)}));
    zt::WriteFileBytes("b.tga", imagefixtures::MakeTga(10, 24, 0, 50, 30, Pattern(50, 30)));
    zt::WriteFileBytes("c.bmp", zt::ReadFileBytes("a.bmp"));
    int a = LoadGraphicFile("a.bmp");
    int b = LoadGraphicFile("b.tga");
    int aPart = CreateSubGraphic(30, 3, 20, 20, a);
    int c = LoadGraphicFile("c.bmp");
    ASSERT_TRUE(a != -1 && b != -1 && aPart != -1 && c != -1);
    ASSERT_EQ(remove("c.bmp"), 0);
    ASSERT_EQ(RestoreGraphicsDevice(), 0);
    EXPECT_EQ(WrongPixels(a, 10, 10, 0, 0), 0);
    EXPECT_EQ(WrongPixels(b, 10, 10, 0, 0), 0);
    EXPECT_EQ(WrongPixels(aPart, 10, 10, 30, 3), 0);
    EXPECT_EQ(ClearDrawTarget(), 0);
    EXPECT_EQ(DrawGraphicAt(0, 0, c, 0), 0);
    FlushVertexBatch();
    GpuLockedRect locked;
    ASSERT_EQ(GpuSurfaceLockRect(g_Devices.backBuffer, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(((const uint32_t*)locked.pBits)[5] & 0xFFFFFF, 0u) << "nothing to read it from";
    GpuSurfaceUnlockRect(g_Devices.backBuffer);
    bool named = false;
    for (const std::string& line : zt::LogLines()) named = named || line.find("c.bmp") != std::string::npos;
    EXPECT_TRUE(named);
}

// The creation settings in force apply: with the color key on, the key
// color's pixels of a loaded picture are not drawn.
TEST_F(LoadGraphic, TheColorKeySettingApplies) {
    zt::WriteFileBytes("keyed.bmp", imagefixtures::MakeBmp({3, 1, 24, false, 0, {}, {}, {0xFF0000, 0x000000, 0x00FF00}}));
    const uint32_t gray = 0x646464;
    for (int key : {1, 0}) {
        SCOPED_TRACE(key);
        ASSERT_EQ(SetCreateGraphicColorKey(key), 0);
        int handle = LoadGraphicFile("keyed.bmp");
        ASSERT_NE(handle, -1);
        ASSERT_EQ(ClearDrawTarget(), 0);
        ASSERT_EQ(DrawFilledBox(0, 0, 16, 16, gray), 0);
        ASSERT_EQ(DrawGraphicAt(4, 4, handle, 1), 0);
        FlushVertexBatch();
        GpuLockedRect locked;
        ASSERT_EQ(GpuSurfaceLockRect(g_Devices.backBuffer, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const uint32_t* row = (const uint32_t*)((const char*)locked.pBits + size_t(4) * locked.Pitch);
        EXPECT_EQ(row[4] & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(row[5] & 0xFFFFFF, key ? gray : 0u);
        EXPECT_EQ(row[6] & 0xFFFFFF, 0x00FF00u);
        GpuSurfaceUnlockRect(g_Devices.backBuffer);
    }
}

TEST_F(LoadGraphic, APictureInsideAnArchiveLoads) {
    std::string png = imagefixtures::MakePng(33, 17, PNG_COLOR_TYPE_RGB, Pattern(33, 17));
    PackEntry entry = {"Tile.png", 0, std::vector<unsigned char>(png.begin(), png.end()), 0, 0, 0};
    std::vector<unsigned char> image;
    std::string error;
    ASSERT_EQ(BuildArchive({entry}, DefaultPackOptions(), &image, &error), 0) << error;
    zt::WriteFileBytes("pictures.zva", std::string(image.begin(), image.end()));
    int handle = LoadGraphicFile("pictures/Tile.png");
    ASSERT_NE(handle, -1);
    EXPECT_EQ(WrongPixels(handle, 0, 1, 0, 0), 0);
    ASSERT_EQ(RestoreGraphicsDevice(), 0);
    EXPECT_EQ(WrongPixels(handle, 20, 30, 0, 0), 0);
}

TEST_F(LoadGraphic, TransparencyAndFailures) {
    zt::WriteFileBytes("alpha.png",
                       imagefixtures::MakePng(2, 1, PNG_COLOR_TYPE_RGBA, {0x80FF0000, 0xFF00FF00}));
    zt::WriteFileBytes("plain.tga", imagefixtures::MakeTga(2, 24, 0, 2, 1, {0xFF0000, 0x00FF00}));
    int alpha = LoadGraphicFile("alpha.png");
    int plain = LoadGraphicFile("plain.tga");
    ASSERT_NE(alpha, -1);
    ASSERT_NE(plain, -1);
    EXPECT_EQ(LookupGraphic(alpha)->image->format.alphaChannel, 1);
    EXPECT_EQ(LookupGraphic(plain)->image->format.alphaChannel, 0);

    zt::WriteFileBytes("cut.png", zt::ReadFileBytes("alpha.png").substr(0, 40));
    EXPECT_EQ(LoadGraphicFile("cut.png"), -1);
    EXPECT_EQ(LoadGraphicFile("missing.bmp"), -1);
    EXPECT_EQ(LoadGraphicFile(nullptr), -1);
    std::string log;
    for (const std::string& line : zt::LogLines()) log += line + "\n";
    EXPECT_NE(log.find("cut.png"), std::string::npos) << log;
    EXPECT_NE(log.find("missing.bmp"), std::string::npos) << log;
}

}  // namespace
