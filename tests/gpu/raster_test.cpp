// Pixel tables of the rasterizer: which pixels a triangle fills, where the
// texels land, and what each stage and blend operation makes of them.
#include <algorithm>
#include <limits>

#include "gpu_fixture.h"
#include "platform/gpu/gpu_internal.h"

namespace {

// The span kinds the calling thread's next draw takes: counts by kind.
struct SpanKinds {
    // Each span kind's triangle counter is read once at construction, so Drawn can report how many
    // triangles of that kind the draws made afterwards.
    uint64_t before[GPU_SPAN_KIND_COUNT];
    SpanKinds() {
        for (int k = 0; k < GPU_SPAN_KIND_COUNT; ++k) before[k] = GpuSpanTriangles(k);
    }
    // Unsigned subtraction from the snapshot gives the count since construction.
    uint64_t Drawn(int kind) const { return GpuSpanTriangles(kind) - before[kind]; }
};

}  // namespace

class RasterTest : public DeviceTest {};

TEST_F(RasterTest, PixelCentresInsideAreFilledWithTheTopLeftRule) {
    Make(8, 6);
    // Edges through pixel centres: the left and top edges take their
    // pixels, the right and bottom edges do not.
    FillQuad(1, 1, 4, 3, 0xFFFFFF);
    // Pixel centres lie on whole numbers, and the quad runs from x 1 to 4 and from y 1 to 3:
    // columns 1 to 3 (4 - 1 = 3 columns) and rows 1 and 2 (3 - 1 = 2 rows) are filled.
    EXPECT_EQ(Mask(),
              "........\n"
              ".###....\n"
              ".###....\n"
              "........\n"
              "........\n"
              "........\n");
}

TEST_F(RasterTest, DiagonalEdgeBelongsToTheTriangleLeftOfIt) {
    Make(6, 5);
    for (int winding = 0; winding < 2; ++winding) {
        GpuDeviceClear(device_, 0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        PlainVertex a = {0, 0, 0, 1, 0xFFFFFF}, b = {4, 0, 0, 1, 0xFFFFFF}, c = {0, 4, 0, 1, 0xFFFFFF};
        // Swapping b and c reverses the winding; both orders must give the same mask, so the fill
        // rule must not depend on the winding.
        PlainVertex v[3] = {a, winding ? c : b, winding ? b : c};
        GpuDeviceSetFVF(device_, FVF_PLAIN);
        // Row 0 keeps x 0 to 3 because (4, 0) lies on the hypotenuse, row 3 keeps only x 0, and
        // row 4 is empty because (0, 4) lies on it too; the edges at y 0 and x 0 are top and left
        // edges and keep their pixels.
        ASSERT_EQ(GpuDeviceDrawPrimitiveUP(device_, D3DPT_TRIANGLELIST, 1, v, sizeof(PlainVertex)), D3D_OK);
        // Centres on x + y = 4 lie on the right-hand edge and stay out.
        EXPECT_EQ(Mask(),
                  "####..\n"
                  "###...\n"
                  "##....\n"
                  "#.....\n"
                  "......\n")
            << "winding " << winding;
    }
}

TEST_F(RasterTest, TrianglesSharingEdgesFillEveryPixelOnce) {
    Make(12, 12);
    // With ONE and ONE each draw is added to what is already there, so a pixel filled by two
    // triangles reads 0x20 instead of 0x10.
    GpuDeviceSetRenderState(device_, D3DRS_ALPHABLENDENABLE, 1);
    GpuDeviceSetRenderState(device_, D3DRS_SRCBLEND, D3DBLEND_ONE);
    GpuDeviceSetRenderState(device_, D3DRS_DESTBLEND, D3DBLEND_ONE);
    // Quads and fans at whole, half and odd sub-pixel positions: additive
    // drawing shows any pixel filled twice or left out between triangles.
    const float offsets[] = {0.0f, 0.5f, 0.25f, 0.125f, 0.75f, 0.3f};
    for (float offset : offsets) {
        GpuDeviceClear(device_, 0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        // The fan centre (cx, cy) stays inside the rectangle at every offset; cy does not shift
        // while the corners do, so the inner edges change slope from one offset to the next.
        float x0 = 1 + offset, y0 = 2 + offset, x1 = 9 + offset, y1 = 7 + offset, cx = 4.6f + offset, cy = 4.3f;
        // Six vertices make four triangles: the centre with each pair of neighbouring corners,
        // where the last vertex repeats the first corner to close the fan.
        PlainVertex fan[6] = {{cx, cy, 0, 1, 0x10}, {x0, y0, 0, 1, 0x10}, {x1, y0, 0, 1, 0x10},
                              {x1, y1, 0, 1, 0x10}, {x0, y1, 0, 1, 0x10}, {x0, y0, 0, 1, 0x10}};
        GpuDeviceSetFVF(device_, FVF_PLAIN);
        ASSERT_EQ(GpuDeviceDrawPrimitiveUP(device_, D3DPT_TRIANGLEFAN, 4, fan, sizeof(PlainVertex)), D3D_OK);
        int filled = 0;
        // Every pixel must be 0 or 0x10, and forty must be 0x10: a half-open span of length 8
        // holds exactly 8 pixel centres, for example offset 0.5 gives x 1.5 to 9.5 and centres 2
        // to 9.
        for (uint32_t pixel : Pixels()) {
            EXPECT_TRUE(pixel == 0 || pixel == 0x10) << "offset " << offset;
            filled += pixel == 0x10;
        }
        // An 8 x 5 rectangle covers 40 pixel centres wherever it sits.
        EXPECT_EQ(filled, 40) << "offset " << offset;
    }
}

TEST_F(RasterTest, TexturedQuadPutsEachTexelOnOnePixel) {
    Make(8, 6);
    std::vector<uint32_t> texels(12);
    // The texels are opaque, with blue bytes 0x10, 0x20 and so on up to 0xC0 in row order, so each
    // pixel shows which texel it received.
    for (int i = 0; i < 12; ++i) texels[(size_t)i] = 0xFF000000u | (uint32_t)(i + 1) * 0x10;
    GpuTexture* texture = Texture(4, 3, texels);
    Stage0(D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    // Point and linear filtering must give the same picture; with one texel per pixel, every
    // sample has to fall on a texel centre for linear filtering to match point.
    for (uint32_t filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
        GpuDeviceClear(device_, 0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        GpuDeviceSetSamplerState(device_, 0, D3DSAMP_MAGFILTER, filter);
        GpuDeviceSetSamplerState(device_, 0, D3DSAMP_MINFILTER, filter);
        GpuDeviceSetSamplerState(device_, 0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        GpuDeviceSetSamplerState(device_, 0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        // The quad starts at pixel (3, 2) and is 4 x 3, the texture's own size.
        DrawTexturedQuad(texture, 3, 2, 4, 3);
        std::vector<uint32_t> pixels = Pixels();
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 8; ++x) {
                bool inside = x >= 3 && x < 7 && y >= 2 && y < 5;
                // Pixel (x, y) inside the quad expects texel (x - 3, y - 2) without its alpha
                // byte; every other pixel keeps the cleared 0.
                uint32_t expected = inside ? texels[(size_t)((y - 2) * 4 + x - 3)] & 0xFFFFFF : 0;
                EXPECT_EQ(pixels[(size_t)(y * 8 + x)], expected) << "filter " << filter << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(RasterTest, MagnifiedTextureSamplesByFilter) {
    Make(8, 1);
    // One row 0, 255, 255, 255 (blue), doubled in size.
    GpuTexture* texture = Texture(4, 1, {0xFF000000, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF});
    // The stage passes the texture through unchanged in both color and alpha, so each pixel is its
    // sampled texel.
    Stage0(D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    GpuDeviceSetSamplerState(device_, 0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    struct Case {
        uint32_t filter;
        uint32_t expected[8];
    } cases[] = {
        {D3DTEXF_POINT, {0, 0, 255, 255, 255, 255, 255, 255}},
        // Pixel i samples at texel position i / 2 - 0.25: weights of 1/4
        // and 3/4 between neighbours, clamped at the left end.
        {D3DTEXF_LINEAR, {0, 64, 191, 255, 255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        GpuDeviceSetSamplerState(device_, 0, D3DSAMP_MAGFILTER, c.filter);
        DrawTexturedQuad(texture, 0, 0, 8, 1);
        // For linear filtering, pixel 1 samples 0.25: 3/4 of 0 plus 1/4 of 255 is 63.75, read as
        // 64. Pixel 2 samples 0.75: 191.25, read as 191. Pixel 0 at -0.25 clamps to texel 0. Point
        // filtering keeps texel 0 for pixels 0 and 1.
        for (int x = 0; x < 8; ++x) EXPECT_EQ(Pixel(x, 0), c.expected[x]) << "filter " << c.filter << " x " << x;
    }
}

TEST_F(RasterTest, ClampRepeatsTheEdgeTexelsWrapRepeatsTheTexture) {
    Make(6, 1);
    GpuTexture* texture = Texture(2, 1, {0xFF000011, 0xFF000022});
    Stage0(D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    GpuDeviceSetSamplerState(device_, 0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    // u runs from -1 to 2 over six pixels, so pixel x samples u = -1 + (x + 0.5) / 2: -0.75,
    // -0.25, 0.25, 0.75, 1.25 and 1.75. With two texels, u below 0.5 of each unit is texel 0.
    DrawTexturedQuad(texture, 0, 0, 6, 1, 0xFFFFFFFF, -1, 0, 2, 1);
    // Clamping sends the negative u values to texel 0 and the values past 1 to texel 1; 0.25 falls
    // in texel 0 and 0.75 in texel 1.
    uint32_t clamped[6] = {0x11, 0x11, 0x11, 0x22, 0x22, 0x22};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(Pixel(x, 0), clamped[x]) << x;
    GpuDeviceSetSamplerState(device_, 0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    DrawTexturedQuad(texture, 0, 0, 6, 1, 0xFFFFFFFF, -1, 0, 2, 1);
    // Wrapping keeps only the fraction: -0.75 becomes 0.25 (texel 0) and -0.25 becomes 0.75 (texel
    // 1), so the two texels alternate.
    uint32_t wrapped[6] = {0x11, 0x22, 0x11, 0x22, 0x11, 0x22};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(Pixel(x, 0), wrapped[x]) << x;
}

TEST_F(RasterTest, DiffuseModulatesTheTextureAsTint) {
    Make(4, 1);
    GpuTexture* texture = Texture(1, 1, {0xC8FFC864});   // alpha 200, r 255, g 200, b 100
    GpuDeviceSetRenderState(device_, D3DRS_ALPHABLENDENABLE, 1);
    // SRCALPHA with ZERO writes the stage color times the stage alpha and discards what was there,
    // so each case stands alone and the stage's alpha shows in the pixel.
    GpuDeviceSetRenderState(device_, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    GpuDeviceSetRenderState(device_, D3DRS_DESTBLEND, D3DBLEND_ZERO);
    // First case worked: green 200 x 200 / 255 = 156.9 becomes 0x9D and blue 100 x 200 / 255 =
    // 78.4 becomes 0x4E, so the products round to nearest.
    struct Case {
        uint32_t colorOp, alphaOp, diffuse, expected;
    } cases[] = {
        // Texture only: the color as it is, scaled by its own alpha 200.
        {D3DTOP_SELECTARG1, D3DTOP_SELECTARG1, 0x80808080, 0xC89D4E},
        // Tint 128, 128, 128: each channel halved, then by alpha 200.
        {D3DTOP_MODULATE, D3DTOP_SELECTARG1, 0xFF808080, 0x644E27},
        // Alpha from the diffuse alone (128).
        {D3DTOP_SELECTARG1, D3DTOP_SELECTARG2, 0x80FFFFFF, 0x806432},
        // Both modulated: alpha 200 * 128 / 255 = 100.
        {D3DTOP_MODULATE, D3DTOP_MODULATE, 0x80808080, 0x322714},
    };
    // Last case worked: the tint makes 128, 100 and 50, and alpha 100 scales them to 50.2, 39.2
    // and 19.6, which round to 0x32, 0x27 and 0x14.
    for (const Case& c : cases) {
        Stage0(c.colorOp, D3DTA_TEXTURE, D3DTA_DIFFUSE, c.alphaOp, D3DTA_TEXTURE, D3DTA_DIFFUSE);
        DrawTexturedQuad(texture, 0, 0, 4, 1, c.diffuse);
        EXPECT_EQ(Pixel(1, 0), c.expected) << std::hex << "diffuse " << c.diffuse;
    }
}

TEST_F(RasterTest, BlendFactorsAndOperations) {
    Make(2, 1);
    struct Case {
        uint32_t src, dest, op;
        uint32_t source, destination, expected;   // source 0xAARRGGBB, the others 0x00RRGGBB
    } cases[] = {
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 0x80FF0000, 0x0000FF, 0x80007F},
        {D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD, 0x80646464, 0x646464, 0x969696},
        {D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD, 0xFFC8C8C8, 0x646464, 0xFFFFFF},
        {D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, 0xFF6464FF, 0xC83232, 0x640000},
        {D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0xFFFFFFFF, 0x3C0080, 0xC3FF7F},
        {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, D3DBLENDOP_ADD, 0xFF80FF00, 0xC8C8C8, 0x64C800},
        {D3DBLEND_ZERO, D3DBLEND_ONE, D3DBLENDOP_ADD, 0xFFFFFFFF, 0x123456, 0x123456},
        {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_SUBTRACT, 0xFF808080, 0x30A030, 0x500050},
        {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_MIN, 0xFF808080, 0x30A030, 0x308030},
        {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_MAX, 0xFF808080, 0x30A030, 0x80A080},
        {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0xFF808080, 0xFF0080, 0x800040},
    };
    // The stage passes the diffuse color and alpha on unchanged, so the quad's own color is the
    // blend source.
    Stage0(D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT);
    // Each case lays down the destination color with blending off, then draws the source over it
    // with the given factors and operation.
    for (const Case& c : cases) {
        GpuDeviceSetRenderState(device_, D3DRS_ALPHABLENDENABLE, 0);
        // The quad from -0.5 to 2.5 covers both pixels of the 2 x 1 target.
        FillQuad(-0.5f, -0.5f, 2.5f, 0.5f, c.destination);
        GpuDeviceSetRenderState(device_, D3DRS_ALPHABLENDENABLE, 1);
        GpuDeviceSetRenderState(device_, D3DRS_SRCBLEND, c.src);
        GpuDeviceSetRenderState(device_, D3DRS_DESTBLEND, c.dest);
        GpuDeviceSetRenderState(device_, D3DRS_BLENDOP, c.op);
        FillQuad(-0.5f, -0.5f, 2.5f, 0.5f, c.source);
        // Worked: alpha 128 on red 255 gives 0x80 and 127 on blue 255 gives 0x7F. ADD saturates at
        // 0xFF. REVSUBTRACT is destination minus source and stops at 0, so 0x32 - 0x64 gives 0.
        // For DESTCOLOR, 0x80 x 0x80 / 255 = 64.25 gives 0x40.
        EXPECT_EQ(Pixel(0, 0), c.expected) << std::hex << c.src << " " << c.dest << " " << c.op << " " << c.source;
    }
}

TEST_F(RasterTest, FlatShadingTakesTheFirstVertexOfEachTriangle) {
    Make(4, 4);
    // As 2D drawing writes them: only the first vertex of each triangle has
    // the color, the others keep whatever the batch held.
    PlainVertex v[6] = {{-0.5f, -0.5f, 0, 1, 0x112233}, {3.5f, -0.5f, 0, 1, 0},   {-0.5f, 3.5f, 0, 1, 0},
                        {3.5f, 3.5f, 0, 1, 0x445566},   {-0.5f, 3.5f, 0, 1, 0x7}, {3.5f, -0.5f, 0, 1, 0x9}};
    // Triangle one covers the top-left half with first vertex 0x112233, and triangle two covers
    // the bottom-right half with first vertex 0x445566; if the colors were interpolated, the black
    // and small blue values of the other vertices would show.
    GpuDeviceSetFVF(device_, FVF_PLAIN);
    ASSERT_EQ(GpuDeviceDrawPrimitiveUP(device_, D3DPT_TRIANGLELIST, 2, v, sizeof(PlainVertex)), D3D_OK);
    EXPECT_EQ(Pixel(0, 0), 0x112233u);
    EXPECT_EQ(Pixel(2, 0), 0x112233u);
    EXPECT_EQ(Pixel(3, 3), 0x445566u);
    EXPECT_EQ(Pixel(1, 3), 0x445566u);
    // Gouraud blends across the triangle: halfway along a black-to-white edge.
    GpuDeviceSetRenderState(device_, D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    // Blue goes from 0 at (0, 0) to 0xFF at (4, 0), so pixel (2, 0) lies halfway at 127.5 and must
    // read 0x80.
    PlainVertex g[3] = {{0, 0, 0, 1, 0x000000}, {4, 0, 0, 1, 0x0000FF}, {0, 4, 0, 1, 0x000000}};
    ASSERT_EQ(GpuDeviceDrawPrimitiveUP(device_, D3DPT_TRIANGLELIST, 1, g, sizeof(PlainVertex)), D3D_OK);
    EXPECT_EQ(Pixel(2, 0), 0x80u);
}

TEST_F(RasterTest, AlphaTestDropsPixelsAtOrBelowTheReference) {
    Make(4, 1);
    GpuTexture* texture = Texture(4, 1, {0x10FFFFFF, 0x11FFFFFF, 0x00FFFFFF, 0xFFFFFFFF});
    Stage0(D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    GpuDeviceSetRenderState(device_, D3DRS_ALPHATESTENABLE, 1);
    // With reference 16 and GREATER, alphas 0x10 (16) and 0x00 fail while 0x11 (17) and 0xFF pass,
    // which gives .#.#.
    GpuDeviceSetRenderState(device_, D3DRS_ALPHAREF, 16);
    GpuDeviceSetRenderState(device_, D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    DrawTexturedQuad(texture, 0, 0, 4, 1);
    EXPECT_EQ(Mask(), ".#.#\n");
}

TEST_F(RasterTest, ViewportAndScissorClip) {
    Make(8, 4);
    // X 2, Y 1, width 4 and height 2: only columns 2 to 5 and rows 1 and 2 are drawn, although the
    // quad reaches far past the target.
    GpuViewport viewport = {2, 1, 4, 2, 0.0f, 1.0f};
    ASSERT_EQ(GpuDeviceSetViewport(device_, &viewport), D3D_OK);
    FillQuad(-10, -10, 20, 20, 0xFFFFFF);
    EXPECT_EQ(Mask(),
              "........\n"
              "..####..\n"
              "..####..\n"
              "........\n");
    // The scissor rectangle counts only while the scissor test is on.
    OsRect scissor = {0, 0, 4, 2};
    // The scissor covers columns 0 to 3 and rows 0 and 1; together with the viewport, it leaves
    // only columns 2 and 3 of row 1.
    GpuDeviceSetScissorRect(device_, &scissor);
    GpuDeviceClear(device_, 0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    GpuDeviceSetRenderState(device_, D3DRS_SCISSORTESTENABLE, 1);
    FillQuad(-10, -10, 20, 20, 0xFFFFFF);
    EXPECT_EQ(Mask(),
              "........\n"
              "..##....\n"
              "........\n"
              "........\n");
    // A viewport outside the target is refused; the old one stays.
    GpuViewport outside = {6, 0, 4, 2, 0.0f, 1.0f};
    // X 6 plus width 4 reaches 10, past the 8 columns of the target, so the call is refused and X
    // stays 2.
    EXPECT_EQ(GpuDeviceSetViewport(device_, &outside), D3DERR_INVALIDCALL);
    GpuViewport kept;
    GpuDeviceGetViewport(device_, &kept);
    EXPECT_EQ(kept.X, 2u);
}

TEST_F(RasterTest, IndexedTrianglesReadOnlyTheNamedVertices) {
    Make(4, 4);
    PlainVertex v[4] = {{-0.5f, -0.5f, 0, 1, 0xFF}, {3.5f, -0.5f, 0, 1, 0xFF}, {-0.5f, 3.5f, 0, 1, 0xFF},
                        {3.5f, 3.5f, 0, 1, 0xFF}};
    // Triangles 0, 1, 2 and 3, 2, 1 split the 4 x 4 square along its diagonal and fill it
    // together.
    uint16_t indices[6] = {0, 1, 2, 3, 2, 1};
    GpuDeviceSetFVF(device_, FVF_PLAIN);
    ASSERT_EQ(GpuDeviceDrawIndexedPrimitiveUP(device_, D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16, v,
                                              sizeof(PlainVertex)),
              D3D_OK);
    EXPECT_EQ(Mask(), "####\n####\n####\n####\n");
    // An index past the vertices the call names drops its triangle.
    GpuDeviceClear(device_, 0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    // With 32-bit indices, the second triangle names vertex 1000000, beyond the four from 0 that
    // the call names. Only triangle 0, 1, 2 is drawn: the centres with x + y < 3.
    uint32_t wild[6] = {0, 1, 2, 3, 2, 1000000};
    ASSERT_EQ(GpuDeviceDrawIndexedPrimitiveUP(device_, D3DPT_TRIANGLELIST, 0, 4, 2, wild, D3DFMT_INDEX32, v,
                                              sizeof(PlainVertex)),
              D3D_OK);
    EXPECT_EQ(Mask(), "###.\n##..\n#...\n....\n");
}

TEST_F(RasterTest, DepthTestAgainstTheClearedDepth) {
    Make(4, 1, D3DFMT_X8R8G8B8, 1);
    GpuDeviceSetRenderState(device_, D3DRS_ZENABLE, D3DZB_TRUE);
    GpuDeviceSetRenderState(device_, D3DRS_ZWRITEENABLE, 1);
    PlainVertex near[6] = {{-0.5f, -0.5f, 0.2f, 1, 0x0000FF}, {1.5f, -0.5f, 0.2f, 1, 0}, {-0.5f, 0.5f, 0.2f, 1, 0},
                           {1.5f, 0.5f, 0.2f, 1, 0x0000FF},   {-0.5f, 0.5f, 0.2f, 1, 0}, {1.5f, -0.5f, 0.2f, 1, 0}};
    // Clearing the depth to 1.0 lets the near quad pass everywhere it reaches.
    GpuDeviceClear(device_, 0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    GpuDeviceSetFVF(device_, FVF_PLAIN);
    // The near quad covers pixels 0 and 1 at depth 0.2 and writes that depth; as in the
    // flat-shading test, only the first vertices carry the color.
    GpuDeviceDrawPrimitiveUP(device_, D3DPT_TRIANGLELIST, 2, near, sizeof(PlainVertex));
    // A farther quad over the whole row shows only where nothing was nearer.
    PlainVertex far[6] = {{-0.5f, -0.5f, 0.5f, 1, 0xFF0000}, {3.5f, -0.5f, 0.5f, 1, 0}, {-0.5f, 0.5f, 0.5f, 1, 0},
                          {3.5f, 0.5f, 0.5f, 1, 0xFF0000},   {-0.5f, 0.5f, 0.5f, 1, 0}, {3.5f, -0.5f, 0.5f, 1, 0}};
    // The far quad at 0.5 loses to 0.2 on pixels 0 and 1 and passes against the cleared 1.0 on
    // pixels 2 and 3.
    GpuDeviceDrawPrimitiveUP(device_, D3DPT_TRIANGLELIST, 2, far, sizeof(PlainVertex));
    EXPECT_EQ(Pixel(0, 0), 0x0000FFu);
    EXPECT_EQ(Pixel(3, 0), 0xFF0000u);
    // Cleared to 0.3 the far quad fails everywhere.
    GpuDeviceClear(device_, 0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 0.3f, 0);
    // The clear also blackened the target, so any pixel that passed would show red.
    GpuDeviceDrawPrimitiveUP(device_, D3DPT_TRIANGLELIST, 2, far, sizeof(PlainVertex));
    EXPECT_EQ(Mask(), "....\n");
}

TEST_F(RasterTest, SixteenBitTargetPacksTheColor) {
    Make(2, 1, D3DFMT_R5G6B5);
    // The quad from -0.5 to 0.5 covers only pixel 0. Red 0xFF keeps its top five bits (31), green
    // 0x80 its top six (32) and blue 0x40 its top five (8): 31 << 11 | 32 << 5 | 8 = 0xFC08.
    FillQuad(-0.5f, -0.5f, 0.5f, 0.5f, 0xFF8040);
    EXPECT_EQ(Pixel(0, 0), 0xFC08u);   // 11111 100000 01000
    EXPECT_EQ(Pixel(1, 0), 0u);
}

TEST_F(RasterTest, DrawingNeedsAScene) {
    Make(2, 2);
    // Other tests draw without BeginScene, so the test starts inside a scene; ending it here means
    // the draw and a second EndScene are both refused.
    GpuDeviceEndScene(device_);
    PlainVertex v[3] = {{0, 0, 0, 1, 0xFF}, {2, 0, 0, 1, 0xFF}, {0, 2, 0, 1, 0xFF}};
    GpuDeviceSetFVF(device_, FVF_PLAIN);
    EXPECT_EQ(GpuDeviceDrawPrimitiveUP(device_, D3DPT_TRIANGLELIST, 1, v, sizeof(PlainVertex)), D3DERR_INVALIDCALL);
    EXPECT_EQ(GpuDeviceEndScene(device_), D3DERR_INVALIDCALL);
    // An FVF value that the device does not accept is refused as well.
    EXPECT_EQ(GpuDeviceSetFVF(device_, 0x142), D3DERR_INVALIDCALL);
    // Neither refused call touched the target.
    EXPECT_EQ(Mask(), "..\n..\n");
}

// The one-pass span that serves 2D drawing's single textured stage must give
// exactly what the general stages give. A second stage that passes the
// current color on sends the same draw down the general way.
TEST_F(RasterTest, QuickSpanAndGeneralStagesAgree) {
    Make(40, 30);
    std::vector<uint32_t> texels(64);
    uint32_t seed = 12345;
    for (uint32_t& texel : texels) {
        // A fixed-seed linear congruential sequence gives the same pseudo-random ARGB texels on
        // every run.
        seed = seed * 1103515245u + 12345u;
        texel = seed;
    }
    GpuTexture* textures[2] = {Texture(8, 8, texels), nullptr};
    // A second texture in 16-bit A4R4G4B4, so that both texel formats go through each path.
    GpuDeviceCreateTexture(device_, 8, 8, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &textures[1]);
    textures_.push_back(textures[1]);
    GpuLockedRect locked;
    GpuTextureLockRect(textures[1], 0, &locked, nullptr, 0);
    // Each 16-bit texel takes bits 7 to 22 of the matching 32-bit value.
    for (int i = 0; i < 64; ++i) ((uint16_t*)locked.pBits)[i] = (uint16_t)(texels[(size_t)i] >> 7);
    GpuTextureUnlockRect(textures[1], 0);
    // blend 0 turns blending off, 1 blends SRCALPHA over INVSRCALPHA, and 2 adds SRCALPHA over
    // ONE; alphaTest turns on the GREATER test against 0x60 set below.
    struct Look {
        uint32_t colorOp, colorArg1, alphaOp, alphaArg1, blend, alphaTest;
    } looks[] = {
        {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTOP_SELECTARG2, D3DTA_TEXTURE, 0, 0},
        {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 1, 0},
        {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTOP_MODULATE, D3DTA_TEXTURE, 1, 1},
        {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 2, 1},
        {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTOP_SELECTARG2, D3DTA_TEXTURE, 1, 0},
    };
    // A tilted, stretched triangle: texture coordinates change along both axes.
    TexturedVertex v[3] = {{3.3f, 2.1f, 0, 1, 0xA0C08040, -0.2f, 0.1f},
                           {36.7f, 9.4f, 0, 1, 0x10203040, 1.3f, -0.1f},
                           {11.2f, 28.8f, 0, 1, 0xFFFFFFFF, 0.4f, 1.2f}};
    GpuDeviceSetSamplerState(device_, 0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    GpuDeviceSetSamplerState(device_, 0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    GpuDeviceSetRenderState(device_, D3DRS_ALPHAREF, 0x60);
    GpuDeviceSetRenderState(device_, D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    GpuDeviceSetFVF(device_, FVF_TEXTURED);
    for (int vector = 0; vector < 2; ++vector) {
        // 0 leaves the plain quick span for the one-pass draw and 1 allows the vector form; the
        // setting goes back to 1 at the end of the test.
        GpuSetVectorSpans(vector);
        for (GpuTexture* texture : textures) {
            for (const Look& look : looks) {
                std::vector<uint32_t> pictures[2];
                for (int general = 0; general < 2; ++general) {
                    SCOPED_TRACE(testing::Message() << "vector " << vector << " general " << general);
                    GpuDeviceClear(device_, 0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0);
                    Stage0(look.colorOp, look.colorArg1, D3DTA_DIFFUSE, look.alphaOp, look.alphaArg1, D3DTA_DIFFUSE);
                    // Stage 1 is disabled for the one-pass draw and, for the general draw, passes
                    // the current color and alpha on unchanged, so the two pictures must match.
                    GpuDeviceSetTextureStageState(device_, 1, D3DTSS_COLOROP,
                                                  general ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE);
                    GpuDeviceSetTextureStageState(device_, 1, D3DTSS_COLORARG1, D3DTA_CURRENT);
                    GpuDeviceSetTextureStageState(device_, 1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
                    GpuDeviceSetTextureStageState(device_, 1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
                    GpuDeviceSetRenderState(device_, D3DRS_ALPHABLENDENABLE, look.blend != 0);
                    GpuDeviceSetRenderState(device_, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
                    GpuDeviceSetRenderState(device_, D3DRS_DESTBLEND,
                                            look.blend == 2 ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
                    GpuDeviceSetRenderState(device_, D3DRS_ALPHATESTENABLE, look.alphaTest);
                    GpuDeviceSetTexture(device_, 0, texture);
                    SpanKinds kinds;
                    ASSERT_EQ(GpuDeviceDrawPrimitiveUP(device_, D3DPT_TRIANGLELIST, 1, v, sizeof(TexturedVertex)),
                              D3D_OK);
                    pictures[general] = Pixels();
                    // The comparison proves something only when the one-pass
                    // span really drew the first picture; without the vector
                    // form it is the plain quick span.
                    EXPECT_EQ(kinds.Drawn(GPU_SPAN_GENERAL), general ? 1u : 0u);
                    if (!general) {
                        EXPECT_EQ(kinds.Drawn(GPU_SPAN_QUICK) + kinds.Drawn(GPU_SPAN_VECTOR), 1u);
                        if (!vector) {
                            EXPECT_EQ(kinds.Drawn(GPU_SPAN_QUICK), 1u);
                        }
                    }
                }
                EXPECT_EQ(pictures[0], pictures[1])
                    << "look " << (&look - looks) << " texture " << (texture == textures[1]);
                // The picture must differ from the bare 0x336699 clear; if nothing was drawn,
                // matching pictures would prove nothing.
                EXPECT_NE(pictures[0], std::vector<uint32_t>(40 * 30, 0x336699));
            }
        }
    }
    GpuSetVectorSpans(1);
}

// The one-pass span of drawing through a mask texture must give exactly
// what the general stages give; a last stage that passes everything on
// sends the same draw down the general way.
TEST_F(RasterTest, MaskSpanAndGeneralStagesAgree) {
    Make(40, 30);
    std::vector<uint32_t> texels(64), others(64);
    uint32_t seed = 777;
    // Alternate steps of one fixed-seed sequence give the mask and the picture different texels.
    for (size_t i = 0; i < 64; ++i) {
        seed = seed * 1103515245u + 12345u;
        texels[i] = seed;
        seed = seed * 1103515245u + 12345u;
        others[i] = seed;
    }
    GpuTexture* mask = Texture(8, 8, texels);
    GpuTexture* picture = Texture(8, 8, others);
    GpuTexture* small = nullptr;
    // A 16-bit A4R4G4B4 copy of the picture, where each texel takes bits 9 to 24 of the matching
    // 32-bit value, so the mask span meets both picture formats.
    GpuDeviceCreateTexture(device_, 8, 8, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &small);
    textures_.push_back(small);
    GpuLockedRect locked;
    GpuTextureLockRect(small, 0, &locked, nullptr, 0);
    for (int i = 0; i < 64; ++i) ((uint16_t*)locked.pBits)[i] = (uint16_t)(others[(size_t)i] >> 9);
    GpuTextureUnlockRect(small, 0);
    // Sets stage s's coordinate set and its six operation and argument states.
    auto stage = [&](uint32_t s, uint32_t coords, uint32_t colorOp, uint32_t c1, uint32_t c2, uint32_t alphaOp,
                     uint32_t a1, uint32_t a2) {
        const uint32_t values[7][2] = {{D3DTSS_TEXCOORDINDEX, coords}, {D3DTSS_COLOROP, colorOp},
                                       {D3DTSS_COLORARG1, c1},         {D3DTSS_COLORARG2, c2},
                                       {D3DTSS_ALPHAOP, alphaOp},      {D3DTSS_ALPHAARG1, a1},
                                       {D3DTSS_ALPHAARG2, a2}};
        for (const auto& v : values) GpuDeviceSetTextureStageState(device_, s, v[0], v[1]);
    };
    struct Look {
        uint32_t colorOp, alphaOp;
        int scales;         // 0, 1 (specular) or 2 (specular, diffuse)
        int blend;          // 0 none, 1 usual, 2 additive
        int alphaTest;
    } looks[] = {
        {D3DTOP_SELECTARG1, D3DTOP_SELECTARG2, 0, 0, 1}, {D3DTOP_SELECTARG1, D3DTOP_MODULATE, 1, 1, 0},
        {D3DTOP_MODULATE, D3DTOP_MODULATE, 2, 1, 1},     {D3DTOP_MODULATE, D3DTOP_SELECTARG2, 1, 2, 1},
        {D3DTOP_SELECTARG1, D3DTOP_MODULATE, 2, 0, 0},
    };
    // A tilted triangle whose two coordinate sets run different ways.
    TwoTextureVertex v[3] = {{3.3f, 2.1f, 0, 1, 0xA0C08040, 0xC0FFFFFF, -0.2f, 0.1f, 1.1f, 0.2f},
                             {36.7f, 9.4f, 0, 1, 0x10203040, 0x10000000, 1.3f, -0.1f, -0.1f, 0.9f},
                             {11.2f, 28.8f, 0, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0.4f, 1.2f, 0.5f, -0.3f}};
    for (int s = 0; s < 2; ++s) {
        GpuDeviceSetSamplerState(device_, (uint32_t)s, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        GpuDeviceSetSamplerState(device_, (uint32_t)s, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    }
    GpuDeviceSetRenderState(device_, D3DRS_ALPHAREF, 0x30);
    GpuDeviceSetRenderState(device_, D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    GpuDeviceSetRenderState(device_, D3DRS_TEXTUREFACTOR, 0x50123456);
    GpuDeviceSetFVF(device_, FVF_TWO_TEXTURES);
    GpuDeviceSetTexture(device_, 0, mask);
    for (GpuTexture* texture : {picture, small}) {
        GpuDeviceSetTexture(device_, 1, texture);
        for (const Look& look : looks) {
            std::vector<uint32_t> pictures[2];
            for (int general = 0; general < 2; ++general) {
                GpuDeviceClear(device_, 0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0);
                // Stage 0 reads the mask through coordinate set 0: its color comes from the
                // diffuse, and its alpha is the mask alpha added to the texture factor's alpha
                // 0x50.
                stage(0, 0, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_TFACTOR);
                // Stage 1 reads the picture through set 1 and applies the look's operations, using
                // the picture and the current alpha as its alpha arguments.
                stage(1, 1, look.colorOp, D3DTA_TEXTURE, D3DTA_DIFFUSE, look.alphaOp, D3DTA_TEXTURE, D3DTA_CURRENT);
                // next counts the stages set so far; the optional stages multiply the alpha by the
                // specular alpha, then by the diffuse alpha.
                uint32_t next = 2;
                if (look.scales >= 1) {
                    stage(next++, 0, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_CURRENT,
                          D3DTA_SPECULAR);
                }
                if (look.scales >= 2) {
                    stage(next++, 0, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_CURRENT,
                          D3DTA_DIFFUSE);
                }
                if (general) {
                    stage(next++, 0, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_CURRENT,
                          D3DTA_CURRENT);
                }
                // Disabling the stage after the last one ends the chain, which also drops any
                // stage left over from a longer earlier look.
                GpuDeviceSetTextureStageState(device_, next, D3DTSS_COLOROP, D3DTOP_DISABLE);
                GpuDeviceSetRenderState(device_, D3DRS_ALPHABLENDENABLE, look.blend != 0);
                GpuDeviceSetRenderState(device_, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
                GpuDeviceSetRenderState(device_, D3DRS_DESTBLEND, look.blend == 2 ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
                GpuDeviceSetRenderState(device_, D3DRS_ALPHATESTENABLE, look.alphaTest);
                SpanKinds kinds;
                ASSERT_EQ(GpuDeviceDrawPrimitiveUP(device_, D3DPT_TRIANGLELIST, 1, v, sizeof(TwoTextureVertex)),
                          D3D_OK);
                pictures[general] = Pixels();
                // The first picture must come from the mask span itself.
                EXPECT_EQ(kinds.Drawn(general ? GPU_SPAN_GENERAL : GPU_SPAN_MASK), 1u) << "general " << general;
                EXPECT_EQ(kinds.Drawn(general ? GPU_SPAN_MASK : GPU_SPAN_GENERAL), 0u) << "general " << general;
            }
            EXPECT_EQ(pictures[0], pictures[1]) << "look " << (&look - looks) << " texture " << (texture == small);
            EXPECT_NE(pictures[0], std::vector<uint32_t>(40 * 30, 0x336699));
        }
    }
}

// Wild vertices (huge, infinite, NaN) and every addressing and filter mode
// stay inside the target, the texture and the depth surface; the sanitizer
// build checks every access.
// The same for the mask span: wild texture coordinates of both sets on
// flat, affine triangles stay inside both textures.
TEST_F(RasterTest, WildCoordinatesStayInsideTheMaskSpansTextures) {
    Make(33, 17);
    GpuTexture* mask = Texture(5, 3, std::vector<uint32_t>(15, 0x80FFFFFF));
    GpuTexture* picture = Texture(3, 2, std::vector<uint32_t>(6, 0xC0FF8040));
    // Rows follow the order of types: coordinate set, color operation and arguments, alpha
    // operation and arguments. Stage 2 multiplies by the diffuse alpha and stage 3 ends the chain,
    // the same shape the mask span draws in the test above.
    const uint32_t stages[4][7] = {
        {0, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_TFACTOR},
        {1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT},
        {0, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_DIFFUSE},
        {0, D3DTOP_DISABLE, D3DTA_CURRENT, D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_CURRENT, D3DTA_CURRENT},
    };
    const uint32_t types[7] = {D3DTSS_TEXCOORDINDEX, D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2,
                               D3DTSS_ALPHAOP,       D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2};
    for (uint32_t s = 0; s < 4; ++s) {
        for (int t = 0; t < 7; ++t) GpuDeviceSetTextureStageState(device_, s, types[t], stages[s][t]);
    }
    for (uint32_t s = 0; s < 2; ++s) {
        GpuDeviceSetSamplerState(device_, s, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        GpuDeviceSetSamplerState(device_, s, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    }
    GpuDeviceSetTexture(device_, 0, mask);
    GpuDeviceSetTexture(device_, 1, picture);
    GpuDeviceSetRenderState(device_, D3DRS_ALPHABLENDENABLE, 1);
    GpuDeviceSetRenderState(device_, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    GpuDeviceSetRenderState(device_, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    GpuDeviceSetFVF(device_, FVF_TWO_TEXTURES);
    // Coordinates range from huge through infinite and NaN, mixed with ordinary values between 0
    // and 1.
    const float wild[] = {-1e30f, -70000.0f, -3.3f, 0.0f, 0.5f, 0.999f, 1.0f, 16.49f, 1e9f, 1e30f,
                          std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    uint32_t seed = 11;
    // A fixed-seed linear congruential generator; the low 8 bits are dropped before the remainder
    // because the lowest bits of such a sequence repeat in short cycles.
    auto next = [&](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 400; ++round) {
        TwoTextureVertex v[3];
        for (TwoTextureVertex& vertex : v) {
            // Positions stay finite, from -3.5 to 35.5 across and -3.5 to 19.5 down around the 33
            // x 17 target, so only the four texture coordinates are wild; the diffuse and specular
            // are the seed and its complement.
            vertex = {(float)next(40) - 3.5f, (float)next(24) - 3.5f, 0, 1, seed, ~seed,
                      wild[next(12)], wild[next(12)], wild[next(12)], wild[next(12)]};
        }
        // Every draw must still succeed, however wild its coordinates.
        ASSERT_EQ(GpuDeviceDrawPrimitiveUP(device_, D3DPT_TRIANGLELIST, 1, v, sizeof(TwoTextureVertex)), D3D_OK);
    }
}

TEST_F(RasterTest, WildInputStaysInsideEveryBuffer) {
    Make(33, 17, D3DFMT_R5G6B5, 1);
    GpuSurface* depth = nullptr;
    // The depth surface is 20 x 9 against a 33 x 17 target, so depth reads and writes must stay
    // inside the smaller surface; the test drops its own reference once the surface is set.
    ASSERT_EQ(GpuDeviceCreateDepthStencilSurface(device_, 20, 9, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, 1, &depth), D3D_OK);
    GpuDeviceSetDepthStencilSurface(device_, depth);   // smaller than the target
    GpuRelease(depth);
    std::vector<uint32_t> texels(15, 0x80FF8040);
    GpuTexture* texture = Texture(5, 3, texels);
    const float wild[] = {-1e30f, -70000.0f, -3.3f, 0.0f, 0.5f, 16.49f, 32.5f, 1e9f, 1e30f,
                          std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    uint32_t seed = 7;
    auto next = [&](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    GpuDeviceSetTexture(device_, 0, texture);
    GpuDeviceSetFVF(device_, FVF_TWO_TEXTURES);
    for (int round = 0; round < 400; ++round) {
        // Each round picks new states: one of four address modes counted from WRAP on each axis,
        // one of three filters counted from POINT, coordinate set 0, 1 or 2 of a vertex that
        // carries two sets, one of two shading modes, and depth, blending and specular each on or
        // off.
        GpuDeviceSetSamplerState(device_, 0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP + next(4));
        GpuDeviceSetSamplerState(device_, 0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP + next(4));
        GpuDeviceSetSamplerState(device_, 0, D3DSAMP_MAGFILTER, D3DTEXF_POINT + next(3));
        GpuDeviceSetSamplerState(device_, 0, D3DSAMP_MINFILTER, D3DTEXF_POINT + next(3));
        GpuDeviceSetTextureStageState(device_, 0, D3DTSS_TEXCOORDINDEX, next(3));
        GpuDeviceSetRenderState(device_, D3DRS_SHADEMODE, D3DSHADE_FLAT + next(2));
        GpuDeviceSetRenderState(device_, D3DRS_ZENABLE, next(2));
        GpuDeviceSetRenderState(device_, D3DRS_ALPHABLENDENABLE, next(2));
        GpuDeviceSetRenderState(device_, D3DRS_SPECULARENABLE, next(2));
        TwoTextureVertex v[3];
        for (TwoTextureVertex& vertex : v) {
            // Every vertex field may be wild, though w is wild only one time in four; half the
            // vertices then get finite positions near the target, so that many triangles reach it.
            vertex = {wild[next(11)], wild[next(11)], wild[next(11)], next(4) ? 1.0f : wild[next(11)],
                      seed, ~seed, wild[next(11)], wild[next(11)], wild[next(11)], wild[next(11)]};
            if (next(2)) {
                vertex.x = (float)next(40) - 3.5f;
                vertex.y = (float)next(24) - 3.5f;
            }
        }
        // List, strip or fan, the three primitive types counted from TRIANGLELIST; one primitive
        // of three vertices is the same single triangle in each.
        uint32_t type = D3DPT_TRIANGLELIST + next(3);
        ASSERT_EQ(GpuDeviceDrawPrimitiveUP(device_, type, 1, v, sizeof(TwoTextureVertex)), D3D_OK);
    }
}

// The stages a blend source draws with: stage 0 adds the texture factor to
// one texture's alpha through the first coordinates, stage 1 takes the
// color of another texture through the second and multiplies the alphas,
// stage 2 multiplies by the specular alpha.
TEST_F(RasterTest, FurtherStagesReadTheirOwnTexturesAndCoordinates) {
    Make(8, 2);
    std::vector<uint32_t> ramp(8);
    // Alpha steps by 32 across the eight white texels, from 0 to 224.
    for (int x = 0; x < 8; ++x) ramp[(size_t)x] = (uint32_t)(32 * x) << 24 | 0xFFFFFF;
    GpuTexture* source = Texture(8, 1, ramp);
    GpuTexture* picture = Texture(2, 1, {0xFFFF0000, 0xFF00FF00});
    auto stage = [&](uint32_t s, uint32_t coords, uint32_t colorOp, uint32_t c1, uint32_t c2, uint32_t alphaOp,
                     uint32_t a1, uint32_t a2) {
        const uint32_t values[7][2] = {{D3DTSS_TEXCOORDINDEX, coords}, {D3DTSS_COLOROP, colorOp},
                                       {D3DTSS_COLORARG1, c1},         {D3DTSS_COLORARG2, c2},
                                       {D3DTSS_ALPHAOP, alphaOp},      {D3DTSS_ALPHAARG1, a1},
                                       {D3DTSS_ALPHAARG2, a2}};
        for (const auto& v : values) GpuDeviceSetTextureStageState(device_, s, v[0], v[1]);
    };
    // Stage 0 uses set 0: its color comes from the diffuse, and its alpha is the ramp alpha plus
    // the texture factor's 0x40 (64).
    stage(0, 0, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_TFACTOR);
    // Stage 1 uses set 1: it takes the picture's color, and its alpha is the picture's 255 times
    // the current alpha.
    stage(1, 1, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
    // Stage 2 multiplies by the specular alpha, and stage 3 ends the chain.
    stage(2, 0, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_SPECULAR);
    stage(3, 0, D3DTOP_DISABLE, D3DTA_CURRENT, D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_CURRENT, D3DTA_CURRENT);
    GpuDeviceSetTexture(device_, 0, source);
    GpuDeviceSetTexture(device_, 1, picture);
    GpuDeviceSetRenderState(device_, D3DRS_TEXTUREFACTOR, 0x40000000);
    GpuDeviceSetFVF(device_, FVF_TWO_TEXTURES);
    // A quad over row y from x -0.5 to 7.5, with both coordinate sets running from 0 to 1: the
    // ramp gives pixel x its texel x, and the two-texel picture makes pixels 0 to 3 red and 4 to 7
    // green.
    auto draw = [&](float y) {
        float l = -0.5f, r = 7.5f, t = y - 0.5f, b = y + 0.5f;
        // The specular's alpha is 128; its color takes no part.
        uint32_t d = 0xFF123456, s = 0x80FFFFFF;
        TwoTextureVertex v[6] = {{l, t, 0, 1, d, s, 0, 0, 0, 0}, {r, t, 0, 1, d, s, 1, 0, 1, 0},
                                 {l, b, 0, 1, d, s, 0, 1, 0, 1}, {r, b, 0, 1, d, s, 1, 1, 1, 1},
                                 {l, b, 0, 1, d, s, 0, 1, 0, 1}, {r, t, 0, 1, d, s, 1, 0, 1, 0}};
        ASSERT_EQ(GpuDeviceDrawPrimitiveUP(device_, D3DPT_TRIANGLELIST, 2, v, sizeof(TwoTextureVertex)), D3D_OK);
    };
    // Row 0: alpha (32 x + 64) x 128 / 255 tested against 63.
    GpuDeviceSetRenderState(device_, D3DRS_ALPHATESTENABLE, 1);
    GpuDeviceSetRenderState(device_, D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    // Worked: at x 1 the alpha is (96 x 128 + 127) / 255 = 48, not above 63, so the pixel stays 0;
    // at x 2 it is (128 x 128 + 127) / 255 = 64, so the pixel shows red.
    GpuDeviceSetRenderState(device_, D3DRS_ALPHAREF, 63);
    draw(0);
    // Row 1: the same alpha scales the color.
    GpuDeviceSetRenderState(device_, D3DRS_ALPHATESTENABLE, 0);
    GpuDeviceSetRenderState(device_, D3DRS_ALPHABLENDENABLE, 1);
    GpuDeviceSetRenderState(device_, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    // SRCALPHA over ZERO scales the full red or green channel of 255 by alpha / 255, so the
    // channel reads the alpha itself, for example 128 at x 6.
    GpuDeviceSetRenderState(device_, D3DRS_DESTBLEND, D3DBLEND_ZERO);
    draw(1);
    for (int x = 0; x < 8; ++x) {
        // The sum saturates at 255 from x = 6 on.
        uint32_t alpha = (std::min(32u * (uint32_t)x + 64, 255u) * 128 + 127) / 255;
        uint32_t color = x < 4 ? 0xFF0000u : 0x00FF00u;
        EXPECT_EQ(Pixel(x, 0), alpha > 63 ? color : 0u) << x;
        EXPECT_EQ(Pixel(x, 1), x < 4 ? alpha << 16 : alpha << 8) << x;
    }
}

// A quad reaching millions of pixels past the target still draws its
// visible part: upright rectangles over a wrapped texture, each with an edge
// beyond the rasterizer's integer reach, against the same rectangle with
// that edge just within it (the edges are upright, so the covered pixels
// and the texels per pixel are the same).
TEST_F(RasterTest, QuadsReachingFarOutDrawTheirVisiblePart) {
    Make(24, 12);
    // Six distinct texels in a 3 x 2 wrapped texture, so a shift of the texture by one pixel would
    // change the picture.
    GpuTexture* texture = Texture(3, 2, {0xFF000011, 0xFF000022, 0xFF000033, 0xFF004400, 0xFF005500, 0xFF006600});
    Stage0(D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    GpuDeviceSetSamplerState(device_, 0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    GpuDeviceSetSamplerState(device_, 0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    struct Case {
        const char* name;
        float left, top, right, bottom;
    };
    const float far = 5.0e6f, near = 3.9e6f;
    const Case cases[] = {
        {"right", 2, 3, far, 9},   {"left", -far, 1, 20, 7},   {"below", 5, 2, 17, far},
        {"above", 1, -far, 11, 10}, {"every side", -far, -far, far, far},
    };
    for (const Case& c : cases) {
        auto draw = [&](float reach) {
            // An edge at plus or minus far becomes plus or minus reach; the other edges stay as
            // they are.
            auto pull = [&](float edge) { return edge == far ? reach : edge == -far ? -reach : edge; };
            float l = pull(c.left), t = pull(c.top), r = pull(c.right), b = pull(c.bottom);
            GpuDeviceClear(device_, 0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
            // Texel (x, y) on pixel (x, y) wherever the edges are, so that
            // the coordinates stay small where the pixels are.
            DrawTexturedQuad(texture, l, t, r - l, b - t, 0xFFFFFFFF, l / 3, t / 2, r / 3, b / 2);
            return Pixels();
        };
        std::vector<uint32_t> within = draw(near);
        std::vector<uint32_t> beyond = draw(far);
        // The nearer draw must not be all black, or the equality below would prove nothing.
        EXPECT_NE(std::count(within.begin(), within.end(), 0u), (long)within.size()) << c.name;
        // Pulling the edge in to 3.9e6 keeps the same covered pixels and texels, so the far draw
        // must match it pixel for pixel.
        EXPECT_EQ(beyond, within) << c.name;
    }
}
