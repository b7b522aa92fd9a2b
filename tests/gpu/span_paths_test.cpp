// The one-pass spans of 2D drawing against the general stages, on random
// scenes: turned, stretched and mirrored quads with spans longer than the
// general stages' chunks, over a varied background. A second stage that
// passes the current color on sends the same draw down the general way; the
// pictures must be the same, and each run must have taken the span it is
// meant to test. Upright quads at the texture's size also test the whole
// rectangles drawn without spans; some quads sample far off the texture.
#include <cmath>
#include <thread>

#include "gpu_fixture.h"
#include "platform/gpu/gpu_internal.h"

namespace {

struct TextureSize {
    int width, height;
};

struct Look {
    const char* name;
    uint32_t colorOp, alphaOp;
    int blend;              // 0 none, 1 source alpha over, 2 additive
    int alphaTest;
    uint32_t filter;
    int kind;               // the span the look takes (GPU_SPAN_*)
    int rectangles;         // upright quads at the texture's size are drawn as whole rectangles
};

const Look kLooks[] = {
    {"alpha", D3DTOP_SELECTARG1, D3DTOP_SELECTARG1, 1, 0, D3DTEXF_POINT, GPU_SPAN_VECTOR, 1},
    {"alpha, tinted", D3DTOP_MODULATE, D3DTOP_MODULATE, 1, 0, D3DTEXF_POINT, GPU_SPAN_VECTOR, 1},
    {"additive", D3DTOP_SELECTARG1, D3DTOP_MODULATE, 2, 0, D3DTEXF_POINT, GPU_SPAN_VECTOR, 1},
    {"additive, tinted", D3DTOP_MODULATE, D3DTOP_SELECTARG2, 2, 0, D3DTEXF_POINT, GPU_SPAN_VECTOR, 1},
    {"opaque", D3DTOP_SELECTARG1, D3DTOP_SELECTARG2, 0, 0, D3DTEXF_POINT, GPU_SPAN_VECTOR, 1},
    {"untextured, alpha", D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, 1, 0, D3DTEXF_POINT, GPU_SPAN_VECTOR, 1},
    {"alpha tested", D3DTOP_SELECTARG1, D3DTOP_SELECTARG1, 0, 1, D3DTEXF_POINT, GPU_SPAN_QUICK, 0},
    {"bilinear alpha", D3DTOP_SELECTARG1, D3DTOP_SELECTARG1, 1, 0, D3DTEXF_LINEAR, GPU_SPAN_LINEAR_VECTOR, 0},
    {"bilinear tinted, additive", D3DTOP_MODULATE, D3DTOP_MODULATE, 2, 0, D3DTEXF_LINEAR, GPU_SPAN_LINEAR_VECTOR, 0},
    {"bilinear opaque", D3DTOP_SELECTARG1, D3DTOP_SELECTARG2, 0, 0, D3DTEXF_LINEAR, GPU_SPAN_LINEAR_VECTOR, 0},
    {"bilinear alpha tested", D3DTOP_MODULATE, D3DTOP_SELECTARG1, 1, 1, D3DTEXF_LINEAR, GPU_SPAN_LINEAR, 0},
};

class SpanPathTest : public DeviceTest {
protected:
    uint32_t Next() {
        seed_ = seed_ * 1664525u + 1013904223u;
        return seed_ >> 8;
    }
    float Between(float low, float high) { return low + (high - low) * (float)(Next() % 10001) / 10000.0f; }

    void RandomTexture(int width, int height, uint32_t format) {
        std::vector<uint32_t> texels((size_t)(width * height));
        for (uint32_t& texel : texels) texel = Next() | Next() << 24;
        Texture(width, height, texels, format);
        sizes_.push_back({width, height});
    }

    // Opaque untextured boxes of random colors under the sprites.
    void Background() {
        GpuDeviceSetRenderState(device_, D3DRS_ALPHABLENDENABLE, 0);
        GpuDeviceSetRenderState(device_, D3DRS_ALPHATESTENABLE, 0);
        Stage0(D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE);
        GpuDeviceSetTextureStageState(device_, 1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        for (int i = 0; i < 12; ++i) {
            float x = Between(-20, 300), y = Between(-10, 40);
            FillQuad(x, y, x + Between(4, 200), y + Between(4, 40), Next() | Next() << 24);
        }
    }

    // One random quad: a parallelogram turned, stretched or mirrored, with
    // texture coordinates reaching a little past the texture's edges; or,
    // as sprites mostly are, the whole texture (or a part of it, as a tile's
    // piece is) at its size, upright, on whole pixels or a little beside them.
    void RandomQuad(TextureSize size, std::vector<TexturedVertex>* quads) {
        float cx = Between(-10, 330), cy = Between(-5, 53), angle = Between(-3.2f, 3.2f);
        float w = Between(1, 300) * (Next() % 4 == 0 ? -1.0f : 1.0f), h = Between(1, 60);
        float u0 = Between(-0.2f, 0.3f), v0 = Between(-0.2f, 0.3f), u1 = Between(0.7f, 1.2f), v1 = Between(0.7f, 1.2f);
        if (Next() % 8 == 0) {
            // Coordinates billions of texels away, past what a 32-bit
            // texel index holds.
            float far = Between(-2e8f, 2e8f);
            u0 += far, u1 += far, v0 -= far, v1 -= far;
        }
        if (Next() % 2 == 0) {
            const float offsets[] = {0.0f, 0.0f, 0.25f, 0.5f, 0.125f};
            int left = 0, top = 0, right = size.width, bottom = size.height;
            if (Next() % 2 == 0) {
                left = (int)(Next() % (uint32_t)size.width);
                right = left + 1 + (int)(Next() % (uint32_t)(size.width - left));
                top = (int)(Next() % (uint32_t)size.height);
                bottom = top + 1 + (int)(Next() % (uint32_t)(size.height - top));
            }
            angle = 0;
            u0 = (float)left / (float)size.width, u1 = (float)right / (float)size.width;
            v0 = (float)top / (float)size.height, v1 = (float)bottom / (float)size.height;
            w = (float)(right - left), h = (float)(bottom - top);
            cx = (float)(int)cx - 0.5f + w / 2 + offsets[Next() % 5];
            cy = (float)(int)cy - 0.5f + h / 2 + offsets[Next() % 5];
        }
        float c = std::cos(angle), s = std::sin(angle);
        float dx[4] = {-w / 2, w / 2, -w / 2, w / 2}, dy[4] = {-h / 2, -h / 2, h / 2, h / 2};
        float us[4] = {u0, u1, u0, u1}, vs[4] = {v0, v0, v1, v1};
        uint32_t diffuse = Next() | Next() << 24;
        TexturedVertex corners[4];
        for (int k = 0; k < 4; ++k) {
            corners[k] = {cx + dx[k] * c - dy[k] * s, cy + dx[k] * s + dy[k] * c, 0, 1, diffuse, us[k], vs[k]};
        }
        for (int k : {0, 1, 2, 3, 2, 1}) quads->push_back(corners[k]);
    }

    void DrawQuads(std::vector<TexturedVertex>* quads) {
        ASSERT_EQ(GpuDeviceDrawPrimitiveUP(device_, D3DPT_TRIANGLELIST, (uint32_t)quads->size() / 3, quads->data(),
                                           sizeof(TexturedVertex)),
                  D3D_OK);
        quads->clear();
    }

    // The scene of the seed in the look, through the general stages or not;
    // batched, ten quads of one texture go in one call, as 2D drawing sends them.
    std::vector<uint32_t> Scene(uint32_t seed, const Look& look, int general, int batched = 0) {
        seed_ = seed;
        GpuDeviceClear(device_, 0, nullptr, D3DCLEAR_TARGET, 0xFF000000u | Next(), 1.0f, 0);
        Background();
        Stage0(look.colorOp, D3DTA_TEXTURE, D3DTA_DIFFUSE, look.alphaOp, D3DTA_TEXTURE, D3DTA_DIFFUSE);
        GpuDeviceSetTextureStageState(device_, 1, D3DTSS_COLOROP, general ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE);
        GpuDeviceSetTextureStageState(device_, 1, D3DTSS_COLORARG1, D3DTA_CURRENT);
        GpuDeviceSetTextureStageState(device_, 1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        GpuDeviceSetTextureStageState(device_, 1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
        GpuDeviceSetRenderState(device_, D3DRS_ALPHABLENDENABLE, look.blend != 0);
        GpuDeviceSetRenderState(device_, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        GpuDeviceSetRenderState(device_, D3DRS_DESTBLEND, look.blend == 2 ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
        GpuDeviceSetRenderState(device_, D3DRS_ALPHATESTENABLE, look.alphaTest);
        GpuDeviceSetRenderState(device_, D3DRS_ALPHAREF, 0x70);
        GpuDeviceSetRenderState(device_, D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        GpuDeviceSetSamplerState(device_, 0, D3DSAMP_MAGFILTER, look.filter);
        GpuDeviceSetSamplerState(device_, 0, D3DSAMP_MINFILTER, look.filter);
        GpuDeviceSetSamplerState(device_, 0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        GpuDeviceSetSamplerState(device_, 0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        GpuDeviceSetFVF(device_, FVF_TEXTURED);
        uint64_t before[GPU_SPAN_KIND_COUNT];
        for (int k = 0; k < GPU_SPAN_KIND_COUNT; ++k) before[k] = GpuSpanTriangles(k);
        uint64_t straightBefore = GpuStraightSpans(), wideBefore = GpuWideRows();
        uint64_t splitBefore = GpuSplitDraws();
        std::vector<TexturedVertex> quads;
        size_t texture = 0;
        for (int i = 0; i < 40; ++i) {
            if (!batched || i % 10 == 0) {
                texture = Next() % textures_.size();
                GpuDeviceSetTexture(device_, 0, textures_[texture]);
            }
            RandomQuad(sizes_[texture], &quads);
            if (!batched || i % 10 == 9) DrawQuads(&quads);
        }
        split_ = GpuSplitDraws() - splitBefore;
        for (int k = 0; k < GPU_SPAN_KIND_COUNT; ++k) drawn_[k] = GpuSpanTriangles(k) - before[k];
        straight_ = GpuStraightSpans() - straightBefore;
        wide_ = GpuWideRows() - wideBefore;
        return Pixels();
    }

    // Every look on a few seeds, the fast way against the general one.
    void CompareLooks(int vector) {
        Make(320, 48);
        RandomTexture(13, 7, D3DFMT_A8R8G8B8);
        RandomTexture(32, 32, D3DFMT_A8R8G8B8);
        RandomTexture(5, 9, D3DFMT_X8R8G8B8);
        GpuSetVectorSpans(vector);
        for (const Look& look : kLooks) {
            // Without the vector forms each vector span falls back to its scalar one.
            int kind = vector                                ? look.kind
                       : look.kind == GPU_SPAN_VECTOR        ? GPU_SPAN_QUICK
                       : look.kind == GPU_SPAN_LINEAR_VECTOR ? GPU_SPAN_LINEAR
                                                             : look.kind;
            for (uint32_t seed : {1u, 2u, 3u}) {
                std::vector<uint32_t> fast = Scene(seed, look, 0);
                EXPECT_GT(drawn_[kind] + drawn_[GPU_SPAN_RECTANGLE], 40u) << look.name;
                EXPECT_GT(drawn_[kind], 0u) << look.name;
                EXPECT_EQ(drawn_[GPU_SPAN_GENERAL], 0u) << look.name;
                // Sprites at their size are drawn as whole rectangles, in
                // AVX2 rows where allowed; those whose rows would not read
                // straight down read their texels straight along a span.
                EXPECT_EQ(drawn_[GPU_SPAN_RECTANGLE] > 0, look.rectangles) << look.name;
                EXPECT_EQ(wide_ > 0, look.rectangles && vector && __builtin_cpu_supports("avx2")) << look.name;
                bool sampled = look.colorOp != D3DTOP_SELECTARG2 || look.alphaOp != D3DTOP_SELECTARG2;
                EXPECT_EQ(straight_ > 0, kind == GPU_SPAN_VECTOR && sampled) << look.name;
                std::vector<uint32_t> general = Scene(seed, look, 1);
                EXPECT_GT(drawn_[GPU_SPAN_GENERAL], 40u) << look.name;
                EXPECT_EQ(drawn_[kind] + drawn_[GPU_SPAN_RECTANGLE], 0u) << look.name;
                EXPECT_EQ(fast, general) << look.name << ", seed " << seed;
            }
        }
        GpuSetVectorSpans(1);
    }

    uint32_t seed_ = 0;
    std::vector<TextureSize> sizes_;                // of the textures, in order
    uint64_t straight_ = 0;                      // straight spans in the last scene
    uint64_t wide_ = 0;                          // rectangle rows drawn in AVX2 in the last scene
    uint64_t split_ = 0;                         // draw calls split into bands in the last scene
    uint64_t drawn_[GPU_SPAN_KIND_COUNT] = {};   // triangles of each span kind in the last scene
};

TEST_F(SpanPathTest, VectorSpansDrawWhatTheGeneralStagesDraw) { CompareLooks(1); }

TEST_F(SpanPathTest, PlainSpansDrawWhatTheGeneralStagesDraw) { CompareLooks(0); }

// Drawing in two bands on two threads gives what one thread gives, through
// every span and the general stages alike. By default only bilinear calls
// are split, on a machine of two processors or more.
TEST_F(SpanPathTest, BandsDrawWhatOneThreadDraws) {
    const bool cores = std::thread::hardware_concurrency() >= 2;
    Make(320, 48);
    RandomTexture(13, 7, D3DFMT_A8R8G8B8);
    RandomTexture(32, 32, D3DFMT_A8R8G8B8);
    RandomTexture(5, 9, D3DFMT_X8R8G8B8);
    for (const Look& look : kLooks) {
        for (int general : {0, 1}) {
            GpuSetDrawBands(GPU_BANDS_ONE);
            std::vector<uint32_t> one = Scene(4, look, general, 1);
            EXPECT_EQ(split_, 0u) << look.name;
            GpuSetDrawBands(GPU_BANDS_TWO);
            std::vector<uint32_t> two = Scene(4, look, general, 1);
            EXPECT_EQ(split_, 4u) << look.name;
            EXPECT_GT(drawn_[general ? GPU_SPAN_GENERAL : look.kind], 0u) << look.name;
            EXPECT_EQ(one, two) << look.name << (general ? ", general" : "");
            GpuSetDrawBands(GPU_BANDS_AUTO);
            std::vector<uint32_t> chosen = Scene(4, look, general, 1);
            EXPECT_EQ(split_, cores && look.filter == D3DTEXF_LINEAR ? 4u : 0u) << look.name;
            EXPECT_EQ(one, chosen) << look.name << (general ? ", general" : "");
        }
    }
    GpuSetDrawBands(GPU_BANDS_AUTO);
}

}  // namespace
