// The driver module, the Direct3D object and what the adapter answers:
// display modes, caps, and the formats the device implements.
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

#include "platform/gpu/gpu_internal.h"
#include "platform/window/display_modes.h"

// Counts GpuLoadLibrary calls not yet matched by GpuFreeLibrary; GpuGetProcAddress answers only
// while this is above zero.
struct GpuModule {
    int loads;
};

// Reference count kept by GpuAddRef and GpuRelease; GpuDirect3DCreate9 starts it at 1.
struct GpuDirect3D {
    uint32_t refs;
};

// Every successful GpuLoadLibrary returns this one module, so loading twice gives the same pointer
// with loads at 2.
static GpuModule g_module;
// Read by the queries below at the time of each call, so new settings also change the answers for
// objects created earlier.
static GpuTestSettings g_testSettings;

void GpuSetTestSettings(const GpuTestSettings* settings) {
    // A null pointer resets to the defaults of GpuTestSettings{}.
    g_testSettings = settings != nullptr ? *settings : GpuTestSettings{};
}

const GpuTestSettings* GpuCurrentTestSettings(void) { return &g_testSettings; }

// Entries of zero mark unused slots and match nothing, so only nonzero listed formats are refused.
static int Refused(uint32_t format) {
    for (uint32_t refused : g_testSettings.refusedFormats) {
        if (refused != 0 && refused == format) return 1;
    }
    return 0;
}

GpuModule* GpuLoadLibrary(const char* name) {
    // The name is matched without regard to case; any other name, or null, loads nothing and
    // leaves the count alone.
    if (name == nullptr || strcasecmp(name, "d3d9.dll") != 0) return nullptr;
    ++g_module.loads;
    return &g_module;
}

GpuDirect3DCreate9Proc GpuGetProcAddress(GpuModule* module, const char* name) {
    // Returns null once every load has been freed, for any other module pointer, and for any entry
    // point name but the creation function.
    if (module != &g_module || g_module.loads == 0 || name == nullptr) return nullptr;
    return strcmp(name, "Direct3DCreate9") == 0 ? GpuDirect3DCreate9 : nullptr;
}

void GpuFreeLibrary(GpuModule* module) {
    // Frees beyond the number of loads are ignored, so the count never drops below zero.
    if (module == &g_module && g_module.loads > 0) --g_module.loads;
}

GpuDirect3D* GpuDirect3DCreate9(uint32_t sdkVersion) {
    // Only the exact SDK version is accepted; refuseDirect3D makes creation fail the same way a
    // wrong version does.
    if (sdkVersion != D3D_SDK_VERSION || g_testSettings.refuseDirect3D) return nullptr;
    // With nothrow, an allocation failure also yields null instead of throwing.
    GpuDirect3D* d3d = new (std::nothrow) GpuDirect3D;
    if (d3d != nullptr) d3d->refs = 1;
    return d3d;
}

uint32_t GpuAddRef(GpuDirect3D* object) { return object != nullptr ? ++object->refs : 0; }

// A count already at zero returns 0 without deleting; the object is deleted when the count reaches
// zero, so a return of 0 from a count of 1 leaves the pointer dangling.
uint32_t GpuRelease(GpuDirect3D* object) {
    if (object == nullptr || object->refs == 0) return 0;
    uint32_t left = --object->refs;
    if (left == 0) delete object;
    return left;
}

// Only the default adapter exists; any other ordinal, or a null object, is rejected by every query
// below.
static int GoodAdapter(GpuDirect3D* d3d, uint32_t adapter) { return d3d != nullptr && adapter == D3DADAPTER_DEFAULT; }

// A 16-bit display maps to R5G6B5; any other depth, such as 24 or 32, maps to X8R8G8B8.
static uint32_t FormatOfBits(int bits) {
    return bits == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
}

GpuResult GpuDirect3DGetAdapterDisplayMode(GpuDirect3D* d3d, uint32_t adapter, GpuDisplayMode* mode) {
    OsDisplayMode current;
    if (!GoodAdapter(d3d, adapter) || mode == nullptr) return D3DERR_INVALIDCALL;
    // When the current mode cannot be read, *mode is left untouched.
    if (!OsEnumDisplaySettings(ENUM_CURRENT_SETTINGS, &current)) return D3DERR_NOTAVAILABLE;
    *mode = {(uint32_t)current.width, (uint32_t)current.height, (uint32_t)current.refreshRate,
             FormatOfBits(current.bitsPerPixel)};
    return D3D_OK;
}

// The device shows X8R8G8B8 and R5G6B5 back buffers in every display mode.
static int ShownFormat(uint32_t format) {
    return (format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5) && !Refused(format);
}

uint32_t GpuDirect3DGetAdapterModeCount(GpuDirect3D* d3d, uint32_t adapter, uint32_t format) {
    // Every listed display mode is counted for either shown format, since each mode shows both; a
    // refused or other format reports zero modes.
    if (!GoodAdapter(d3d, adapter) || !ShownFormat(format)) return 0;
    OsDisplayMode mode;
    uint32_t count = 0;
    while (OsEnumDisplaySettings(count, &mode)) ++count;
    return count;
}

GpuResult GpuDirect3DEnumAdapterModes(GpuDirect3D* d3d, uint32_t adapter, uint32_t format, uint32_t index,
                                      GpuDisplayMode* mode) {
    OsDisplayMode listed;
    if (!GoodAdapter(d3d, adapter) || mode == nullptr) return D3DERR_INVALIDCALL;
    // An index past the last listed mode fails; the format reported is the one asked for, not one
    // taken from the mode.
    if (!ShownFormat(format) || !OsEnumDisplaySettings(index, &listed)) return D3DERR_INVALIDCALL;
    *mode = {(uint32_t)listed.width, (uint32_t)listed.height, (uint32_t)listed.refreshRate, format};
    return D3D_OK;
}

GpuResult GpuDirect3DGetAdapterIdentifier(GpuDirect3D* d3d, uint32_t adapter, uint32_t,
                                          GpuAdapterIdentifier* identifier) {
    if (!GoodAdapter(d3d, adapter) || identifier == nullptr) return D3DERR_INVALIDCALL;
    // Clearing first leaves every field not written below at zero.
    memset(identifier, 0, sizeof *identifier);
    // snprintf cuts each name to its field size and always ends it with a terminator.
    snprintf(identifier->Driver, sizeof identifier->Driver, "zavik_gpu");
    snprintf(identifier->Description, sizeof identifier->Description, "Zavik software rasterizer");
    snprintf(identifier->DeviceName, sizeof identifier->DeviceName, "DISPLAY1");
    return D3D_OK;
}

// Bit (value - 1) for each value in [first, last].
static uint32_t ValueBits(uint32_t first, uint32_t last) {
    uint32_t bits = 0;
    // Example: first 1 and last 3 set bits 0, 1 and 2, giving 0x7.
    for (uint32_t value = first; value <= last; ++value) bits |= 1u << (value - 1);
    return bits;
}

// Starts from all-zero caps, so any capability not set here is off; for each test setting, zero
// keeps the built-in value and anything else replaces it.
static void FillCaps(GpuCaps* caps) {
    const GpuTestSettings& test = g_testSettings;
    static const uint32_t ops[] = {D3DTOP_DISABLE,    D3DTOP_SELECTARG1,        D3DTOP_SELECTARG2,
                                   D3DTOP_MODULATE,   D3DTOP_MODULATE2X,        D3DTOP_MODULATE4X,
                                   D3DTOP_ADD,        D3DTOP_ADDSIGNED,         D3DTOP_SUBTRACT,
                                   D3DTOP_BLENDDIFFUSEALPHA, D3DTOP_BLENDTEXTUREALPHA, D3DTOP_BLENDFACTORALPHA,
                                   D3DTOP_BLENDCURRENTALPHA};
    memset(caps, 0, sizeof *caps);
    caps->DeviceType = D3DDEVTYPE_HAL;
    caps->VertexShaderVersion = test.vertexShaderVersion != 0 ? test.vertexShaderVersion : GPU_VERTEX_SHADER_NONE;
    caps->PixelShaderVersion = test.pixelShaderVersion != 0 ? test.pixelShaderVersion : GPU_PIXEL_SHADER_NONE;
    caps->DevCaps = D3DDEVCAPS_DRAWPRIMTLVERTEX;
    // Example: a version whose low 16 bits are 0x0101 is below 0x200 and gets no
    // transform-and-lighting bit, and then CreateDevice refuses hardware and mixed vertex
    // processing.
    if ((caps->VertexShaderVersion & 0xFFFF) >= 0x200) caps->DevCaps |= D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    // removePrimitiveMiscCaps can only take bits away from these three, never add others.
    caps->PrimitiveMiscCaps = (D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_BLENDOP) &
                              ~test.removePrimitiveMiscCaps;
    caps->RasterCaps = D3DPRASTERCAPS_SCISSORTEST;
    caps->ZCmpCaps = caps->AlphaCmpCaps = ValueBits(D3DCMP_NEVER, D3DCMP_ALWAYS);
    caps->SrcBlendCaps = caps->DestBlendCaps = ValueBits(D3DBLEND_ZERO, D3DBLEND_SRCALPHASAT);
    caps->ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_ALPHAGOURAUDBLEND;
    // Any size works: no power-of-two or square rule.
    caps->TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | test.addTextureCaps;
    caps->TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                              D3DPTFILTERCAPS_MAGFLINEAR;
    caps->TextureAddressCaps =
        D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_BORDER;
    // A zero maxTextureSize gives 4096; the aspect ratio limit equals the width limit, so any
    // shape within that size is allowed.
    caps->MaxTextureWidth = caps->MaxTextureHeight = test.maxTextureSize != 0 ? test.maxTextureSize : 4096;
    caps->MaxTextureAspectRatio = caps->MaxTextureWidth;
    caps->MaxAnisotropy = 1;
    // The same bit-per-value scheme as ValueBits, applied to a list with gaps instead of a range.
    for (uint32_t op : ops) caps->TextureOpCaps |= 1u << (op - 1);
    // Blend stages and simultaneous textures always share one value.
    caps->MaxTextureBlendStages = caps->MaxSimultaneousTextures =
        test.maxTextureBlendStages != 0 ? test.maxTextureBlendStages : (uint32_t)GPU_STAGE_COUNT;
    caps->PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
}

GpuResult GpuDirect3DGetDeviceCaps(GpuDirect3D* d3d, uint32_t adapter, uint32_t deviceType, GpuCaps* caps) {
    if (!GoodAdapter(d3d, adapter) || caps == nullptr) return D3DERR_INVALIDCALL;
    // Only the hardware device type has caps; any other type gives not available rather than an
    // invalid call.
    if (deviceType != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    FillCaps(caps);
    // Set after FillCaps, which zeroes the whole structure.
    caps->AdapterOrdinal = adapter;
    return D3D_OK;
}

static int AdapterFormat(uint32_t format) {
    // Adapter formats add X1R5G5B5 to the two back buffer formats the mode queries list.
    return (format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5) && !Refused(format);
}

// Every color format but A4R4G4B4 can be drawn into.
int GpuIsRenderTargetFormat(uint32_t format) { return GpuIsColorFormat(format) && format != D3DFMT_A4R4G4B4; }

GpuResult GpuDirect3DCheckDeviceFormat(GpuDirect3D* d3d, uint32_t adapter, uint32_t deviceType,
                                       uint32_t adapterFormat, uint32_t usage, uint32_t resourceType,
                                       uint32_t checkFormat) {
    if (!GoodAdapter(d3d, adapter)) return D3DERR_INVALIDCALL;
    // A refused checked format is not available whatever the usage and resource type.
    if (deviceType != D3DDEVTYPE_HAL || !AdapterFormat(adapterFormat) || Refused(checkFormat)) {
        return D3DERR_NOTAVAILABLE;
    }
    int known;
    // Depth usage is tested first: together with render-target usage it is never available, and
    // depth formats exist only as surfaces, never textures.
    if (usage & D3DUSAGE_DEPTHSTENCIL) {
        known = resourceType == D3DRTYPE_SURFACE && GpuIsDepthFormat(checkFormat) && !(usage & D3DUSAGE_RENDERTARGET);
    } else if (usage & D3DUSAGE_RENDERTARGET) {
        known = (resourceType == D3DRTYPE_SURFACE || resourceType == D3DRTYPE_TEXTURE) &&
                GpuIsRenderTargetFormat(checkFormat);
    } else {
        known = (resourceType == D3DRTYPE_SURFACE || resourceType == D3DRTYPE_TEXTURE) && GpuIsColorFormat(checkFormat);
    }
    return known ? D3D_OK : D3DERR_NOTAVAILABLE;
}

GpuResult GpuDirect3DCheckDepthStencilMatch(GpuDirect3D* d3d, uint32_t adapter, uint32_t deviceType,
                                            uint32_t adapterFormat, uint32_t renderTargetFormat,
                                            uint32_t depthStencilFormat) {
    if (!GoodAdapter(d3d, adapter)) return D3DERR_INVALIDCALL;
    // Any depth format pairs with any drawable render-target format; bit depths are not compared.
    int match = deviceType == D3DDEVTYPE_HAL && AdapterFormat(adapterFormat) &&
                GpuIsRenderTargetFormat(renderTargetFormat) && !Refused(renderTargetFormat) &&
                GpuIsDepthFormat(depthStencilFormat) && !Refused(depthStencilFormat);
    return match ? D3D_OK : D3DERR_NOTAVAILABLE;
}

GpuResult GpuDirect3DCreateDevice(GpuDirect3D* d3d, uint32_t adapter, uint32_t deviceType, OsWindow* focusWindow,
                                  uint32_t behaviorFlags, GpuPresentParameters* parameters, GpuDevice** device) {
    // On these failures *device is not written; every later failure leaves it null.
    if (!GoodAdapter(d3d, adapter) || parameters == nullptr || device == nullptr) return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (deviceType != D3DDEVTYPE_HAL || g_testSettings.refuseDevice) return D3DERR_NOTAVAILABLE;
    GpuCaps caps;
    // The device keeps a copy of the caps as they are at creation, test settings included.
    FillCaps(&caps);
    uint32_t processing = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                           D3DCREATE_MIXED_VERTEXPROCESSING);
    // Exactly one processing flag must be set. Example: SOFTWARE together with HARDWARE matches
    // none of the three and is an invalid call, as is no flag at all.
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_MIXED_VERTEXPROCESSING) {
        return D3DERR_INVALIDCALL;
    }
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)) {
        return D3DERR_NOTAVAILABLE;
    }
    // Only full-screen back buffers must be adapter formats; windowed ones are checked as
    // render-target formats during creation.
    if (!parameters->Windowed && !AdapterFormat(parameters->BackBufferFormat)) return D3DERR_NOTAVAILABLE;
    // The present parameters may be completed in place by the callee, so the caller sees the
    // values filled in.
    return GpuCreateDeviceObject(&caps, focusWindow, parameters, device);
}
