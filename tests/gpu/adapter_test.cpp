// What the Direct3D object answers: module, display modes, caps, formats,
// and the test settings that make it answer less.
#include "gpu_fixture.h"
#include "platform/gpu/gpu_test_hooks.h"
#include "platform/window/display_modes.h"

class AdapterTest : public ::testing::Test {
protected:
    // Each test gets its own Direct3D object from the current SDK version, and TearDown releases
    // it.
    void SetUp() override { d3d_ = GpuDirect3DCreate9(D3D_SDK_VERSION); }
    void TearDown() override {
        GpuRelease(d3d_);
        // Clearing the test settings after the object is released keeps caps or formats weakened
        // by one test from leaking into the next.
        GpuSetTestSettings(nullptr);
    }
    // Asks whether a format can be a texture, with the given usage, on adapter 0 as a HAL device
    // over an X8R8G8B8 desktop.
    GpuResult Texture(uint32_t format, uint32_t usage = 0) {
        return GpuDirect3DCheckDeviceFormat(d3d_, 0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, usage, D3DRTYPE_TEXTURE, format);
    }
    GpuDirect3D* d3d_ = nullptr;
};

TEST_F(AdapterTest, TheModuleGivesTheCreateFunction) {
    GpuModule* module = GpuLoadLibrary("D3D9.DLL");
    ASSERT_NE(module, nullptr);
    GpuDirect3DCreate9Proc create = GpuGetProcAddress(module, "Direct3DCreate9");
    ASSERT_NE(create, nullptr);
    // The module exports only the Direct3D 9 entry point, so asking for the version 8 one gives
    // null.
    EXPECT_EQ(GpuGetProcAddress(module, "Direct3DCreate8"), nullptr);
    // A version other than D3D_SDK_VERSION gets no object.
    EXPECT_EQ(create(31), nullptr);
    GpuDirect3D* d3d = create(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    // GpuRelease returns the references left, so 0 here means the fresh object held exactly one.
    EXPECT_EQ(GpuRelease(d3d), 0u);
    GpuFreeLibrary(module);
    EXPECT_EQ(GpuLoadLibrary("ddraw.dll"), nullptr);
}

TEST_F(AdapterTest, DisplayModeIsTheDisplaysWithSixtyHertzWhenItTellsNone) {
    GpuDisplayMode mode;
    ASSERT_EQ(GpuDirect3DGetAdapterDisplayMode(d3d_, 0, &mode), D3D_OK);
    OsDisplayMode current;
    ASSERT_EQ(OsEnumDisplaySettings(ENUM_CURRENT_SETTINGS, &current), 1);
    EXPECT_EQ(mode.Width, (uint32_t)current.width);
    EXPECT_EQ(mode.Height, (uint32_t)current.height);
    EXPECT_EQ(mode.Format, (uint32_t)D3DFMT_X8R8G8B8);   // the offscreen display is 32-bit
    // 60 is what the display mode reports when the display itself gives no rate.
    EXPECT_EQ(mode.RefreshRate, 60u);
    uint32_t count = GpuDirect3DGetAdapterModeCount(d3d_, 0, D3DFMT_X8R8G8B8);
    EXPECT_GE(count, 1u);
    // The same list of modes is offered for 16-bit R5G6B5 as for X8R8G8B8. A8R8G8B8, which is not
    // a display format, has none.
    EXPECT_EQ(GpuDirect3DGetAdapterModeCount(d3d_, 0, D3DFMT_R5G6B5), count);
    EXPECT_EQ(GpuDirect3DGetAdapterModeCount(d3d_, 0, D3DFMT_A8R8G8B8), 0u);
    GpuDisplayMode listed;
    EXPECT_EQ(GpuDirect3DEnumAdapterModes(d3d_, 0, D3DFMT_R5G6B5, 0, &listed), D3D_OK);
    EXPECT_EQ(listed.Format, (uint32_t)D3DFMT_R5G6B5);
    // Valid indexes run from 0 to count - 1, so index count is one past the end and is refused.
    EXPECT_EQ(GpuDirect3DEnumAdapterModes(d3d_, 0, D3DFMT_R5G6B5, count, &listed), D3DERR_INVALIDCALL);
}

TEST_F(AdapterTest, CapsSayWhatTheSoftwareDeviceDoes) {
    GpuCaps caps;
    ASSERT_EQ(GpuDirect3DGetDeviceCaps(d3d_, 0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    // No programmable shaders, so no hardware vertex processing either.
    EXPECT_LT(caps.VertexShaderVersion & 0xFFFF, 0x200u);
    EXPECT_LT(caps.PixelShaderVersion & 0xFFFF, 0x200u);
    EXPECT_EQ(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0u);
    EXPECT_NE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_BLENDOP, 0u);
    // Neither restriction flag is set, so textures may be non-power-of-two and non-square.
    EXPECT_EQ(caps.TextureCaps & (D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY), 0u);
    EXPECT_EQ(caps.MaxTextureWidth, 4096u);
    EXPECT_EQ(caps.MaxTextureHeight, 4096u);
    // Each op cap is bit 1 << (op - 1). For example, op 1 would be bit 0.
    EXPECT_NE(caps.TextureOpCaps & (1u << (D3DTOP_BLENDCURRENTALPHA - 1)), 0u);
    EXPECT_NE(caps.SrcBlendCaps & (1u << (D3DBLEND_INVDESTCOLOR - 1)), 0u);
    // Zero-initialized settings with only three fields set. The caps read after this must reflect
    // all three.
    GpuTestSettings weak = {};
    weak.maxTextureSize = 256;
    weak.addTextureCaps = D3DPTEXTURECAPS_SQUAREONLY;
    weak.removePrimitiveMiscCaps = D3DPMISCCAPS_BLENDOP;
    GpuSetTestSettings(&weak);
    ASSERT_EQ(GpuDirect3DGetDeviceCaps(d3d_, 0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.MaxTextureWidth, 256u);
    EXPECT_NE(caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY, 0u);
    EXPECT_EQ(caps.PrimitiveMiscCaps & D3DPMISCCAPS_BLENDOP, 0u);
}

TEST_F(AdapterTest, FormatsOfTexturesTargetsAndDepth) {
    struct Case {
        uint32_t format, usage;
        GpuResult expected;
    } cases[] = {
        {D3DFMT_A8R8G8B8, 0, D3D_OK},
        {D3DFMT_X8R8G8B8, 0, D3D_OK},
        {D3DFMT_R5G6B5, 0, D3D_OK},
        {D3DFMT_X1R5G5B5, 0, D3D_OK},
        {D3DFMT_A1R5G5B5, 0, D3D_OK},
        {D3DFMT_A4R4G4B4, 0, D3D_OK},
        {D3DFMT_DXT1, 0, D3DERR_NOTAVAILABLE},
        {D3DFMT_DXT5, 0, D3DERR_NOTAVAILABLE},
        {D3DFMT_R8G8B8, 0, D3DERR_NOTAVAILABLE},
        {D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3D_OK},
        {D3DFMT_A8R8G8B8, D3DUSAGE_RENDERTARGET, D3D_OK},
        {D3DFMT_R5G6B5, D3DUSAGE_RENDERTARGET, D3D_OK},
        {D3DFMT_A4R4G4B4, D3DUSAGE_RENDERTARGET, D3DERR_NOTAVAILABLE},
    };
    // The streamed format and usage name the failing case in the test output.
    for (const Case& c : cases) EXPECT_EQ(Texture(c.format, c.usage), c.expected) << c.format << " " << c.usage;
    // Depth formats without stencil match an X8R8G8B8 target. D24S8, which has stencil, is refused
    // below.
    for (uint32_t depth : {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D32}) {
        EXPECT_EQ(GpuDirect3DCheckDepthStencilMatch(d3d_, 0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, depth),
                  D3D_OK);
    }
    EXPECT_EQ(GpuDirect3DCheckDepthStencilMatch(d3d_, 0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8,
                                                D3DFMT_D24S8),
              D3DERR_NOTAVAILABLE);
    // A refused format is refused everywhere it is asked about.
    GpuTestSettings weak = {};
    weak.refusedFormats[0] = D3DFMT_X8R8G8B8;
    weak.refusedFormats[1] = D3DFMT_D16;
    GpuSetTestSettings(&weak);
    EXPECT_EQ(GpuDirect3DCheckDeviceFormat(d3d_, 0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, 0, D3DRTYPE_TEXTURE,
                                           D3DFMT_X8R8G8B8),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(GpuDirect3DCheckDepthStencilMatch(d3d_, 0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, D3DFMT_D16),
              D3DERR_NOTAVAILABLE);
    // Refusing X8R8G8B8 also empties its display mode list.
    EXPECT_EQ(GpuDirect3DGetAdapterModeCount(d3d_, 0, D3DFMT_X8R8G8B8), 0u);
}

TEST_F(AdapterTest, DeviceCreationFollowsTheCaps) {
    GpuPresentParameters p = {};
    p.BackBufferWidth = 64;
    p.BackBufferHeight = 32;
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    p.Windowed = 1;
    GpuDevice* device = nullptr;
    // Mixed vertex processing is refused because the caps report no hardware transform and
    // lighting.
    EXPECT_EQ(GpuDirect3DCreateDevice(d3d_, 0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &p, &device),
              D3DERR_NOTAVAILABLE);
    // CreateDevice writes back into p: an unset format and a back buffer count of 0 are filled in,
    // as checked next.
    ASSERT_EQ(GpuDirect3DCreateDevice(d3d_, 0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                                      &device),
              D3D_OK);
    // The unset back buffer format becomes the desktop's.
    EXPECT_EQ(p.BackBufferFormat, (uint32_t)D3DFMT_X8R8G8B8);
    EXPECT_EQ(p.BackBufferCount, 1u);
    GpuSurface* back = nullptr;
    ASSERT_EQ(GpuDeviceGetBackBuffer(device, 0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    GpuSurfaceDesc desc;
    GpuSurfaceGetDesc(back, &desc);
    EXPECT_EQ(desc.Width, 64u);
    EXPECT_EQ(desc.Height, 32u);
    // Not made lockable: the back buffer refuses a lock.
    GpuLockedRect locked;
    // p.Flags lacks D3DPRESENTFLAG_LOCKABLE_BACKBUFFER, so the lock fails. The fixture's Make sets
    // that flag for this reason.
    EXPECT_EQ(GpuSurfaceLockRect(back, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    // One reference remains after this release, and releasing the device then brings the device's
    // own count to 0.
    EXPECT_EQ(GpuRelease(back), 1u);
    EXPECT_EQ(GpuRelease(device), 0u);
    // With shaders 2.0 reported, hardware vertex processing is accepted.
    GpuTestSettings strong = {};
    // Both versions have 0x0200 (2.0) in the low word. Only the high word differs between the
    // vertex and pixel versions.
    strong.vertexShaderVersion = 0xFFFE0200;
    strong.pixelShaderVersion = 0xFFFF0200;
    GpuSetTestSettings(&strong);
    ASSERT_EQ(GpuDirect3DCreateDevice(d3d_, 0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &p, &device),
              D3D_OK);
    EXPECT_EQ(GpuRelease(device), 0u);
    strong.refuseDevice = 1;
    GpuSetTestSettings(&strong);
    EXPECT_EQ(GpuDirect3DCreateDevice(d3d_, 0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                                      &device),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(device, nullptr);
}
