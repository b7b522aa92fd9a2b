// One frame of the software device as 2D drawing makes it: fill the
// 640 x 480 back buffer, clear the depth, 20 textured 16 x 16 quads in one
// batch, present into the window without waiting for the blank. Argument 0
// draws the quads plainly (texture color, no blending: a graphic drawn with
// blend mode 0 and a white tint), argument 1 as text is drawn (tinted,
// alpha-blended). Beside it, timed in alternation, the memory floor:
// memset + memcpy of one 640 x 480 32-bit frame. frame_vs_floor is the
// frame's time over the floor's (the goal is at most 1.2). The display is
// the offscreen one unless SDL_VIDEODRIVER says otherwise. Times are the
// process's processor time (frame_floor.h says why).
#include <cstdlib>
#include <vector>

#include "bench/frame_floor.h"
#include "platform/gpu/gpu.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/module_facts.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_constants.h"

namespace {

const int kWidth = 640, kHeight = 480;

struct Vertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};

struct Scene {
    OsWindow* window = nullptr;
    GpuDirect3D* d3d = nullptr;
    GpuDevice* device = nullptr;
    GpuSurface* back = nullptr;
    GpuSurface* depth = nullptr;
    GpuTexture* texture = nullptr;
    std::vector<Vertex> quads;
};

void AddQuad(std::vector<Vertex>* out, float x, float y) {
    float l = x - 0.5f, t = y - 0.5f, r = l + 16, b = t + 16;
    Vertex v[6] = {{l, t, 0.2f, 1, 0xFFFFC080, 0, 0}, {r, t, 0.2f, 1, 0, 1, 0}, {l, b, 0.2f, 1, 0, 0, 1},
                   {r, b, 0.2f, 1, 0xFFFFC080, 1, 1}, {l, b, 0.2f, 1, 0, 0, 1}, {r, t, 0.2f, 1, 0, 1, 0}};
    out->insert(out->end(), v, v + 6);
}

bool Prepare(Scene* s) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    OsWindowClass windowClass = {0, OsDefWindowProc, OsGetModuleHandle(), 0, BLACK_BRUSH, "ZavikGpuBench"};
    OsRegisterClass(&windowClass);
    s->window = OsCreateWindowEx(0, "ZavikGpuBench", "gpu", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight,
                                 OsGetModuleHandle());
    s->d3d = GpuDirect3DCreate9(D3D_SDK_VERSION);
    if (s->window == nullptr || s->d3d == nullptr) return false;
    GpuPresentParameters p = {};
    p.BackBufferWidth = kWidth;
    p.BackBufferHeight = kHeight;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    p.hDeviceWindow = s->window;
    p.Windowed = 1;
    p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    if (GpuDirect3DCreateDevice(s->d3d, 0, D3DDEVTYPE_HAL, s->window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                                &s->device) != D3D_OK) {
        return false;
    }
    GpuDeviceGetBackBuffer(s->device, 0, 0, D3DBACKBUFFER_TYPE_MONO, &s->back);
    GpuDeviceCreateDepthStencilSurface(s->device, 1024, 512, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, 1, &s->depth);
    GpuDeviceSetDepthStencilSurface(s->device, s->depth);
    GpuDeviceCreateTexture(s->device, 16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &s->texture);
    GpuLockedRect locked;
    GpuTextureLockRect(s->texture, 0, &locked, nullptr, 0);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            ((uint32_t*)((uint8_t*)locked.pBits + y * locked.Pitch))[x] = (x + y) % 3 ? 0xFFFFFFFF : 0x00000000;
        }
    }
    GpuTextureUnlockRect(s->texture, 0);
    // The states of alpha-blended, tinted 2D drawing.
    GpuDevice* d = s->device;
    GpuDeviceSetRenderState(d, D3DRS_ZENABLE, D3DZB_FALSE);
    GpuDeviceSetRenderState(d, D3DRS_LIGHTING, 0);
    GpuDeviceSetRenderState(d, D3DRS_CULLMODE, D3DCULL_NONE);
    GpuDeviceSetRenderState(d, D3DRS_SHADEMODE, D3DSHADE_FLAT);
    GpuDeviceSetTextureStageState(d, 0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    GpuDeviceSetTextureStageState(d, 0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    GpuDeviceSetSamplerState(d, 0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    GpuDeviceSetSamplerState(d, 0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    GpuDeviceSetTexture(d, 0, s->texture);
    GpuDeviceSetFVF(d, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    for (int i = 0; i < 20; ++i) AddQuad(&s->quads, float(8 + 16 * i), float(8 + (i % 4) * 20));
    return true;
}

void SetLook(Scene* s, int text) {
    GpuDevice* d = s->device;
    GpuDeviceSetRenderState(d, D3DRS_ALPHABLENDENABLE, text);
    GpuDeviceSetRenderState(d, D3DRS_SRCBLEND, text ? D3DBLEND_SRCALPHA : D3DBLEND_ONE);
    GpuDeviceSetRenderState(d, D3DRS_DESTBLEND, text ? D3DBLEND_INVSRCALPHA : D3DBLEND_ZERO);
    GpuDeviceSetTextureStageState(d, 0, D3DTSS_COLOROP, text ? D3DTOP_MODULATE : D3DTOP_SELECTARG1);
    GpuDeviceSetTextureStageState(d, 0, D3DTSS_ALPHAOP, text ? D3DTOP_SELECTARG1 : D3DTOP_SELECTARG2);
}

void Frame(Scene* s) {
    GpuDevice* d = s->device;
    GpuDeviceColorFill(d, s->back, nullptr, 0);
    GpuDeviceClear(d, 0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    GpuDeviceBeginScene(d);
    GpuDeviceDrawPrimitiveUP(d, D3DPT_TRIANGLELIST, 40, s->quads.data(), sizeof(Vertex));
    GpuDeviceEndScene(d);
    OsRect whole = {0, 0, kWidth, kHeight};
    GpuDevicePresent(d, &whole, &whole, nullptr, nullptr);
}

void BM_FrameAgainstMemoryFloor(benchmark::State& state) {
    static Scene scene;
    static bool ready = Prepare(&scene);
    if (!ready) {
        state.SkipWithError("no window or device");
        return;
    }
    SetLook(&scene, (int)state.range(0));
    MeasureAgainstFloor(state, [] { Frame(&scene); });
    state.SetLabel(state.range(0) ? "tinted, alpha-blended quads" : "plain quads");
}

}  // namespace

BENCHMARK(BM_FrameAgainstMemoryFloor)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
