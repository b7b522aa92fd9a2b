// Graphic handles: the handle encoding and its check numbers, the slot
// table's high-water mark, texture tiles and draw pieces, sub-graphics
// sharing an image, delete notification, pixel transfers, refilling after a
// device rebuild, and the software path's graphics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/graphics/graphic_draw.h"
#include "framework/graphics/graphic_handles.h"
#include "framework/graphics/graphics_device.h"
#include "framework/graphics/graphics_state.h"
#include "framework/graphics/screen_control.h"
#include "framework/graphics/screen_mode.h"
#include "framework/graphics/vertex_batch.h"
#include "framework/image/color_format.h"
#include "framework/image/mem_img.h"
#include "framework/imagefile/image_file.h"
#include "framework/text/font_handles.h"
#include "platform/gpu/gpu.h"
#include "platform/gpu/gpu_test_hooks.h"
#include "test_support.h"
#include "zavik/zavik.h"

namespace {

// A started framework, windowed, with the device limits the tests name.
class GraphicHandles : public ::testing::Test {
protected:
    // Start installs the GPU test settings before InitLibrary, so the device it builds reports the
    // given texture limit and extra texture caps. Passing direct3D 0 puts the framework on the
    // software path. ASSERT_EQ here returns only from Start, so a failed InitLibrary leaves
    // started_ false and TearDown skips EndLibrary.
    void Start(int direct3D = 1, int colorBits = 16, uint32_t maxTexture = 2048, uint32_t extraCaps = 0) {
        GpuTestSettings settings = {};
        settings.maxTextureSize = maxTexture;
        settings.addTextureCaps = extraCaps;
        GpuSetTestSettings(&settings);
        AllowDirect3D9(direct3D);
        ChangeWindowMode(1);
        ChangeScreenMode(640, 480, colorBits, 0, 0);
        ASSERT_EQ(InitLibrary(), 0);
        started_ = true;
        // The default font's cache graphics go first, so slots count from an
        // empty table; check numbers go on from where the font left them.
        EndFonts();
    }
    // EndLibrary runs only after a successful start. Passing nullptr drops the test settings, so
    // the next test's device starts from the defaults again.
    void TearDown() override {
        if (started_) EndLibrary();
        GpuSetTestSettings(nullptr);
    }
    // The low 16 bits are the slot index. Check takes the 11 bits from bit 16 upward, so it ranges
    // over 0..2047, which is where check numbers wrap. For example, handle 0x08030005 has slot 5
    // and check 3.
    static int Slot(int handle) { return handle & 0xFFFF; }
    static int Check(int handle) { return handle >> 16 & 0x7FF; }

    zt::ScopedTempDir dir_;
    bool started_ = false;
};

// How many lines of Log.txt equal the text.
int FindLogLine(const std::string& text) {
    // This returns a count rather than a flag, so tests can demand that a line was written exactly
    // once, or not at all.
    int found = 0;
    for (const std::string& line : zt::LogLines()) found += line == text;
    return found;
}

// Alpha is always 0xFF. Red comes from x*3+y and green from x ^ (y*5), both mod 256. Blue is
// (x+y)%255+1, which lies in 1..255 and so is never zero. For example, (0, 0) gives 0xFF000001.
uint32_t PatternPixel(int x, int y) {
    return 0xFF000000u | (uint32_t)(x * 3 + y) % 256 << 16 | (uint32_t)(x ^ y * 5) % 256 << 8 |
           (uint32_t)((x + y) % 255 + 1);
}

// A 32-bit picture whose every pixel differs from its neighbours and is
// never the black color key.
ImageData PatternImage(int width, int height) {
    // Rows are addressed through pitch because a row may be longer than width * 4 bytes. EXPECT
    // rather than ASSERT lets a helper that returns a value report the failure and go on.
    ImageData image = {};
    ColorFormat format;
    InitXrgb32ColorFormat(&format);
    EXPECT_EQ(CreateImageData(&image, &format, width, height), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            ((uint32_t*)((unsigned char*)image.pixels + (size_t)y * image.pitch))[x] = PatternPixel(x, y);
        }
    }
    return image;
}

// Reads one texel of a graphic's image as 0xAARRGGBB from whichever tile
// holds it (32-bit textures only).
uint32_t ImageTexel(const GraphicImage* image, int x, int y) {
    // A tile covers image columns x..x+usedWidth-1 and rows y..y+usedHeight-1. The texel sits at
    // (x - tile->x, y - tile->y) inside that tile's texture. 0xDEADBEEF is returned when no tile
    // holds the point or the lock fails.
    for (int i = 0; i < image->tileCount; ++i) {
        const TextureTile* tile = &image->tiles[i];
        if (x < tile->x || y < tile->y || x >= tile->x + tile->usedWidth || y >= tile->y + tile->usedHeight) continue;
        GpuLockedRect locked;
        if (GpuTextureLockRect(tile->texture, 0, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK) return 0xDEADBEEF;
        uint32_t value =
            ((const uint32_t*)((const unsigned char*)locked.pBits + (size_t)(y - tile->y) * locked.Pitch))[x - tile->x];
        GpuTextureUnlockRect(tile->texture, 0);
        return value;
    }
    return 0xDEADBEEF;
}

// The kind field under mask 0x78000000 must read 0x08000000. Handle -2 stands for the screen. Out
// pointers may be null.
TEST_F(GraphicHandles, HandlesCarryKindCheckNumberAndSlot) {
    Start();
    // These land in slots 0 and 1 because Start's EndFonts emptied the table.
    int first = CreateBlankGraphic(8, 8, 0), second = CreateBlankGraphic(8, 8, 0);
    ASSERT_NE(first, -1);
    ASSERT_NE(second, -1);
    EXPECT_EQ(first & 0x78000000, 0x08000000);
    EXPECT_EQ(Slot(first), 0);
    EXPECT_EQ(Slot(second), 1);
    // Consecutive creations take consecutive check numbers modulo 2048.
    EXPECT_EQ(Check(second), (Check(first) + 1) % 2048);
    // Each entry breaks one part of a valid handle: -1 and 0; the slot alone with no kind; bit 28
    // flipped inside the kind field; bit 15 set in the slot; empty slot 5 with first's check
    // number; the check number off by one; and the sign bit set. Every call taking a handle must
    // reject each of these with -1.
    const int bad[] = {-1, 0, first & 0xFFFF, first ^ 0x10000000, first | 0x8000, (first & ~0xFFFF) | 5,
                       first ^ 0x00010000, (int)(0x80000000u | (uint32_t)first)};
    for (int handle : bad) {
        EXPECT_EQ(GetGraphicSize(handle, nullptr, nullptr), -1) << std::hex << handle;
        EXPECT_EQ(DeleteGraphic(handle), -1) << std::hex << handle;
        EXPECT_EQ(SetGraphicDeleteNotify(handle, nullptr), -1) << std::hex << handle;
        EXPECT_EQ(CreateSubGraphic(0, 0, 1, 1, handle), -1) << std::hex << handle;
        EXPECT_EQ(FillGraphic(handle, 0, 0, 0, 0), -1) << std::hex << handle;
    }
    int width = 0, height = 0;
    EXPECT_EQ(GetGraphicSize(-2, &width, &height), 0);
    // Packing width * 1000 + height compares both sizes at once: 640 x 480 gives 640480.
    EXPECT_EQ(width * 1000 + height, 640480);
    EXPECT_EQ(GetGraphicSize(first, &width, nullptr), 0);
    EXPECT_EQ(width, 8);
}

// After the delete, slot 0 is free and the mark is 0, so each loop creation lands in slot 0 while
// the check number moves on. With a first check of 5, the last loop graphic has (5 + 2047) % 2048
// = 4, and the next one gets 5 again.
TEST_F(GraphicHandles, CheckNumbersAreSharedByAllSlotsAndWrapAfter2048) {
    Start();
    int first = CreateBlankGraphic(8, 8, 0);
    const int firstCheck = Check(first);
    ASSERT_EQ(DeleteGraphic(first), 0);
    // Every creation takes the next number, whichever slot it lands in.
    int last = first;
    for (int i = 1; i < 2048; ++i) {
        last = CreateBlankGraphic(8, 8, 0);
        ASSERT_EQ(Check(last), (firstCheck + i) % 2048);
        ASSERT_EQ(Slot(last), 0);
        ASSERT_EQ(DeleteGraphic(last), 0);
    }
    int wrapped = CreateBlankGraphic(8, 8, 0);
    EXPECT_EQ(Check(wrapped), firstCheck) << "2048 graphics later the number comes round";
    EXPECT_EQ(Slot(wrapped), 0);
    // The slot is reused: the handle of its former graphic no longer works.
    EXPECT_EQ(GetGraphicSize(last, nullptr, nullptr), -1);
    EXPECT_EQ(DeleteGraphic(last), -1);
    EXPECT_EQ(GetGraphicSize(wrapped, nullptr, nullptr), 0);
}

// Slots 0 to 3 are filled. Deleting 1 leaves a hole below the mark, so the next graphic takes 4.
TEST_F(GraphicHandles, NewGraphicsTakeTheHighWaterMarkWhichFallsPastEmptySlots) {
    Start();
    int h[4];
    for (int& handle : h) handle = CreateBlankGraphic(8, 8, 0);
    ASSERT_EQ(DeleteGraphic(h[1]), 0);
    int next = CreateBlankGraphic(8, 8, 0);
    EXPECT_EQ(Slot(next), 4) << "the free slot 1 lies below the mark";
    // Deleting the highest graphics moves the mark down past slot 1 too.
    ASSERT_EQ(DeleteGraphic(next), 0);
    ASSERT_EQ(DeleteGraphic(h[3]), 0);
    // With 3 and 4 gone, the highest used slot is 2 and the new graphic takes 3. Slot 1 stays
    // empty.
    EXPECT_EQ(Slot(CreateBlankGraphic(8, 8, 0)), 3);
    // DeleteAllGraphics also invalidates the old handles, as the failed size query on h[0] shows.
    ASSERT_EQ(DeleteAllGraphics(), 0);
    EXPECT_EQ(GetGraphicSize(h[0], nullptr, nullptr), -1);
    EXPECT_EQ(Slot(CreateBlankGraphic(8, 8, 0)), 0) << "no graphic left: the mark is 0";
}

TEST_F(GraphicHandles, TextureSizesFollowTheSplittingRules) {
    Start();
    struct Case {
        int maxSize, size, keepWhole;
        std::vector<int> expected;
    };
    // Each row gives limit, side, keepWhole and expected sizes. Sides become powers of two no
    // smaller than 8 (5 gives 8). No entry exceeds the limit (500 on 256 gives two 256s). A side
    // past the limit takes several entries (3000 on 2048 gives 2048 + 1024). keepWhole asks for a
    // single texture: 640 then gives 1024 instead of 512 + 128.
    const Case cases[] = {
        {2048, 640, 0, {512, 128}}, {2048, 480, 0, {512}},       {2048, 100, 0, {128}},
        {2048, 1000, 0, {1024}},    {2048, 1536, 0, {1024, 512}}, {256, 500, 0, {256, 256}},
        {2048, 5, 0, {8}},          {2048, 8, 0, {8}},           {2048, 640, 1, {1024}},
        {2048, 20, 0, {32}},        {2048, 300, 0, {512}},       {2048, 2048, 0, {2048}},
        {2048, 3000, 0, {2048, 1024}}, {256, 1000, 0, {256, 256, 256, 256}},
    };
    for (const Case& c : cases) {
        // This writes the device limit straight into the global that SplitTextureSize reads,
        // overriding what Start configured.
        g_Devices.maxTextureSize = c.maxSize;
        int list[TEXTURE_SPLIT_CAPACITY] = {};
        int count = SplitTextureSize(c.size, list, c.keepWhole);
        EXPECT_EQ(std::vector<int>(list, list + count), c.expected) << c.size << " on " << c.maxSize;
    }
}

// For every side up to IMAGE_FILE_MAX_SIDE, the list must be non-empty and sum to at least the
// side. Its last entry must not exceed the limit; std::max with 8 allows for the minimum texture
// size of 8.
TEST_F(GraphicHandles, TexturesCoverEverySizeTheLimitsAllow) {
    Start();
    for (int maxSize : {256, 1024, 2048, 4096}) {
        g_Devices.maxTextureSize = maxSize;
        for (int size = 1; size <= IMAGE_FILE_MAX_SIDE; ++size) {
            int list[TEXTURE_SPLIT_CAPACITY] = {};
            int count = SplitTextureSize(size, list, 0);
            ASSERT_GT(count, 0) << size << " on " << maxSize;
            int covered = 0;
            for (int i = 0; i < count; ++i) covered += list[i];
            ASSERT_GE(covered, size) << size << " on " << maxSize;
            ASSERT_LE(list[count - 1], std::max(maxSize, 8)) << size << " on " << maxSize;
        }
    }
    // A device whose textures are tiny cannot hold the widest graphic.
    g_Devices.maxTextureSize = 64;
    int list[TEXTURE_SPLIT_CAPACITY] = {};
    // SplitTextureSize signals failure with -1 rather than returning a partial list.
    EXPECT_EQ(SplitTextureSize(IMAGE_FILE_MAX_SIDE, list, 0), -1);
}

TEST_F(GraphicHandles, AVeryWideGraphicIsDrawnToItsLastColumn) {
    // With a 256 limit, a 5000-wide picture needs many tiles, so this test exercises the tile list
    // far past the two-tile case.
    Start(1, 32, 256);
    const int width = 5000;
    ImageData pattern = PatternImage(width, 8);
    int handle = CreateGraphicFromImage(&pattern, nullptr, 0);
    ASSERT_NE(handle, -1);
    const GraphicImage* image = LookupGraphic(handle)->image;
    // Only RGB is compared here and below, because the alpha byte of a texel or back-buffer pixel
    // is not checked.
    EXPECT_EQ(ImageTexel(image, width - 1, 7) & 0xFFFFFF, PatternPixel(width - 1, 7) & 0xFFFFFF);
    ASSERT_EQ(SetDrawTarget(-2), 0);
    ASSERT_EQ(ClearDrawTarget(), 0);
    // The graphic's right end lands on the screen's right edge.
    ASSERT_EQ(DrawGraphicAt(640 - width, 0, handle, 0), 0);
    // Draws are batched, so the batch must be flushed before the back buffer is locked and read.
    FlushVertexBatch();
    GpuLockedRect locked;
    ASSERT_EQ(GpuSurfaceLockRect(g_Devices.backBuffer, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    int wrong = 0;
    for (int y = 0; y < 8; ++y) {
        const uint32_t* row = (const uint32_t*)((const unsigned char*)locked.pBits + (size_t)y * locked.Pitch);
        for (int x = 0; x < 640; ++x) wrong += (row[x] & 0xFFFFFF) != (PatternPixel(width - 640 + x, y) & 0xFFFFFF);
    }
    GpuSurfaceUnlockRect(g_Devices.backBuffer);
    EXPECT_EQ(wrong, 0);
    ReleaseImageData(&pattern);
}

TEST_F(GraphicHandles, BlankGraphicsKeepToThePictureLimits) {
    Start();
    struct Case {
        int width, height, made;
    };
    // The cases cover a huge size, one side past the limit, and an area past IMAGE_FILE_MAX_PIXELS
    // with both sides legal. They also cover zero and negative sides, and the two largest
    // single-side sizes that must succeed.
    const Case cases[] = {
        {100000, 100000, 0}, {IMAGE_FILE_MAX_SIDE + 1, 1, 0}, {1, IMAGE_FILE_MAX_SIDE + 1, 0},
        {IMAGE_FILE_MAX_SIDE, IMAGE_FILE_MAX_PIXELS / IMAGE_FILE_MAX_SIDE + 1, 0},
        {0, 10, 0}, {10, -1, 0}, {-5, -5, 0},
        {IMAGE_FILE_MAX_SIDE, 1, 1}, {1, IMAGE_FILE_MAX_SIDE, 1},
    };
    for (const Case& c : cases) {
        int handle = CreateBlankGraphic(c.width, c.height, 0);
        EXPECT_EQ(handle != -1, c.made != 0) << c.width << " x " << c.height;
        if (handle != -1) DeleteGraphic(handle);
        std::string line = "作成できない大きさのグラフィックです（" + std::to_string(c.width) + " x " +
                           std::to_string(c.height) + "）";
        // Each refused size logs one line naming its own width and height, and an accepted size
        // logs none. Since no two cases share both dimensions, counting per case works.
        EXPECT_EQ(FindLogLine(line), c.made ? 0 : 1) << line;
    }
}

TEST_F(GraphicHandles, TilesCoverTheImageAndPiecesSpanTheSeams) {
    Start();
    // On a 2048 limit, a width of 640 splits into 512 + 128 and a height of 480 rounds up to 512.
    // That gives two tiles, each using only 480 of its 512 rows.
    int wide = CreateBlankGraphic(640, 480, 0);
    ASSERT_NE(wide, -1);
    const GraphicImage* image = LookupGraphic(wide)->image;
    ASSERT_EQ(image->tileCount, 2);
    const TextureTile& left = image->tiles[0];
    const TextureTile& right = image->tiles[1];
    EXPECT_EQ((std::vector<int>{left.x, left.y, left.textureWidth, left.textureHeight, left.usedWidth, left.usedHeight}),
              (std::vector<int>{0, 0, 512, 512, 512, 480}));
    EXPECT_EQ(
        (std::vector<int>{right.x, right.y, right.textureWidth, right.textureHeight, right.usedWidth, right.usedHeight}),
        (std::vector<int>{512, 0, 128, 512, 128, 480}));
    EXPECT_NE(left.texture, nullptr);
    EXPECT_NE(right.surface, nullptr);

    int narrow = CreateBlankGraphic(300, 20, 0);
    const GraphicImage* small = LookupGraphic(narrow)->image;
    ASSERT_EQ(small->tileCount, 1);
    // A 300 x 20 graphic gets a single 512 x 32 texture (512032 packed).
    EXPECT_EQ(small->tiles[0].textureWidth * 1000 + small->tiles[0].textureHeight, 512032);

    // A part across the seam gets one piece on each side of it.
    int part = CreateSubGraphic(500, 100, 40, 20, wide);
    const GraphicRecord* record = LookupGraphic(part);
    ASSERT_EQ(record->pieceCount, 2);
    const DrawPiece& a = record->pieces[0];
    const DrawPiece& b = record->pieces[1];
    EXPECT_EQ((std::vector<int>{a.destX, a.destY, a.sourceX, a.sourceY, a.width, a.height}),
              (std::vector<int>{0, 0, 500, 100, 12, 20}));
    EXPECT_EQ((std::vector<int>{b.destX, b.destY, b.sourceX, b.sourceY, b.width, b.height}),
              (std::vector<int>{12, 0, 0, 100, 28, 20}));
    EXPECT_EQ(b.tile, &LookupGraphic(wide)->image->tiles[1]);
    // u is the source column divided by the texture width, so piece a spans 500/512 to 512/512.
    // v[3] is the bottom row (100 + 20) / 512, and b.u[1] is 28 over the right tile's 128.
    EXPECT_FLOAT_EQ(a.u[0], 500.0f / 512.0f);
    EXPECT_FLOAT_EQ(a.u[1], 512.0f / 512.0f);
    EXPECT_FLOAT_EQ(a.v[3], 120.0f / 512.0f);
    EXPECT_FLOAT_EQ(b.u[1], 28.0f / 128.0f);
    // Corner 3 is the bottom-right vertex in graphic coordinates: x 12 + 28 = 40, y 20.
    EXPECT_FLOAT_EQ(b.x[3], 40.0f);
    EXPECT_FLOAT_EQ(b.y[3], 20.0f);
    // Corner flags: on or above the diagonal from (0, 20) to (40, 0).
    EXPECT_EQ((std::vector<int>(a.cornerFlags, a.cornerFlags + 4)), (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ((std::vector<int>(b.cornerFlags, b.cornerFlags + 4)), (std::vector<int>{1, 1, 0, 0}));
}

TEST_F(GraphicHandles, SquareOnlyDevicesGetSquareTiles) {
    // The square-only cap makes every tile's texture square.
    Start(1, 16, 2048, D3DPTEXTURECAPS_SQUAREONLY);
    int handle = CreateBlankGraphic(640, 480, 0);
    ASSERT_NE(handle, -1);
    const GraphicImage* image = LookupGraphic(handle)->image;
    // The 512 x 512 tile stays; the 128 x 512 one becomes four 128 squares.
    ASSERT_EQ(image->tileCount, 5);
    EXPECT_EQ(image->tiles[0].textureWidth, 512);
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(image->tiles[i].x, 512);
        EXPECT_EQ(image->tiles[i].y, 128 * (i - 1));
        EXPECT_EQ(image->tiles[i].textureWidth, 128);
        EXPECT_EQ(image->tiles[i].textureHeight, 128);
    }
    // The last square starts at row 384, so it uses 480 - 384 = 96 rows. There is one draw piece
    // per tile.
    EXPECT_EQ(image->tiles[4].usedHeight, 96);
    EXPECT_EQ(LookupGraphic(handle)->pieceCount, 5);
}

TEST_F(GraphicHandles, SubGraphicsAreCutToTheirSourceAndShareItsImage) {
    Start();
    int source = CreateBlankGraphic(640, 480, 0);
    int width = 0, height = 0;
    // The part is clipped to its source: from x 600 only 40 columns remain, so 100 x 50 becomes 40
    // x 50.
    int part = CreateSubGraphic(600, 0, 100, 50, source);
    ASSERT_NE(part, -1);
    EXPECT_EQ(GetGraphicSize(part, &width, &height), 0);
    EXPECT_EQ(width * 1000 + height, 40050);
    // An origin on or past the right or bottom edge, a negative origin, or a zero width fails.
    EXPECT_EQ(CreateSubGraphic(640, 0, 10, 10, source), -1);
    EXPECT_EQ(CreateSubGraphic(0, 480, 10, 10, source), -1);
    EXPECT_EQ(CreateSubGraphic(-1, 0, 10, 10, source), -1);
    EXPECT_EQ(CreateSubGraphic(0, 0, 0, 10, source), -1);
    // A part of a part is placed inside the first image.
    int inner = CreateSubGraphic(10, 5, 100, 100, part);
    const GraphicRecord* record = LookupGraphic(inner);
    // Offsets add up: (600, 0) plus (10, 5) gives image position (610, 5). The size is clipped to
    // the first part's 40 x 50, leaving 30 x 45.
    EXPECT_EQ(record->imageX * 1000 + record->imageY, 610005);
    EXPECT_EQ(record->width * 1000 + record->height, 30045);

    GraphicImage* image = LookupGraphic(source)->image;
    // The source and both parts share one image, and each holds one use.
    EXPECT_EQ(image->useCount, 3);
    ASSERT_EQ(DeleteGraphic(source), 0);
    ASSERT_EQ(DeleteGraphic(part), 0);
    // The last user still draws from a live texture.
    ASSERT_EQ(LookupGraphic(inner)->image, image);
    EXPECT_EQ(image->useCount, 1);
    EXPECT_NE(image->tiles[1].texture, nullptr);
    EXPECT_EQ(DrawGraphicAt(0, 0, inner, 0), 0);
    FlushVertexBatch();
    EXPECT_EQ(DeleteGraphic(inner), 0);
}

TEST_F(GraphicHandles, DeleteNotifySetsZeroAtOnceAndOneAtDeletion) {
    Start();
    // The -5 start values show that the notify call itself writes the ints.
    int deleted = -5, ended = -5, dropped = -5;
    int one = CreateBlankGraphic(8, 8, 0), two = CreateBlankGraphic(8, 8, 0), three = CreateBlankGraphic(8, 8, 0);
    ASSERT_EQ(SetGraphicDeleteNotify(one, &deleted), 0);
    ASSERT_EQ(SetGraphicDeleteNotify(two, &ended), 0);
    ASSERT_EQ(SetGraphicDeleteNotify(three, &dropped), 0);
    // Registering writes 0 at once, so the three -5 values sum to 0.
    EXPECT_EQ(deleted + ended + dropped, 0);
    // Clearing with nullptr stops the deletion write, which leaves dropped at 0.
    ASSERT_EQ(SetGraphicDeleteNotify(three, nullptr), 0);
    ASSERT_EQ(DeleteGraphic(one), 0);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(ended, 0);
    ASSERT_EQ(EndGraphics(), 0);
    EXPECT_EQ(ended, 1) << "ending the graphics deletes every graphic";
    EXPECT_EQ(dropped, 0) << "a cleared notify is not written";
}

TEST_F(GraphicHandles, TransfersConvertIntoEveryTileWithKeyAndClipping) {
    // The 32-bit screen gives 32-bit textures, which ImageTexel needs.
    Start(1, 32);
    int handle = CreateBlankGraphic(640, 480, 0);
    ASSERT_NE(handle, -1);
    ImageData pattern = PatternImage(640, 480);
    ((uint32_t*)pattern.pixels)[3] = 0xFF000000;    // the color key, black
    ASSERT_EQ(TransferImageToGraphic(&pattern, nullptr, 0, 0, 640, 480, 0, 0, handle), 0);
    const GraphicImage* image = LookupGraphic(handle)->image;
    int wrong = 0;
    // Every 7th row and 3rd column is sampled on both tiles. OR-ing 0xFF000000 compares RGB
    // against the opaque pattern. (3, 0) is skipped because it was turned into the key.
    for (int y = 0; y < 480; y += 7) {
        for (int x = 0; x < 640; x += 3) {
            if (x == 3 && y == 0) continue;
            wrong += (ImageTexel(image, x, y) | 0xFF000000) != PatternPixel(x, y);
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(ImageTexel(image, 3, 0) >> 24, 0u) << "key pixels turn transparent";
    // (511, 479) is the last used texel of the left tile and stays opaque.
    EXPECT_EQ(ImageTexel(image, 511, 479) >> 24, 0xFFu);

    // A rectangle hanging over every edge is clipped; nothing outside moves.
    ImageData plain = {};
    ColorFormat format;
    InitXrgb32ColorFormat(&format);
    ASSERT_EQ(CreateImageData(&plain, &format, 100, 100), 0);
    for (int i = 0; i < 100 * 100; ++i) ((uint32_t*)plain.pixels)[i] = 0xFF102030;
    // The 100 x 100 block at (600, -50) keeps only image columns 600..639 and rows 0..49. The four
    // probes sit at the corners of that area and just outside it.
    EXPECT_EQ(TransferImageToGraphic(&plain, nullptr, 0, 0, 100, 100, 600, -50, handle), 0);
    EXPECT_EQ(ImageTexel(image, 600, 0) & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(ImageTexel(image, 639, 49) & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(ImageTexel(image, 639, 50) | 0xFF000000, PatternPixel(639, 50));
    EXPECT_EQ(ImageTexel(image, 599, 0) | 0xFF000000, PatternPixel(599, 0));
    // A rectangle that clips to nothing still returns 0. Only a null image or a bad handle returns
    // -1.
    EXPECT_EQ(TransferImageToGraphic(&plain, nullptr, 0, 0, 100, 100, 640, 0, handle), 0) << "empty after clipping";
    EXPECT_EQ(TransferImageToGraphic(&plain, nullptr, 0, 0, 0, 10, 0, 0, handle), 0);
    EXPECT_EQ(TransferImageToGraphic(nullptr, nullptr, 0, 0, 10, 10, 0, 0, handle), -1);
    EXPECT_EQ(TransferImageToGraphic(&plain, nullptr, 0, 0, 10, 10, 0, 0, -1), -1);

    // Into a sub-graphic: its own origin, inside the shared image.
    int part = CreateSubGraphic(500, 200, 50, 50, handle);
    // Destination (5, 5) in the part is image (505, 205). Clipping to the part's 50 x 50 ends the
    // write at image (549, 249), leaving column 550 untouched.
    EXPECT_EQ(TransferImageToGraphic(&plain, nullptr, 0, 0, 100, 100, 5, 5, part), 0);
    EXPECT_EQ(ImageTexel(image, 505, 205) & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(ImageTexel(image, 549, 249) & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(ImageTexel(image, 550, 249) | 0xFF000000, PatternPixel(550, 249));
    ReleaseImageData(&plain);
    ReleaseImageData(&pattern);
}

// Keyed transfers into 16- and 32-bit textures agree with the converter's
// own keyed conversion, pixel for pixel, over rows of odd widths.
TEST_F(GraphicHandles, KeyedTransfersMatchTheConverter) {
    Start(1, 32);
    ImageData pattern = PatternImage(203, 37);
    // Every 5th pixel, counted in row-major order, becomes green, so keyed pixels land at shifting
    // columns on each row.
    for (int i = 0; i < 203 * 37; i += 5) {
        uint32_t* pixel = (uint32_t*)((unsigned char*)pattern.pixels + (size_t)(i / 203) * pattern.pitch) + i % 203;
        *pixel = 0xFF00FF00;
    }
    // The key is given as RGB only, matching the keyColor passed to the converter below.
    SetCreateGraphicTransparentColor(0x00FF00);
    for (int bits : {16, 32}) {
        // Color bits 16 and 32 select textures of those depths. This setting stays in effect after
        // the loop.
        SetCreateGraphicColorBits(bits);
        int handle = CreateBlankGraphic(203, 37, 0);
        ASSERT_NE(handle, -1);
        ASSERT_EQ(TransferImageToGraphic(&pattern, nullptr, 0, 0, 203, 37, 0, 0, handle), 0);
        const TextureTile* tile = &LookupGraphic(handle)->image->tiles[0];
        GpuSurfaceDesc desc;
        ASSERT_EQ(GpuSurfaceGetDesc(tile->surface, &desc), D3D_OK);
        // The reference is converted into the tile's actual format, read from its surface
        // description, rather than into a format assumed from the bit depth.
        const ColorFormat* format = ColorFormatForD3dFormat(desc.Format);
        ASSERT_NE(format, nullptr);
        ASSERT_NE(format->alphaMask, 0u) << "a keyed texture carries alpha";
        int bytes = format->pixelByteSize;
        std::vector<unsigned char> expected((size_t)203 * 37 * bytes);
        // The reference rows are tightly packed at 203 * bytes, while texture rows use the lock's
        // pitch. So each row compare covers only 203 * bytes and skips any padding.
        PixelSurface to = {format, expected.data(), 203 * bytes, 203, 37};
        PixelSurface from = {&pattern.format, pattern.pixels, pattern.pitch, 203, 37};
        ConvertTransparency key = {};
        key.keyOn = 1;
        key.keyColor = 0x00FF00;
        ASSERT_GE(ConvertImageRect(&to, 0, 0, &from, 0, 0, 203, 37, &key), 0);
        GpuLockedRect locked;
        ASSERT_EQ(GpuTextureLockRect(tile->texture, 0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        int wrong = 0;
        for (int y = 0; y < 37; ++y) {
            wrong += memcmp((const unsigned char*)locked.pBits + (size_t)y * locked.Pitch,
                            expected.data() + (size_t)y * 203 * bytes, (size_t)203 * bytes) != 0;
        }
        GpuTextureUnlockRect(tile->texture, 0);
        EXPECT_EQ(wrong, 0) << bits << "-bit rows differ";
    }
    ReleaseImageData(&pattern);
}

TEST_F(GraphicHandles, AlphaImagesGiveTheAlphaChannel) {
    Start(1, 32);
    ImageData color = PatternImage(64, 64), alpha = PatternImage(64, 64);
    // The alpha image is the same pattern as the color image, so the expected alpha is known from
    // PatternPixel.
    int handle = CreateGraphicFromImage(&color, &alpha, 3);
    ASSERT_NE(handle, -1);
    const GraphicRecord* record = LookupGraphic(handle);
    EXPECT_EQ(record->image->format.alphaChannel, 1);
    // The load option passed at creation is kept on the record.
    EXPECT_EQ(record->loadOption, 3);
    uint32_t texel = ImageTexel(record->image, 10, 20);
    EXPECT_EQ(texel & 0xFFFFFF, PatternPixel(10, 20) & 0xFFFFFF);
    EXPECT_EQ(texel >> 24, PatternPixel(10, 20) & 0xFF) << "alpha from the alpha image's blue";
    ReleaseImageData(&color);
    ReleaseImageData(&alpha);
}

// A picture drawn at (0, 0) lands on exactly its own pixels, on both sides
// of the seam between its two textures.
TEST_F(GraphicHandles, DrawnGraphicEqualsItsPatternAcrossTileSeams) {
    Start(1, 32);
    ImageData pattern = PatternImage(640, 480);
    int handle = CreateGraphicFromImage(&pattern, nullptr, 0);
    ASSERT_NE(handle, -1);
    // A 640 x 480 picture on this device needs two pieces, one per tile, so the draw crosses the
    // seam at column 512.
    ASSERT_EQ(LookupGraphic(handle)->pieceCount, 2);
    ASSERT_EQ(SetDrawTarget(-2), 0);
    ASSERT_EQ(ClearDrawTarget(), 0);
    ASSERT_EQ(DrawGraphicAt(0, 0, handle, 0), 0);
    FlushVertexBatch();
    GpuLockedRect locked;
    ASSERT_EQ(GpuSurfaceLockRect(g_Devices.backBuffer, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    int wrong = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < 480; ++y) {
        const uint32_t* row = (const uint32_t*)((const unsigned char*)locked.pBits + (size_t)y * locked.Pitch);
        for (int x = 0; x < 640; ++x) {
            if ((row[x] & 0xFFFFFF) != (PatternPixel(x, y) & 0xFFFFFF)) {
                // Only the first mismatch is recorded, for the failure message.
                if (wrong++ == 0) firstX = x, firstY = y;
            }
        }
    }
    GpuSurfaceUnlockRect(g_Devices.backBuffer);
    EXPECT_EQ(wrong, 0) << "first at " << firstX << ", " << firstY;

    // A part across the seam, drawn elsewhere, shows the same pixels.
    int part = CreateSubGraphic(500, 100, 40, 20, handle);
    ASSERT_EQ(ClearDrawTarget(), 0);
    // The part's pixels should land at screen x 33..72 and y 17..36.
    ASSERT_EQ(DrawGraphicAt(33, 17, part, 0), 0);
    FlushVertexBatch();
    ASSERT_EQ(GpuSurfaceLockRect(g_Devices.backBuffer, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    wrong = 0;
    for (int y = 0; y < 20; ++y) {
        const uint32_t* row = (const uint32_t*)((const unsigned char*)locked.pBits + (size_t)(17 + y) * locked.Pitch);
        for (int x = 0; x < 40; ++x) wrong += (row[33 + x] & 0xFFFFFF) != (PatternPixel(500 + x, 100 + y) & 0xFFFFFF);
        // Columns 32 and 73 lie just outside the drawn part and must keep the cleared black. This
        // catches a piece landing one pixel off at either end.
        wrong += (row[32] & 0xFFFFFF) != 0 || (row[73] & 0xFFFFFF) != 0;
    }
    GpuSurfaceUnlockRect(g_Devices.backBuffer);
    EXPECT_EQ(wrong, 0);
    ReleaseImageData(&pattern);
}

TEST_F(GraphicHandles, DeviceRebuildKeepsHandlesAndCallsTheRestoreFunction) {
    Start(1, 32);
    // The callback is a captureless lambda so it converts to a plain function pointer. The counter
    // it touches must therefore be static rather than a local.
    static int restored;
    restored = 0;
    int handle = CreateBlankGraphic(640, 480, 0);
    int part = CreateSubGraphic(10, 10, 20, 20, handle);
    ImageData pattern = PatternImage(640, 480);
    ASSERT_EQ(TransferImageToGraphic(&pattern, nullptr, 0, 0, 640, 480, 0, 0, handle), 0);
    // Keeping the old texture pointer lets the test show that the rebuild replaced the right
    // tile's texture.
    GpuTexture* before = LookupGraphic(handle)->image->tiles[1].texture;
    ASSERT_EQ(SetGraphicsRestoreCallback([] { ++restored; }), 0);
    ASSERT_EQ(RestoreGraphicsDevice(), 0);
    EXPECT_EQ(restored, 1);
    const GraphicRecord* record = LookupGraphic(handle);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(LookupGraphic(part), nullptr);
    EXPECT_NE(record->image->tiles[1].texture, nullptr);
    EXPECT_NE(record->image->tiles[1].texture, before) << "a texture of the new device";
    // Handles and sub-graphics survive the rebuild, but pixel contents do not. A graphic with no
    // file must be refilled by a transfer, as the next line does.
    EXPECT_EQ(ImageTexel(record->image, 600, 400), 0u) << "new textures start zeroed";
    EXPECT_EQ(TransferImageToGraphic(&pattern, nullptr, 0, 0, 640, 480, 0, 0, handle), 0);
    EXPECT_EQ(ImageTexel(record->image, 600, 400) | 0xFF000000, PatternPixel(600, 400));

    // The default function only reports; graphics without a file stay empty.
    ASSERT_EQ(SetGraphicsRestoreCallback(nullptr), 0);
    ASSERT_EQ(RestoreGraphicsDevice(), 0);
    EXPECT_EQ(FindLogLine("グラフィックを復帰します"), 1);
    ReleaseImageData(&pattern);
}

// A rebuild that lands on the software path keeps the handles; texture
// graphics then refuse transfers instead of touching missing textures.
TEST_F(GraphicHandles, RebuildOntoTheSoftwarePathKeepsHandlesSafe) {
    Start(1, 32);
    int handle = CreateBlankGraphic(64, 64, 0);
    ImageData pattern = PatternImage(64, 64);
    // refuseDevice makes the rebuilt device fail, which moves the framework onto the software
    // path.
    GpuTestSettings refuse = {};
    refuse.maxTextureSize = 2048;
    refuse.refuseDevice = 1;
    GpuSetTestSettings(&refuse);
    ASSERT_EQ(RestoreGraphicsDevice(), 0);
    ASSERT_FALSE(g_Screen.direct3DInUse);
    EXPECT_EQ(GetGraphicSize(handle, nullptr, nullptr), 0);
    // The texture graphic made before the rebuild keeps its size but cannot be locked. The
    // transfer returns -1 and logs the lock failure.
    EXPECT_EQ(TransferImageToGraphic(&pattern, nullptr, 0, 0, 64, 64, 0, 0, handle), -1);
    EXPECT_NE(FindLogLine("テクスチャのロックに失敗しました"), 0);
    // Drawing it still returns 0.
    EXPECT_EQ(DrawGraphicAt(0, 0, handle, 0), 0);
    // A graphic created after the fallback is a software graphic and accepts transfers.
    int fresh = CreateBlankGraphic(64, 64, 0);
    EXPECT_EQ(TransferImageToGraphic(&pattern, nullptr, 0, 0, 64, 64, 0, 0, fresh), 0) << "a software graphic";
    EXPECT_EQ(DeleteGraphic(handle), 0);
    ReleaseImageData(&pattern);
}

TEST_F(GraphicHandles, MissingTextureFormatFailsWithItsLineAndFreesTheSlot) {
    Start();
    // The table is copied so it can be put back before the next creation.
    const TextureFormatTable saved = g_TextureFormats;
    // With both alpha-test entries zeroed, creating a blank graphic fails and logs the
    // missing-format line once.
    g_TextureFormats.alphaTest16 = g_TextureFormats.alphaTest32 = 0;
    EXPECT_EQ(CreateBlankGraphic(32, 32, 0), -1);
    EXPECT_EQ(FindLogLine("指定のフォーマットで作成できるテクスチャフォーマットがありませんでした"), 1);
    g_TextureFormats = saved;
    // Slot 0 being taken again shows the failed attempt released its slot.
    EXPECT_EQ(Slot(CreateBlankGraphic(8, 8, 0)), 0) << "the failed graphic's slot was freed";
}

TEST_F(GraphicHandles, SettingsChooseTheTextureFormat) {
    Start();
    struct Case {
        int bits, alpha, key, formatId;
    };
    // Bits 0 follow the screen (32 with an alpha channel).
    int screen32 = QueryColorBitDepth() == 32;
    // Each row gives bits, alpha channel, color key and expected format id. The alpha rows expect
    // colorKey 0 even though the key is requested, because an alpha channel turns the key off.
    const Case cases[] = {{0, 0, 1, 4 + screen32}, {0, 0, 0, screen32}, {32, 0, 0, 1}, {16, 0, 1, 4},
                          {0, 1, 1, 3},            {16, 1, 1, 2}};
    for (const Case& c : cases) {
        SetCreateGraphicColorBits(c.bits);
        SetCreateGraphicAlphaChannel(c.alpha);
        SetCreateGraphicColorKey(c.key);
        int handle = CreateBlankGraphic(16, 16, 0);
        ASSERT_NE(handle, -1);
        const GraphicFormat& format = LookupGraphic(handle)->image->format;
        EXPECT_EQ(LookupGraphic(handle)->image->formatId, c.formatId) << c.bits << c.alpha << c.key;
        EXPECT_EQ(format.colorKey, c.alpha ? 0 : c.key);
        // The getter returns the setting as given, including 0, not the resolved depth.
        EXPECT_EQ(GetCreateGraphicColorBits(), c.bits);
    }
    EXPECT_EQ(SetCreateGraphicTransparentColor(0xFF00FF00), 0);
    // The top byte is dropped: 0xFF00FF00 is stored as 0x00FF00, and new images take that color.
    EXPECT_EQ(GetCreateGraphicTransparentColor(), 0x00FF00u);
    EXPECT_EQ(LookupGraphic(CreateBlankGraphic(8, 8, 0))->image->transparentColor, 0x00FF00u);
}

TEST_F(GraphicHandles, SourceFilesAreSharedAndFollowSubGraphics) {
    Start();
    int first = CreateBlankGraphic(64, 64, 0), second = CreateBlankGraphic(64, 64, 0);
    ASSERT_EQ(SetGraphicSourceFile(first, "picture.bmp", -1), 0);
    // Passing another graphic's handle instead of a name makes the two share one file record.
    ASSERT_EQ(SetGraphicSourceFile(second, nullptr, first), 0);
    GraphicSourceFile* file = LookupGraphic(first)->sourceFile;
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->name, "picture.bmp");
    EXPECT_EQ(LookupGraphic(second)->sourceFile, file);
    int part = CreateSubGraphic(4, 8, 10, 10, first);
    EXPECT_EQ(LookupGraphic(part)->sourceFile, file);
    // A sub-graphic inherits the file and records its origin (4, 8) within it, packed as 408.
    EXPECT_EQ(LookupGraphic(part)->sourceX * 100 + LookupGraphic(part)->sourceY, 408);
    EXPECT_EQ(file->useCount, 3);
    ASSERT_EQ(DeleteGraphic(first), 0);
    // Deleting first leaves 2 users and clearing second leaves 1, the part. The record stays
    // reachable through file.
    ASSERT_EQ(SetGraphicSourceFile(second, nullptr, -1), 0);
    EXPECT_EQ(LookupGraphic(second)->sourceFile, nullptr);
    EXPECT_EQ(file->useCount, 1);
    EXPECT_EQ(SetGraphicSourceFile(second, nullptr, first), -1) << "a deleted other graphic";
}

TEST_F(GraphicHandles, FillGraphicLeavesTextureGraphicsAsCreated) {
    Start(1, 32);
    int handle = CreateBlankGraphic(16, 16, 0);
    // Out-of-range channel values such as 300 and -4 are still accepted with 0. The texel stays 0,
    // so the texture is unchanged.
    EXPECT_EQ(FillGraphic(handle, 300, -4, 20, 255), 0);
    EXPECT_EQ(ImageTexel(LookupGraphic(handle)->image, 5, 5), 0u);
}

TEST_F(GraphicHandles, SoftwareGraphicsAreViewsOfASoftwareImage) {
    // With direct3D 0 there are no textures: the image lives in one software buffer, and each
    // record holds a view into it.
    Start(0, 32);
    ASSERT_FALSE(g_Screen.direct3DInUse);
    int handle = CreateBlankGraphic(100, 50, 0);
    ASSERT_NE(handle, -1);
    GraphicRecord* record = LookupGraphic(handle);
    GraphicImage* image = record->image;
    EXPECT_EQ(image->format.softwareImage, 1);
    EXPECT_EQ(image->format.drawable, 1);
    EXPECT_EQ(image->tileCount, 0);
    ASSERT_EQ(IsMemImgValid(&image->softImage), 1);
    EXPECT_EQ(record->view.width * 1000 + record->view.height, 100050);

    int part = CreateSubGraphic(90, 40, 50, 50, handle);
    const MemImgHeader* view = &LookupGraphic(part)->view;
    // From (90, 40), only 10 x 10 of the requested 50 x 50 fits inside 100 x 50.
    EXPECT_EQ(view->width * 1000 + view->height, 10010);
    // The view starts 40 rows and 90 pixels of 4 bytes into the shared buffer, so a part owns no
    // pixels of its own.
    EXPECT_EQ(view->pixels, image->softImage.pixels + 40 * image->softImage.base->pitch + 90 * 4);

    ImageData pattern = PatternImage(20, 20);
    // The 20 x 20 transfer is clipped to the part's 10 x 10, covering image columns 90..99 and
    // rows 40..49.
    ASSERT_EQ(TransferImageToGraphic(&pattern, nullptr, 0, 0, 20, 20, 0, 0, part), 0);
    const uint32_t* row = (const uint32_t*)(image->softImage.pixels + 45 * image->softImage.base->pitch);
    // Image row 45 is pattern row 5. Columns 95 and 99 are pattern columns 5 and 9.
    EXPECT_EQ(row[95] & 0xFFFFFF, PatternPixel(5, 5) & 0xFFFFFF);
    EXPECT_EQ(row[99] & 0xFFFFFF, PatternPixel(9, 5) & 0xFFFFFF);
    EXPECT_EQ(FillGraphic(handle, 255, 255, 255, 255), 0);
    EXPECT_EQ(row[95] & 0xFFFFFF, PatternPixel(5, 5) & 0xFFFFFF) << "filling has no effect here";
    EXPECT_EQ(SetDrawTarget(handle), 0) << "software graphics may be draw targets";
    EXPECT_EQ(SetDrawTarget(-2), 0);

    ASSERT_EQ(DeleteGraphic(handle), 0);
    // The part still holds a use, so deleting the source leaves the buffer valid.
    EXPECT_EQ(IsMemImgValid(&image->softImage), 1) << "the part still uses the image";
    ASSERT_EQ(DeleteGraphic(part), 0);
    ReleaseImageData(&pattern);
}

TEST_F(GraphicHandles, TooManyGraphicsEndTheProcess) {
    // The block runs in a child process. All 32768 creations must succeed, or the child exits with
    // 3. The next creation must end the process with -1; reaching exit(4) means it returned
    // instead.
    EXPECT_EXIT(
        {
            Start(0, 16);
            for (int i = 0; i < 32768; ++i) {
                if (CreateBlankGraphic(1, 1, 0) == -1) exit(3);
            }
            CreateBlankGraphic(1, 1, 0);
            exit(4);
        },
        zt::ExitedWithMinusOne, "");
    // This reads the log the child wrote. The parent never called Start, so started_ is false and
    // TearDown skips EndLibrary.
    EXPECT_EQ(FindLogLine("グラフィックの数が許容量を越えました終了します"), 1);
}

}  // namespace
