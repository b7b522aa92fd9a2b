// A device without a window whose lockable back buffer the tests read, and
// the vertex layouts the drawing tests submit.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gpu/gpu.h"

// Field order must match FVF_PLAIN: a pre-transformed screen position with rhw 1, then a diffuse
// color. The struct size is passed as the stride.
struct PlainVertex {   // D3DFVF_XYZRHW | D3DFVF_DIFFUSE
    float x, y, z, rhw;
    uint32_t diffuse;
};

// Matches FVF_TEXTURED: the plain layout plus one u, v pair.
struct TexturedVertex {   // D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};

// Matches FVF_TWO_TEXTURES: diffuse, then specular, then two coordinate pairs in stage order.
struct TwoTextureVertex {   // D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u1, v1, u2, v2;
};

enum : uint32_t {
    FVF_PLAIN = D3DFVF_XYZRHW | D3DFVF_DIFFUSE,
    FVF_TEXTURED = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1,
    FVF_TWO_TEXTURES = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2,
};

// Subclasses call Make, usually in SetUp. Release in TearDown frees everything Make and Texture
// created.
class DeviceTest : public ::testing::Test {
protected:
    void TearDown() override { Release(); }

    // A windowless device with a width x height back buffer, cleared to black.
    void Make(int width, int height, uint32_t format = D3DFMT_X8R8G8B8, int depth = 0) {
        // Calling Make again drops the previous device and textures first.
        Release();
        d3d_ = GpuDirect3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
        GpuPresentParameters p = {};
        p.BackBufferWidth = (uint32_t)width;
        p.BackBufferHeight = (uint32_t)height;
        p.BackBufferFormat = format;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_COPY;
        p.Windowed = 1;
        // The lockable flag lets Pixels read the back buffer. Without it the lock is refused (see
        // the adapter test).
        p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
        // depth is a flag for an automatic D16 depth buffer. 0 means none.
        p.EnableAutoDepthStencil = depth;
        p.AutoDepthStencilFormat = D3DFMT_D16;
        ASSERT_EQ(GpuDirect3DCreateDevice(d3d_, 0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                                          &device_),
                  D3D_OK);
        // The back buffer reference is kept in back_ and released before the device.
        ASSERT_EQ(GpuDeviceGetBackBuffer(device_, 0, 0, D3DBACKBUFFER_TYPE_MONO, &back_), D3D_OK);
        width_ = width;
        height_ = height;
        // The states 2D drawing runs with.
        GpuDeviceSetRenderState(device_, D3DRS_CULLMODE, D3DCULL_NONE);
        GpuDeviceSetRenderState(device_, D3DRS_LIGHTING, 0);
        GpuDeviceSetRenderState(device_, D3DRS_SHADEMODE, D3DSHADE_FLAT);
        // The scene is begun here, so tests can draw at once.
        GpuDeviceBeginScene(device_);
    }

    // Release runs in this order: back buffer and textures, then the device, whose count must
    // reach 0, then the Direct3D object. Pointers are nulled so a second call does nothing.
    void Release() {
        if (back_ != nullptr) GpuRelease(back_);
        for (GpuTexture* texture : textures_) GpuRelease(texture);
        textures_.clear();
        if (device_ != nullptr) {
            EXPECT_EQ(GpuRelease(device_), 0u);
        }
        if (d3d_ != nullptr) GpuRelease(d3d_);
        back_ = nullptr;
        device_ = nullptr;
        d3d_ = nullptr;
    }

    // The back buffer as 0xAARRGGBB values, row by row.
    std::vector<uint32_t> Pixels() {
        std::vector<uint32_t> out;
        GpuSurfaceDesc desc;
        GpuSurfaceGetDesc(back_, &desc);
        GpuLockedRect locked;
        EXPECT_EQ(GpuSurfaceLockRect(back_, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (int y = 0; y < height_; ++y) {
            // Rows start Pitch bytes apart, which may exceed width * 4.
            const uint8_t* row = (const uint8_t*)locked.pBits + y * locked.Pitch;
            for (int x = 0; x < width_; ++x) {
                // A 16-bit pixel is returned as its raw R5G6B5 value.
                if (desc.Format == D3DFMT_R5G6B5) {
                    out.push_back(((const uint16_t*)row)[x]);
                } else {
                    // The top byte is cleared, so 0xFF203040 reads as 0x203040 whatever the alpha
                    // or X byte held.
                    out.push_back(((const uint32_t*)row)[x] & 0xFFFFFF);
                }
            }
        }
        GpuSurfaceUnlockRect(back_);
        return out;
    }

    // Reads the whole buffer for one pixel. On a 128-wide target, (3, 2) is index 2 * 128 + 3 =
    // 259.
    uint32_t Pixel(int x, int y) { return Pixels()[(size_t)(y * width_ + x)]; }

    // The picture as rows of characters: '.' for black, '#' for anything else.
    std::string Mask() {
        std::string out;
        std::vector<uint32_t> pixels = Pixels();
        for (int y = 0; y < height_; ++y) {
            // Black means zero after Pixels clears the top byte, so alpha never makes a pixel
            // count.
            for (int x = 0; x < width_; ++x) out += pixels[(size_t)(y * width_ + x)] != 0 ? '#' : '.';
            out += '\n';
        }
        return out;
    }

    // A managed texture filled from 0xAARRGGBB texels, row by row.
    GpuTexture* Texture(int width, int height, const std::vector<uint32_t>& texels,
                        uint32_t format = D3DFMT_A8R8G8B8) {
        GpuTexture* texture = nullptr;
        // One level, usage 0, managed pool. texels must hold at least width * height values, each
        // written as 32 bits.
        EXPECT_EQ(GpuDeviceCreateTexture(device_, (uint32_t)width, (uint32_t)height, 1, 0, format, D3DPOOL_MANAGED,
                                         &texture),
                  D3D_OK);
        GpuLockedRect locked;
        EXPECT_EQ(GpuTextureLockRect(texture, 0, &locked, nullptr, 0), D3D_OK);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                ((uint32_t*)((uint8_t*)locked.pBits + y * locked.Pitch))[x] = texels[(size_t)(y * width + x)];
            }
        }
        GpuTextureUnlockRect(texture, 0);
        // The fixture owns the texture and releases it in Release, so callers must not.
        textures_.push_back(texture);
        return texture;
    }

    // Untextured rectangle (x0, y0)-(x1, y1) as two triangles.
    void FillQuad(float x0, float y0, float x1, float y1, uint32_t color) {
        // Two triangles: (x0,y0)-(x1,y0)-(x0,y1) and (x1,y1)-(x0,y1)-(x1,y0).
        PlainVertex v[6] = {{x0, y0, 0, 1, color}, {x1, y0, 0, 1, color}, {x0, y1, 0, 1, color},
                            {x1, y1, 0, 1, color}, {x0, y1, 0, 1, color}, {x1, y0, 0, 1, color}};
        // Unbinding the texture leaves stage 0 with nothing to sample.
        GpuDeviceSetTexture(device_, 0, nullptr);
        GpuDeviceSetFVF(device_, FVF_PLAIN);
        ASSERT_EQ(GpuDeviceDrawPrimitiveUP(device_, D3DPT_TRIANGLELIST, 2, v, sizeof(PlainVertex)), D3D_OK);
    }

    // A textured quad the way 2D drawing places one: corners at pixel
    // edges, shifted by half a pixel onto the centres.
    void DrawTexturedQuad(GpuTexture* texture, float x, float y, float w, float h, uint32_t diffuse = 0xFFFFFFFF,
                          float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
        // With x = 0 and w = 128, l = -0.5 and r = 127.5, so pixel centres 0 to 127 are covered
        // once and texel centres land on pixel centres.
        float l = x - 0.5f, t = y - 0.5f, r = x + w - 0.5f, b = y + h - 0.5f;
        TexturedVertex v[6] = {{l, t, 0, 1, diffuse, u0, v0}, {r, t, 0, 1, diffuse, u1, v0},
                               {l, b, 0, 1, diffuse, u0, v1}, {r, b, 0, 1, diffuse, u1, v1},
                               {l, b, 0, 1, diffuse, u0, v1}, {r, t, 0, 1, diffuse, u1, v0}};
        GpuDeviceSetTexture(device_, 0, texture);
        GpuDeviceSetFVF(device_, FVF_TEXTURED);
        ASSERT_EQ(GpuDeviceDrawPrimitiveUP(device_, D3DPT_TRIANGLELIST, 2, v, sizeof(TexturedVertex)), D3D_OK);
    }

    // Sets color and alpha op with both arguments for stage 0 only.
    void Stage0(uint32_t colorOp, uint32_t colorArg1, uint32_t colorArg2, uint32_t alphaOp, uint32_t alphaArg1,
                uint32_t alphaArg2) {
        GpuDeviceSetTextureStageState(device_, 0, D3DTSS_COLOROP, colorOp);
        GpuDeviceSetTextureStageState(device_, 0, D3DTSS_COLORARG1, colorArg1);
        GpuDeviceSetTextureStageState(device_, 0, D3DTSS_COLORARG2, colorArg2);
        GpuDeviceSetTextureStageState(device_, 0, D3DTSS_ALPHAOP, alphaOp);
        GpuDeviceSetTextureStageState(device_, 0, D3DTSS_ALPHAARG1, alphaArg1);
        GpuDeviceSetTextureStageState(device_, 0, D3DTSS_ALPHAARG2, alphaArg2);
    }

    GpuDirect3D* d3d_ = nullptr;
    GpuDevice* device_ = nullptr;
    GpuSurface* back_ = nullptr;
    std::vector<GpuTexture*> textures_;
    // Pixels and Mask walk these sizes, not the surface description.
    int width_ = 0, height_ = 0;
};
