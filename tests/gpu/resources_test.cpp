// Textures, surfaces and their locks, reference counts, fills and copies.
#include "gpu_fixture.h"

// Each test first calls Make with a width and height; the Mask and Pixels checks below read back a
// picture of that size, for example three rows of six after Make(6, 3).
class ResourcesTest : public DeviceTest {};

TEST_F(ResourcesTest, ManagedTexturesLockRenderTargetTexturesDoNot) {
    Make(8, 8);
    GpuTexture* texture = nullptr;
    ASSERT_EQ(GpuDeviceCreateTexture(device_, 20, 10, 0, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &texture), D3D_OK);
    // Levels 0: the whole chain, 20 x 10 down to 1 x 1.
    EXPECT_EQ(GpuTextureGetLevelCount(texture), 5u);
    GpuSurfaceDesc desc;
    // Level 2 halves the top level twice: 20 >> 2 = 5 wide and 10 >> 2 = 2 high.
    GpuTextureGetLevelDesc(texture, 2, &desc);
    EXPECT_EQ(desc.Width, 5u);
    EXPECT_EQ(desc.Height, 2u);
    EXPECT_EQ(desc.Pool, (uint32_t)D3DPOOL_MANAGED);
    GpuLockedRect locked;
    ASSERT_EQ(GpuTextureLockRect(texture, 0, &locked, nullptr, 0), D3D_OK);
    // R5G6B5 takes two bytes a texel, so a 20-texel row is 40 bytes.
    EXPECT_EQ(locked.Pitch, 40);
    EXPECT_EQ(((uint16_t*)locked.pBits)[0], 0);   // new textures are zero
    EXPECT_EQ(GpuTextureLockRect(texture, 0, &locked, nullptr, 0), D3DERR_INVALIDCALL);   // locked already
    EXPECT_EQ(GpuTextureUnlockRect(texture, 0), D3D_OK);
    // Rectangles are left, top, right, bottom with right and bottom exclusive, so this locks
    // texels 2-3 of rows 1-2.
    OsRect part = {2, 1, 4, 3};
    ASSERT_EQ(GpuTextureLockRect(texture, 0, &locked, &part, 0), D3D_OK);
    GpuTextureUnlockRect(texture, 0);
    // A right edge of 21 goes past the 20-texel width, so the lock is refused.
    OsRect outside = {18, 0, 21, 1};
    EXPECT_EQ(GpuTextureLockRect(texture, 0, &locked, &outside, 0), D3DERR_INVALIDCALL);
    // Zero means this was the texture's last reference.
    EXPECT_EQ(GpuRelease(texture), 0u);

    // A render target may not live in the managed pool; only the default pool takes it.
    EXPECT_EQ(GpuDeviceCreateTexture(device_, 16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED,
                                     &texture),
              D3DERR_INVALIDCALL);
    ASSERT_EQ(GpuDeviceCreateTexture(device_, 16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                     &texture),
              D3D_OK);
    // A default-pool render target cannot be locked at all.
    EXPECT_EQ(GpuTextureLockRect(texture, 0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    GpuRelease(texture);
    // A width of 8192 is refused, and so is DXT1 on the next call.
    EXPECT_EQ(GpuDeviceCreateTexture(device_, 8192, 8, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(GpuDeviceCreateTexture(device_, 8, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture),
              D3DERR_INVALIDCALL);
}

TEST_F(ResourcesTest, LevelSurfacesAndBindingsKeepTheTextureAlive) {
    Make(4, 4);
    GpuTexture* texture = nullptr;
    ASSERT_EQ(GpuDeviceCreateTexture(device_, 4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                     &texture),
              D3D_OK);
    GpuSurface* level = nullptr;
    ASSERT_EQ(GpuTextureGetSurfaceLevel(texture, 0, &level), D3D_OK);
    // Getting a level surface added a reference to the texture, so releasing the caller's own
    // reference leaves 1.
    EXPECT_EQ(GpuRelease(texture), 1u);   // the surface still counts on it
    ASSERT_EQ(GpuDeviceSetRenderTarget(device_, 0, level), D3D_OK);
    // The count reaches zero even though the surface is bound, yet the draw below still works, so
    // the binding is not counted among these references.
    EXPECT_EQ(GpuRelease(level), 0u);
    // Bound as render target the texture lives on and is drawn into.
    FillQuad(-0.5f, -0.5f, 1.5f, 0.5f, 0xABCDEF);
    GpuDeviceSetRenderTarget(device_, 0, back_);
    // Slot 0 must always hold a target; null is refused.
    EXPECT_EQ(GpuDeviceSetRenderTarget(device_, 0, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(ResourcesTest, SettingTheRenderTargetResetsViewportAndScissor) {
    Make(16, 8);
    GpuSurface* target = nullptr;
    ASSERT_EQ(GpuDeviceCreateRenderTarget(device_, 4, 4, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, 1, &target), D3D_OK);
    // X, Y, width, height, then the depth range.
    GpuViewport viewport = {1, 1, 2, 2, 0.0f, 1.0f};
    GpuDeviceSetViewport(device_, &viewport);
    // Binding a new target resets the viewport to the whole target, 0, 0, 4, 4, and widens the
    // scissor to match, whatever viewport was set before.
    ASSERT_EQ(GpuDeviceSetRenderTarget(device_, 0, target), D3D_OK);
    GpuDeviceGetViewport(device_, &viewport);
    EXPECT_EQ(viewport.X, 0u);
    EXPECT_EQ(viewport.Width, 4u);
    EXPECT_EQ(viewport.Height, 4u);
    OsRect scissor;
    GpuDeviceGetScissorRect(device_, &scissor);
    EXPECT_EQ(scissor.right, 4);
    GpuDeviceSetRenderTarget(device_, 0, back_);
    GpuRelease(target);
}

TEST_F(ResourcesTest, ClearFillsTheViewportColorFillTheWholeSurface) {
    Make(6, 3);
    GpuViewport viewport = {1, 1, 3, 1, 0.0f, 1.0f};
    GpuDeviceSetViewport(device_, &viewport);
    // With no rectangles the clear covers only the viewport, columns 1-3 of row 1.
    ASSERT_EQ(GpuDeviceClear(device_, 0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    EXPECT_EQ(Mask(), "......\n.###..\n......\n");
    // Pixel drops the alpha byte, so 0xFF00FF00 reads back as 0x00FF00.
    EXPECT_EQ(Pixel(1, 1), 0x00FF00u);
    // Rectangles cut the clear further.
    OsRect rects[1] = {{3, 0, 6, 3}};
    // This clears the viewport to zero again, wiping the green before the rectangle test.
    GpuDeviceClear(device_, 0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    GpuDeviceSetViewport(device_, &viewport);
    // The rectangle meets the viewport only at column 3 of row 1, so only that one pixel turns
    // white.
    GpuDeviceClear(device_, 1, rects, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
    EXPECT_EQ(Mask(), "......\n...#..\n......\n");
    // No depth surface: a depth clear is refused.
    EXPECT_EQ(GpuDeviceClear(device_, 0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    // A color fill ignores the viewport and covers the whole surface.
    ASSERT_EQ(GpuDeviceColorFill(device_, back_, nullptr, 0x00123456), D3D_OK);
    for (uint32_t pixel : Pixels()) EXPECT_EQ(pixel, 0x123456u);
    OsRect part = {4, 1, 6, 3};
    ASSERT_EQ(GpuDeviceColorFill(device_, back_, &part, 0), D3D_OK);
    // Mask marks nonzero pixels, so the zeroed columns 4-5 of rows 1-2 show as dots.
    EXPECT_EQ(Mask(), "######\n####..\n####..\n");
    // A right edge of 7 is past the 6-pixel width.
    OsRect bad = {4, 1, 7, 3};
    EXPECT_EQ(GpuDeviceColorFill(device_, back_, &bad, 0), D3DERR_INVALIDCALL);
    // Managed surfaces are not filled.
    GpuTexture* texture = Texture(2, 2, {0, 0, 0, 0});
    GpuSurface* level = nullptr;
    GpuTextureGetSurfaceLevel(texture, 0, &level);
    EXPECT_EQ(GpuDeviceColorFill(device_, level, nullptr, 0), D3DERR_INVALIDCALL);
    GpuRelease(level);
}

TEST_F(ResourcesTest, StretchRectCopiesAndEnlarges) {
    Make(8, 4);
    GpuSurface* small = nullptr;
    ASSERT_EQ(GpuDeviceCreateRenderTarget(device_, 2, 2, D3DFMT_R5G6B5, D3DMULTISAMPLE_NONE, 0, 0, &small), D3D_OK);
    OsRect topLeft = {0, 0, 1, 1}, rest = {1, 0, 2, 2}, bottom = {0, 1, 1, 2};
    // The fills leave the left column white on top and 0xF800F8 below, and the right column black.
    GpuDeviceColorFill(device_, small, &topLeft, 0xFFFFFF);
    GpuDeviceColorFill(device_, small, &rest, 0);
    GpuDeviceColorFill(device_, small, &bottom, 0xF800F8);
    OsRect target = {2, 0, 6, 4};
    // A 2 x 2 source stretched onto the 4 x 4 target at columns 2-5 turns each source pixel into a
    // 2 x 2 block, so only columns 2-3 come out nonzero.
    ASSERT_EQ(GpuDeviceStretchRect(device_, small, nullptr, back_, &target, D3DTEXF_NONE), D3D_OK);
    EXPECT_EQ(Mask(),
              "..##....\n"
              "..##....\n"
              "..##....\n"
              "..##....\n");
    EXPECT_EQ(Pixel(2, 0), 0xFFFFFFu);
    // 0xF800F8 is stored in R5G6B5 as red 31, green 0 and blue 31, which reads back as 0xFF00FF.
    EXPECT_EQ(Pixel(3, 3), 0xFF00FFu);   // 5-bit 31 widens to 255
    // Overlapping copies within one surface and managed surfaces are refused.
    OsRect a = {0, 0, 4, 4}, b = {2, 0, 6, 4};
    EXPECT_EQ(GpuDeviceStretchRect(device_, back_, &a, back_, &b, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    GpuRelease(small);
}

// Whole-row fills wait until a row is needed; whatever reads the surface
// (a lock, drawing, a copy) sees the same picture as if they had not.
TEST_F(ResourcesTest, WaitingFillsLookLikeFills) {
    Make(5, 6);
    GpuDeviceColorFill(device_, back_, nullptr, 0x111111);          // all rows wait on 0x111111
    OsRect rows = {0, 2, 5, 4};
    GpuDeviceColorFill(device_, back_, &rows, 0x222222);            // rows 2-3 on another pixel
    OsRect part = {1, 4, 3, 5};
    GpuDeviceColorFill(device_, back_, &part, 0x333333);            // part of row 4
    // The quad spans x 2.5 to 3.5 and y -0.5 to 0.5, so it covers only the center of pixel (3, 0).
    FillQuad(2.5f, -0.5f, 3.5f, 0.5f, 0x444444);                    // one pixel of row 0
    GpuSurface* copy = nullptr;
    ASSERT_EQ(GpuDeviceCreateRenderTarget(device_, 5, 6, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, 1, &copy), D3D_OK);
    // The copy starts as 0x999999, so any pixel the stretch failed to write would show up as that
    // value.
    GpuDeviceColorFill(device_, copy, nullptr, 0x999999);
    ASSERT_EQ(GpuDeviceStretchRect(device_, back_, nullptr, copy, nullptr, D3DTEXF_NONE), D3D_OK);
    uint32_t expected[6][5] = {
        {0x111111, 0x111111, 0x111111, 0x444444, 0x111111}, {0x111111, 0x111111, 0x111111, 0x111111, 0x111111},
        {0x222222, 0x222222, 0x222222, 0x222222, 0x222222}, {0x222222, 0x222222, 0x222222, 0x222222, 0x222222},
        {0x111111, 0x333333, 0x333333, 0x111111, 0x111111}, {0x111111, 0x111111, 0x111111, 0x111111, 0x111111},
    };
    std::vector<uint32_t> pixels = Pixels();
    GpuLockedRect locked;
    // The copy is read through a lock, while the back buffer is read through Pixels; both must
    // match the expected picture.
    ASSERT_EQ(GpuSurfaceLockRect(copy, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(pixels[(size_t)(y * 5 + x)], expected[y][x]) << x << "," << y;
            // Rows are found through the pitch, and the unused X8 byte is masked off before
            // comparing.
            uint32_t copied = ((uint32_t*)((uint8_t*)locked.pBits + y * locked.Pitch))[x] & 0xFFFFFF;
            EXPECT_EQ(copied, expected[y][x]) << "copy " << x << "," << y;
        }
    }
    GpuSurfaceUnlockRect(copy);
    GpuRelease(copy);
}
