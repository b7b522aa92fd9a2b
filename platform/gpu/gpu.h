// A Direct3D-9-like device that rasterizes pre-transformed triangles in
// software, a DirectDraw-like vertical-blank clock and DIB copies to a window.
//
// Threads: a device, its swap chain, surfaces and textures belong to the
// thread that created the device (the thread that owns its window); nothing
// here is locked, so no other thread may touch them. The Direct3D object's
// queries, the DirectDraw object and the DIB copies follow the same rule: call
// them from the window's thread. A draw split into bands (gpu_internal.h)
// runs half on a worker thread of the device's own and returns only when
// both halves are done.
//
// Calls mirror the Direct3D 9 methods they stand for (GpuDeviceClear is
// IDirect3DDevice9::Clear) and answer with the same result codes. Every
// numeric value below (formats, states, flags, caps bits, result codes) is
// the Direct3D 9, DirectDraw 7 or GDI value, so tables written against those
// interfaces keep their literals. Rectangles are OsRect (right and bottom
// exclusive). Surfaces hold their pixels in the Direct3D layout (X8R8G8B8 is
// a little-endian 32-bit 0xXXRRGGBB, R5G6B5 a 16-bit word).
#pragma once

#include <cstdint>

#include "platform/window/window_types.h"

typedef int32_t GpuResult;

enum : int32_t {
    D3D_OK = 0,
    D3DERR_NOTFOUND = (int32_t)0x88760866,
    D3DERR_DEVICELOST = (int32_t)0x88760868,
    D3DERR_NOTAVAILABLE = (int32_t)0x8876086A,
    D3DERR_INVALIDCALL = (int32_t)0x8876086C,
    D3DERR_OUTOFVIDEOMEMORY = (int32_t)0x8876017C,
    GPU_E_OUTOFMEMORY = (int32_t)0x8007000E,
    DD_OK = 0,
    DDERR_INVALIDPARAMS = (int32_t)0x80070057,
    DDERR_ALREADYINITIALIZED = (int32_t)0x88760005,
    DDERR_NOTINITIALIZED = (int32_t)0x800401F0,
};

// ---- Formats (D3DFORMAT) ----
enum : uint32_t {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_D16_LOCKABLE = 70,
    D3DFMT_D32 = 71,
    D3DFMT_D15S1 = 73,
    D3DFMT_D24S8 = 75,
    D3DFMT_D24X8 = 77,
    D3DFMT_D16 = 80,
    D3DFMT_INDEX16 = 101,
    D3DFMT_INDEX32 = 102,
    D3DFMT_DXT1 = 0x31545844u,   // 'D' 'X' 'T' '1' as a four-character code
    D3DFMT_DXT2 = 0x32545844u,
    D3DFMT_DXT3 = 0x33545844u,
    D3DFMT_DXT4 = 0x34545844u,
    D3DFMT_DXT5 = 0x35545844u,
};

// Resource types, usages, pools, device types, creation flags.
enum : uint32_t {
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_TEXTURE = 3,
};
enum : uint32_t {
    D3DUSAGE_RENDERTARGET = 0x1,
    D3DUSAGE_DEPTHSTENCIL = 0x2,
};
enum : uint32_t {
    D3DPOOL_DEFAULT = 0,
    D3DPOOL_MANAGED = 1,
    D3DPOOL_SYSTEMMEM = 2,
};
enum : uint32_t {
    D3DDEVTYPE_HAL = 1,
};
enum : uint32_t {
    D3DADAPTER_DEFAULT = 0,
    D3D_SDK_VERSION = 32,
};
enum : uint32_t {
    D3DCREATE_FPU_PRESERVE = 0x2,
    D3DCREATE_MULTITHREADED = 0x4,
    D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20,
    D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40,
    D3DCREATE_MIXED_VERTEXPROCESSING = 0x80,
};

// Presentation.
enum : uint32_t {
    D3DSWAPEFFECT_DISCARD = 1,
    D3DSWAPEFFECT_FLIP = 2,
    D3DSWAPEFFECT_COPY = 3,
};
enum : uint32_t {
    D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 0x1,
};
enum : uint32_t {
    D3DPRESENT_INTERVAL_DEFAULT = 0,
    D3DPRESENT_INTERVAL_ONE = 0x1,
    D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u,
};
enum : uint32_t {
    D3DMULTISAMPLE_NONE = 0,
    D3DBACKBUFFER_TYPE_MONO = 0,
};

// Clear flags, lock flags, filters for StretchRect and sampling.
enum : uint32_t {
    D3DCLEAR_TARGET = 0x1,
    D3DCLEAR_ZBUFFER = 0x2,
    D3DCLEAR_STENCIL = 0x4,
};
enum : uint32_t {
    D3DLOCK_DISCARD = 0x2000,
    D3DLOCK_READONLY = 0x10,
};
enum : uint32_t {
    D3DTEXF_NONE = 0,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
    D3DTEXF_ANISOTROPIC = 3,   // sampled as D3DTEXF_LINEAR: the caps offer no anisotropy
};

// Primitives and vertex formats.
enum : uint32_t {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};
// The device draws the three pre-transformed layouts
//   D3DFVF_XYZRHW | D3DFVF_DIFFUSE                                 (0x044)
//   D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1                   (0x144)
//   D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2 (0x2C4)
// SetFVF refuses any other value; points and lines are not drawn
// (DrawPrimitiveUP answers D3DERR_INVALIDCALL for them).
enum : uint32_t {
    D3DFVF_XYZRHW = 0x004,
    D3DFVF_DIFFUSE = 0x040,
    D3DFVF_SPECULAR = 0x080,
    D3DFVF_TEX1 = 0x100,
    D3DFVF_TEX2 = 0x200,
};

// ---- Render states (D3DRENDERSTATETYPE) and their values ----
enum : uint32_t {
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_SHADEMODE = 9,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_DITHERENABLE = 26,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_FOGENABLE = 28,
    D3DRS_SPECULARENABLE = 29,
    D3DRS_TEXTUREFACTOR = 60,
    D3DRS_LIGHTING = 137,
    D3DRS_COLORVERTEX = 141,
    D3DRS_DIFFUSEMATERIALSOURCE = 145,
    D3DRS_SPECULARMATERIALSOURCE = 146,
    D3DRS_AMBIENTMATERIALSOURCE = 147,
    D3DRS_EMISSIVEMATERIALSOURCE = 148,
    D3DRS_COLORWRITEENABLE = 168,
    D3DRS_BLENDOP = 171,
    D3DRS_SCISSORTESTENABLE = 174,
    D3DRS_DEPTHBIAS = 195,
    GPU_RENDER_STATE_COUNT = 256,   // states are numbered below this
};
enum : uint32_t { D3DZB_FALSE = 0, D3DZB_TRUE = 1 };
enum : uint32_t { D3DFILL_SOLID = 3 };
enum : uint32_t { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2 };
enum : uint32_t { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum : uint32_t { D3DMCS_MATERIAL = 0, D3DMCS_COLOR1 = 1, D3DMCS_COLOR2 = 2 };
enum : uint32_t {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};
enum : uint32_t {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    D3DBLEND_SRCALPHASAT = 11,
};
enum : uint32_t {
    D3DBLENDOP_ADD = 1,
    D3DBLENDOP_SUBTRACT = 2,
    D3DBLENDOP_REVSUBTRACT = 3,
    D3DBLENDOP_MIN = 4,
    D3DBLENDOP_MAX = 5,
};

// ---- Texture stage states (D3DTEXTURESTAGESTATETYPE), operations, arguments ----
enum : uint32_t {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_TEXCOORDINDEX = 11,
    D3DTSS_TEXTURETRANSFORMFLAGS = 24,
    D3DTSS_RESULTARG = 28,
};
enum : uint32_t {
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    D3DTOP_MODULATE2X = 5,
    D3DTOP_MODULATE4X = 6,
    D3DTOP_ADD = 7,
    D3DTOP_ADDSIGNED = 8,
    D3DTOP_SUBTRACT = 10,
    D3DTOP_BLENDDIFFUSEALPHA = 12,
    D3DTOP_BLENDTEXTUREALPHA = 13,
    D3DTOP_BLENDFACTORALPHA = 14,
    D3DTOP_BLENDCURRENTALPHA = 16,
};
enum : uint32_t {
    D3DTA_SELECTMASK = 0x0F,
    D3DTA_DIFFUSE = 0x00,
    D3DTA_CURRENT = 0x01,
    D3DTA_TEXTURE = 0x02,
    D3DTA_TFACTOR = 0x03,
    D3DTA_SPECULAR = 0x04,
    D3DTA_TEMP = 0x05,
    D3DTA_COMPLEMENT = 0x10,
    D3DTA_ALPHAREPLICATE = 0x20,
};

// ---- Sampler states (D3DSAMPLERSTATETYPE) ----
enum : uint32_t {
    D3DSAMP_ADDRESSU = 1,
    D3DSAMP_ADDRESSV = 2,
    D3DSAMP_ADDRESSW = 3,
    D3DSAMP_BORDERCOLOR = 4,
    D3DSAMP_MAGFILTER = 5,
    D3DSAMP_MINFILTER = 6,
    D3DSAMP_MIPFILTER = 7,
    D3DSAMP_MAXANISOTROPY = 10,
};
enum : uint32_t {
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_MIRROR = 2,
    D3DTADDRESS_CLAMP = 3,
    D3DTADDRESS_BORDER = 4,
};

// Stages and samplers the device has.
enum { GPU_STAGE_COUNT = 8 };

// ---- Caps (the D3DCAPS9 fields this device fills; the others stay 0) ----
enum : uint32_t {
    D3DPMISCCAPS_MASKZ = 0x2,
    D3DPMISCCAPS_CULLNONE = 0x10,
    D3DPMISCCAPS_BLENDOP = 0x800,
};
enum : uint32_t {
    D3DPTEXTURECAPS_PERSPECTIVE = 0x1,
    D3DPTEXTURECAPS_POW2 = 0x2,
    D3DPTEXTURECAPS_ALPHA = 0x4,
    D3DPTEXTURECAPS_SQUAREONLY = 0x20,
    D3DPTEXTURECAPS_NONPOW2CONDITIONAL = 0x100,
};
enum : uint32_t {
    D3DPRASTERCAPS_SCISSORTEST = 0x1000000,
};
enum : uint32_t {
    D3DPTFILTERCAPS_MINFPOINT = 0x100,
    D3DPTFILTERCAPS_MINFLINEAR = 0x200,
    D3DPTFILTERCAPS_MAGFPOINT = 0x1000000,
    D3DPTFILTERCAPS_MAGFLINEAR = 0x2000000,
};
enum : uint32_t {
    D3DPTADDRESSCAPS_WRAP = 0x1,
    D3DPTADDRESSCAPS_MIRROR = 0x2,
    D3DPTADDRESSCAPS_CLAMP = 0x4,
    D3DPTADDRESSCAPS_BORDER = 0x8,
};
enum : uint32_t {
    D3DPSHADECAPS_COLORGOURAUDRGB = 0x8,
    D3DPSHADECAPS_ALPHAGOURAUDBLEND = 0x4000,
};
enum : uint32_t {
    D3DDEVCAPS_DRAWPRIMTLVERTEX = 0x400,
    D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x10000,
};
// Shader versions: D3DVS_VERSION(0, 0) and D3DPS_VERSION(0, 0), what a
// device without programmable shaders reports.
enum : uint32_t {
    GPU_VERTEX_SHADER_NONE = 0xFFFE0000u,
    GPU_PIXEL_SHADER_NONE = 0xFFFF0000u,
};

struct GpuCaps {
    uint32_t DeviceType;
    uint32_t AdapterOrdinal;
    uint32_t DevCaps;
    uint32_t PrimitiveMiscCaps;
    uint32_t RasterCaps;
    uint32_t ZCmpCaps;
    uint32_t SrcBlendCaps;          // D3DPBLENDCAPS_*: bit (blend - 1) for each D3DBLEND value
    uint32_t DestBlendCaps;
    uint32_t AlphaCmpCaps;          // D3DPCMPCAPS_*: bit (function - 1) for each D3DCMP value
    uint32_t ShadeCaps;
    uint32_t TextureCaps;
    uint32_t TextureFilterCaps;
    uint32_t TextureAddressCaps;
    uint32_t MaxTextureWidth, MaxTextureHeight;
    uint32_t MaxTextureAspectRatio;
    uint32_t MaxAnisotropy;
    uint32_t TextureOpCaps;         // D3DTEXOPCAPS_*: bit (op - 1) for each D3DTOP value
    uint32_t MaxTextureBlendStages;
    uint32_t MaxSimultaneousTextures;
    uint32_t PresentationIntervals;
    uint32_t VertexShaderVersion;
    uint32_t PixelShaderVersion;
};

struct GpuDisplayMode {             // D3DDISPLAYMODE
    uint32_t Width, Height, RefreshRate, Format;
};

struct GpuAdapterIdentifier {       // D3DADAPTER_IDENTIFIER9, the fields used
    char Driver[512];
    char Description[512];
    char DeviceName[32];
};

struct GpuPresentParameters {       // D3DPRESENT_PARAMETERS
    uint32_t BackBufferWidth, BackBufferHeight;
    uint32_t BackBufferFormat;
    uint32_t BackBufferCount;
    uint32_t MultiSampleType;
    uint32_t MultiSampleQuality;
    uint32_t SwapEffect;
    OsWindow* hDeviceWindow;
    int Windowed;
    int EnableAutoDepthStencil;
    uint32_t AutoDepthStencilFormat;
    uint32_t Flags;
    uint32_t FullScreen_RefreshRateInHz;
    uint32_t PresentationInterval;
};

struct GpuSurfaceDesc {             // D3DSURFACE_DESC
    uint32_t Format;
    uint32_t Type;
    uint32_t Usage;
    uint32_t Pool;
    uint32_t MultiSampleType;
    uint32_t MultiSampleQuality;
    uint32_t Width, Height;
};

struct GpuLockedRect {              // D3DLOCKED_RECT
    int Pitch;
    void* pBits;
};

struct GpuViewport {                // D3DVIEWPORT9
    uint32_t X, Y, Width, Height;
    float MinZ, MaxZ;
};

struct GpuDirect3D;    // IDirect3D9
struct GpuDevice;      // IDirect3DDevice9
struct GpuSwapChain;   // IDirect3DSwapChain9
struct GpuSurface;     // IDirect3DSurface9
struct GpuTexture;     // IDirect3DTexture9
struct GpuDirectDraw;  // IDirectDraw7

// ---- The driver module ("d3d9.dll") ----
// Loading "d3d9.dll" (any case) makes this device available; other names
// give null. GpuGetProcAddress knows "Direct3DCreate9".
struct GpuModule;
typedef GpuDirect3D* (*GpuDirect3DCreate9Proc)(uint32_t sdkVersion);
GpuModule* GpuLoadLibrary(const char* name);
GpuDirect3DCreate9Proc GpuGetProcAddress(GpuModule* module, const char* name);
void GpuFreeLibrary(GpuModule* module);

// ---- Reference counts (AddRef / Release) ----
// Every object starts with one reference. A surface of a texture counts on
// its texture; the back buffer and swap chain count on their device. The
// device holds references to what is bound to it (render target, depth
// surface, textures). Release answers the count left.
uint32_t GpuAddRef(GpuDirect3D* object);
uint32_t GpuAddRef(GpuDevice* object);
uint32_t GpuAddRef(GpuSwapChain* object);
uint32_t GpuAddRef(GpuSurface* object);
uint32_t GpuAddRef(GpuTexture* object);
uint32_t GpuAddRef(GpuDirectDraw* object);
uint32_t GpuRelease(GpuDirect3D* object);
uint32_t GpuRelease(GpuDevice* object);
uint32_t GpuRelease(GpuSwapChain* object);
uint32_t GpuRelease(GpuSurface* object);
uint32_t GpuRelease(GpuTexture* object);
uint32_t GpuRelease(GpuDirectDraw* object);

// ---- IDirect3D9 ----
// Null unless sdkVersion is D3D_SDK_VERSION.
GpuDirect3D* GpuDirect3DCreate9(uint32_t sdkVersion);
// The display's current mode (its refresh rate 60 when the display tells none).
GpuResult GpuDirect3DGetAdapterDisplayMode(GpuDirect3D* d3d, uint32_t adapter, GpuDisplayMode* mode);
// Modes of the display the device can show in the format: every display
// mode in D3DFMT_X8R8G8B8 and in D3DFMT_R5G6B5 (converted when shown).
uint32_t GpuDirect3DGetAdapterModeCount(GpuDirect3D* d3d, uint32_t adapter, uint32_t format);
GpuResult GpuDirect3DEnumAdapterModes(GpuDirect3D* d3d, uint32_t adapter, uint32_t format, uint32_t index,
                                      GpuDisplayMode* mode);
GpuResult GpuDirect3DGetAdapterIdentifier(GpuDirect3D* d3d, uint32_t adapter, uint32_t flags,
                                          GpuAdapterIdentifier* identifier);
GpuResult GpuDirect3DGetDeviceCaps(GpuDirect3D* d3d, uint32_t adapter, uint32_t deviceType, GpuCaps* caps);
// Textures: A8R8G8B8, X8R8G8B8, R5G6B5, X1R5G5B5, A1R5G5B5, A4R4G4B4.
// Render targets: A8R8G8B8, X8R8G8B8, R5G6B5, X1R5G5B5, A1R5G5B5.
// Depth: D16, D24X8, D32 (usage D3DUSAGE_DEPTHSTENCIL, surface type).
// No compressed (DXT) format. Adapter formats: X8R8G8B8, R5G6B5, X1R5G5B5.
// D3D_OK or D3DERR_NOTAVAILABLE.
GpuResult GpuDirect3DCheckDeviceFormat(GpuDirect3D* d3d, uint32_t adapter, uint32_t deviceType,
                                       uint32_t adapterFormat, uint32_t usage, uint32_t resourceType,
                                       uint32_t checkFormat);
GpuResult GpuDirect3DCheckDepthStencilMatch(GpuDirect3D* d3d, uint32_t adapter, uint32_t deviceType,
                                            uint32_t adapterFormat, uint32_t renderTargetFormat,
                                            uint32_t depthStencilFormat);
// The window is the focus and (without hDeviceWindow) device window; it may
// be null for a device that never presents (tests draw into its back buffer).
// D3DCREATE_MIXED_ and _HARDWARE_VERTEXPROCESSING need
// D3DDEVCAPS_HWTRANSFORMANDLIGHT, which the device has only when its test
// hooks report vertex shaders 2.0 (nothing here transforms vertices).
// A full-screen device switches the display to the back buffer's size and
// gives the desktop mode back when it is released. The device's render
// target is the back buffer; EnableAutoDepthStencil adds a depth surface.
GpuResult GpuDirect3DCreateDevice(GpuDirect3D* d3d, uint32_t adapter, uint32_t deviceType, OsWindow* focusWindow,
                                  uint32_t behaviorFlags, GpuPresentParameters* parameters, GpuDevice** device);

// ---- IDirect3DDevice9 ----
GpuResult GpuDeviceGetDeviceCaps(GpuDevice* device, GpuCaps* caps);
GpuResult GpuDeviceGetBackBuffer(GpuDevice* device, uint32_t swapChain, uint32_t index, uint32_t type,
                                 GpuSurface** surface);
GpuResult GpuDeviceGetSwapChain(GpuDevice* device, uint32_t index, GpuSwapChain** swapChain);

GpuResult GpuDeviceCreateTexture(GpuDevice* device, uint32_t width, uint32_t height, uint32_t levels,
                                 uint32_t usage, uint32_t format, uint32_t pool, GpuTexture** texture);
GpuResult GpuDeviceCreateRenderTarget(GpuDevice* device, uint32_t width, uint32_t height, uint32_t format,
                                      uint32_t multiSample, uint32_t multiSampleQuality, int lockable,
                                      GpuSurface** surface);
GpuResult GpuDeviceCreateDepthStencilSurface(GpuDevice* device, uint32_t width, uint32_t height, uint32_t format,
                                             uint32_t multiSample, uint32_t multiSampleQuality, int discard,
                                             GpuSurface** surface);

// Binding a render target resets the viewport and the scissor rectangle to
// the whole target. Render target 0 cannot be null.
GpuResult GpuDeviceSetRenderTarget(GpuDevice* device, uint32_t index, GpuSurface* surface);
// Null unbinds the depth surface (no depth test then).
GpuResult GpuDeviceSetDepthStencilSurface(GpuDevice* device, GpuSurface* surface);
// Pre-transformed vertices are not moved by the viewport; it clips them.
GpuResult GpuDeviceSetViewport(GpuDevice* device, const GpuViewport* viewport);
GpuResult GpuDeviceGetViewport(GpuDevice* device, GpuViewport* viewport);
// Clips while D3DRS_SCISSORTESTENABLE is TRUE.
GpuResult GpuDeviceSetScissorRect(GpuDevice* device, const OsRect* rect);
GpuResult GpuDeviceGetScissorRect(GpuDevice* device, OsRect* rect);

GpuResult GpuDeviceSetRenderState(GpuDevice* device, uint32_t state, uint32_t value);
GpuResult GpuDeviceGetRenderState(GpuDevice* device, uint32_t state, uint32_t* value);
GpuResult GpuDeviceSetTextureStageState(GpuDevice* device, uint32_t stage, uint32_t type, uint32_t value);
GpuResult GpuDeviceGetTextureStageState(GpuDevice* device, uint32_t stage, uint32_t type, uint32_t* value);
GpuResult GpuDeviceSetSamplerState(GpuDevice* device, uint32_t sampler, uint32_t type, uint32_t value);
// Null unbinds; a stage without a texture reads D3DTA_TEXTURE as opaque white.
GpuResult GpuDeviceSetTexture(GpuDevice* device, uint32_t stage, GpuTexture* texture);
GpuResult GpuDeviceSetFVF(GpuDevice* device, uint32_t fvf);
GpuResult GpuDeviceGetFVF(GpuDevice* device, uint32_t* fvf);

// Scenes: draws only between BeginScene and EndScene; Present only outside.
GpuResult GpuDeviceBeginScene(GpuDevice* device);
GpuResult GpuDeviceEndScene(GpuDevice* device);
// Clears the viewport (cut by the rectangles when count > 0) of the render
// target (D3DCLEAR_TARGET, color 0xAARRGGBB) and of the depth surface
// (D3DCLEAR_ZBUFFER, z 0.0 .. 1.0).
GpuResult GpuDeviceClear(GpuDevice* device, uint32_t count, const OsRect* rects, uint32_t flags, uint32_t color,
                         float z, uint32_t stencil);
// Fills a rectangle (null: the whole surface) of a D3DPOOL_DEFAULT surface
// with the 0xAARRGGBB color converted to the surface's format.
GpuResult GpuDeviceColorFill(GpuDevice* device, GpuSurface* surface, const OsRect* rect, uint32_t color);
// Copies between D3DPOOL_DEFAULT color surfaces, stretching with point or
// linear filtering and converting the format; null rectangles mean whole.
GpuResult GpuDeviceStretchRect(GpuDevice* device, GpuSurface* source, const OsRect* sourceRect,
                               GpuSurface* destination, const OsRect* destinationRect, uint32_t filter);
GpuResult GpuDeviceDrawPrimitiveUP(GpuDevice* device, uint32_t primitiveType, uint32_t primitiveCount,
                                   const void* vertexData, uint32_t vertexStride);
GpuResult GpuDeviceDrawIndexedPrimitiveUP(GpuDevice* device, uint32_t primitiveType, uint32_t minVertexIndex,
                                          uint32_t numVertices, uint32_t primitiveCount, const void* indexData,
                                          uint32_t indexFormat, const void* vertexData, uint32_t vertexStride);
// Shows the back buffer in the window (overrideWindow, else the device
// window). sourceRect (null: whole back buffer) is stretched onto
// destinationRect (null: the whole client area) of the window's client area.
// With D3DPRESENT_INTERVAL_ONE the call first waits for the next vertical
// blank of GpuVerticalBlankClock; D3DPRESENT_INTERVAL_IMMEDIATE does not wait.
// The back buffer keeps its contents (D3DSWAPEFFECT_COPY). A full-screen
// device takes the rectangles only with D3DSWAPEFFECT_COPY; with another
// swap effect it shows the whole back buffer on the whole screen.
GpuResult GpuDevicePresent(GpuDevice* device, const OsRect* sourceRect, const OsRect* destinationRect,
                           OsWindow* overrideWindow, const void* dirtyRegion);

// ---- IDirect3DSwapChain9 ----
GpuResult GpuSwapChainPresent(GpuSwapChain* swapChain, const OsRect* sourceRect, const OsRect* destinationRect,
                              OsWindow* overrideWindow, const void* dirtyRegion, uint32_t flags);
GpuResult GpuSwapChainGetBackBuffer(GpuSwapChain* swapChain, uint32_t index, uint32_t type, GpuSurface** surface);

// ---- IDirect3DTexture9 and IDirect3DSurface9 ----
// Levels 0 makes the whole chain down to 1 x 1; sampling reads level 0.
uint32_t GpuTextureGetLevelCount(GpuTexture* texture);
GpuResult GpuTextureGetLevelDesc(GpuTexture* texture, uint32_t level, GpuSurfaceDesc* desc);
GpuResult GpuTextureGetSurfaceLevel(GpuTexture* texture, uint32_t level, GpuSurface** surface);
// Managed and system-memory textures lock; render-target textures do not.
GpuResult GpuTextureLockRect(GpuTexture* texture, uint32_t level, GpuLockedRect* locked, const OsRect* rect,
                             uint32_t flags);
GpuResult GpuTextureUnlockRect(GpuTexture* texture, uint32_t level);
GpuResult GpuSurfaceGetDesc(GpuSurface* surface, GpuSurfaceDesc* desc);
// Locks surfaces of lockable textures, lockable render targets and a
// back buffer made with D3DPRESENTFLAG_LOCKABLE_BACKBUFFER.
GpuResult GpuSurfaceLockRect(GpuSurface* surface, GpuLockedRect* locked, const OsRect* rect, uint32_t flags);
GpuResult GpuSurfaceUnlockRect(GpuSurface* surface);

// ---- IDirectDraw7: the vertical blank ----
enum : uint32_t { DDSCL_NORMAL = 0x8 };
enum : uint32_t { DDWAITVB_BLOCKBEGIN = 0x1, DDWAITVB_BLOCKEND = 0x4 };
// The CoCreateInstance of CLSID_DirectDraw7: a new, uninitialised object.
GpuResult GpuCreateDirectDraw7(GpuDirectDraw** directDraw);
// guid must be null (the display the windows are on).
GpuResult GpuDirectDrawInitialize(GpuDirectDraw* directDraw, const void* guid);
GpuResult GpuDirectDrawSetCooperativeLevel(GpuDirectDraw* directDraw, OsWindow* window, uint32_t flags);
// *inVerticalBlank = 1 while the clock is in its blank interval.
GpuResult GpuDirectDrawGetVerticalBlankStatus(GpuDirectDraw* directDraw, int* inVerticalBlank);
// DDWAITVB_BLOCKBEGIN returns at the start of the next blank,
// DDWAITVB_BLOCKEND at the end of the current or next one. Sleeps meanwhile.
GpuResult GpuDirectDrawWaitForVerticalBlank(GpuDirectDraw* directDraw, uint32_t flags, void* event);

// ---- The vertical-blank clock ----
// A clock at the display's refresh rate (60 Hz when the display reports
// none): blank n begins at n periods after the clock's start and lasts one
// twentieth of a period.
struct GpuVerticalBlankClock {
    int64_t periodNanoseconds;
    int64_t startNanoseconds;   // of the monotonic clock
};
// The clock as it runs now (the period follows the display's current mode).
void GpuGetVerticalBlankClock(GpuVerticalBlankClock* clock);

// ---- GDI: device contexts and DIB copies of a software image ----
enum : uint32_t { BI_RGB = 0, BI_BITFIELDS = 3 };
enum : uint32_t { DIB_RGB_COLORS = 0 };
enum : uint32_t { SRCCOPY = 0x00CC0020 };
enum : int { GDI_ERROR_LINES = 0 };

struct GpuBitmapInfoHeader {        // BITMAPINFOHEADER
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;               // negative: top-down rows
    uint16_t biPlanes;
    uint16_t biBitCount;            // 16 or 32
    uint32_t biCompression;         // BI_RGB or BI_BITFIELDS
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter, biYPelsPerMeter;
    uint32_t biClrUsed, biClrImportant;
};
struct GpuBitmapInfo {              // BITMAPINFO with the three BI_BITFIELDS masks
    GpuBitmapInfoHeader bmiHeader;
    uint32_t bmiColors[3];          // red, green and blue masks
};

// The window's client area as a device context (GetDC / ReleaseDC).
OsDeviceContext* GpuGetDC(OsWindow* window);
int GpuReleaseDC(OsWindow* window, OsDeviceContext* dc);
// Rows are padded to 4 bytes. Source coordinates count from the image's
// bottom-left corner as GDI counts them, also for a top-down image (so for a
// 640 x 480 top-down image ySrc 240 with height 240 is the upper half).
// SetDIBitsToDevice copies unscaled and needs the whole image in bits
// (startScan 0, lines = the image's height); it answers the lines copied.
// StretchDIBits scales the source rectangle onto the destination (nearest
// pixel) and answers the source lines, or 0 on failure. Only SRCCOPY; no
// mirroring (negative sizes are refused). Layouts: 32-bit BI_RGB or
// BI_BITFIELDS 0xFF0000/0xFF00/0xFF; 16-bit BI_RGB or BI_BITFIELDS
// 0x7C00/0x3E0/0x1F (X1R5G5B5) or 0xF800/0x7E0/0x1F (R5G6B5).
int GpuSetDIBitsToDevice(OsDeviceContext* dc, int xDest, int yDest, uint32_t width, uint32_t height, int xSrc,
                         int ySrc, uint32_t startScan, uint32_t lines, const void* bits, const GpuBitmapInfo* info,
                         uint32_t colorUse);
int GpuStretchDIBits(OsDeviceContext* dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                     int srcWidth, int srcHeight, const void* bits, const GpuBitmapInfo* info, uint32_t colorUse,
                     uint32_t rop);
