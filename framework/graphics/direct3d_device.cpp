/*
 * Creates and releases the Direct3D-era device objects, all kept in g_Devices: the DirectDraw
 * object, the Direct3D object looked up in the loaded module, then the device with its back
 * buffer, swap chain, caps and texture formats, and last the depth buffer. Each create step first
 * releases the object it makes, so it can be called again, and logs its progress.
 * CreateDirect3DDevice needs the Direct3D object, and CreateDepthBuffer needs the device and the
 * depth format that ChooseTextureFormats picks. A return of 0 means success.
 */
#include "framework/graphics/direct3d_device.h"

#include "framework/core/system_state.h"
#include "framework/diag/log.h"
#include "framework/graphics/device_state.h"
#include "framework/graphics/graphics_state.h"
#include "framework/graphics/screen_control.h"

// Holds the formats picked for the device: LogScreenFormat records the screen format,
// ChooseTextureFormats fills the rest, and CreateDirect3DDevice picks the defaults from them.
TextureFormatTable g_TextureFormats;

template <typename T>
static void ReleaseObject(T** object) {
    if (*object != nullptr) GpuRelease(*object);
    *object = nullptr;
}

int CreateDirectDrawObject(void) {
    ReleaseObject(&g_Devices.directDraw);
    WriteLog("DirectDraw オブジェクトの取得を行います....  ");
    // Both the result and the pointer are checked; the pointer is nulled so a failed call leaves
    // no half-made object behind.
    if (GpuCreateDirectDraw7(&g_Devices.directDraw) != DD_OK || g_Devices.directDraw == nullptr) {
        g_Devices.directDraw = nullptr;
        return WriteLog("オブジェクトの取得に失敗しました\n");
    }
    WriteLog("成功\n");
    WriteLog("引き続き初期化処理... ");
    if (GpuDirectDrawInitialize(g_Devices.directDraw, nullptr) != DD_OK) {
        WriteLog("DirectDrawオブジェクトの初期化に失敗しました\n");
        ReleaseObject(&g_Devices.directDraw);
        return -1;
    }
    WriteLog("初期化に成功しました\n");
    GpuDirectDrawSetCooperativeLevel(g_Devices.directDraw, g_System.window.mainWindow, DDSCL_NORMAL);
    return 0;
}

int CreateDirect3DObject(void) {
    ReleaseObject(&g_Devices.direct3D);
    WriteLog("IDirect3D9 オブジェクトを取得します.... ");
    // The entry point is looked up in g_Devices.module at run time, so the module must be loaded
    // before this call.
    GpuDirect3DCreate9Proc create = GpuGetProcAddress(g_Devices.module, "Direct3DCreate9");
    if (create == nullptr) return WriteLog("Direct3DCreate9 APIのアドレス取得に失敗しました\n");
    g_Devices.direct3D = create(D3D_SDK_VERSION);
    if (g_Devices.direct3D == nullptr) return WriteLog("IDirect3D9 オブジェクトの取得に失敗しました\n");
    WriteLog("成功\n");
    return 0;
}

// The back buffer's format for the mode, choosing colorBits from the
// desktop in a window. 0 for a depth the device cannot show.
static uint32_t BackBufferFormat(void) {
    // In a window the back buffer takes the desktop's format, and colorBits follows it: X8R8G8B8
    // gives 32 and the three 16-bit formats give 16. Any other desktop format is still returned,
    // and colorBits keeps its old value.
    if (g_System.settings.windowed) {
        GpuDisplayMode mode = {};
        GpuDirect3DGetAdapterDisplayMode(g_Devices.direct3D, D3DADAPTER_DEFAULT, &mode);
        if (mode.Format == D3DFMT_X8R8G8B8) g_Screen.colorBits = 32;
        if (mode.Format == D3DFMT_R5G6B5 || mode.Format == D3DFMT_X1R5G5B5 || mode.Format == D3DFMT_A1R5G5B5) {
            g_Screen.colorBits = 16;
        }
        return mode.Format;
    }
    // Full screen: 32 bits gives X8R8G8B8. 16 bits gives R5G6B5 when the adapter lists any mode in
    // it, else X1R5G5B5. Any other depth gives 0, which CreateDirect3DDevice refuses.
    if (g_Screen.colorBits == 32) return D3DFMT_X8R8G8B8;
    if (g_Screen.colorBits == 16) {
        int has565 = GpuDirect3DGetAdapterModeCount(g_Devices.direct3D, D3DADAPTER_DEFAULT, D3DFMT_R5G6B5) != 0;
        return has565 ? D3DFMT_R5G6B5 : D3DFMT_X1R5G5B5;
    }
    return 0;
}

static int CreateDeviceWith(uint32_t behavior, GpuPresentParameters* parameters) {
    // Succeeds only when the call returns D3D_OK and also sets the device pointer.
    return GpuDirect3DCreateDevice(g_Devices.direct3D, D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, g_System.window.mainWindow,
                                   behavior, parameters, &g_Devices.device) == D3D_OK &&
                   g_Devices.device != nullptr
               ? 0
               : -1;
}

// Tries hardware vertex processing when the adapter has 2.0 shaders, then
// software vertex processing.
static int CreateDeviceObject(GpuPresentParameters* parameters) {
    GpuCaps caps = {};
    GpuDirect3DGetDeviceCaps(g_Devices.direct3D, D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
    // The low word of a shader version holds the major and minor numbers, so 0x200 is 2.0. Mixed
    // vertex processing is tried only when both the vertex and pixel shader versions reach 2.0.
    if ((caps.VertexShaderVersion & 0xFFFF) >= 0x200 && (caps.PixelShaderVersion & 0xFFFF) >= 0x200 &&
        CreateDeviceWith(D3DCREATE_MIXED_VERTEXPROCESSING, parameters) == 0) {
        g_Devices.hardwareVertexProcessing = 1;
        WriteLog("ハードウエア頂点演算を使用します\n");
        return 0;
    }
    g_Devices.hardwareVertexProcessing = 0;
    // The pointer is nulled first, so a failed mixed attempt leaves nothing behind for the
    // software attempt.
    g_Devices.device = nullptr;
    if (CreateDeviceWith(D3DCREATE_SOFTWARE_VERTEXPROCESSING, parameters) != 0) {
        g_Devices.device = nullptr;
        return WriteLog("Direct3DDevice9 の作成に失敗しました\n");
    }
    WriteLog("ソフトウエア頂点演算を使用します\n");
    return 0;
}

// Neither buffer may show what the memory held before.
static void ClearBothBuffers(void) {
    ScreenControl* s = &g_ScreenControl;
    // The clear colour is packed as 0x00RRGGBB; for example red 255, green 0, blue 0 gives
    // 0xFF0000.
    uint32_t color = (uint32_t)s->clearRed << 16 | (uint32_t)s->clearGreen << 8 | (uint32_t)s->clearBlue;
    for (int i = 0; i < 3; ++i) {
        GpuDeviceClear(g_Devices.device, 0, nullptr, D3DCLEAR_TARGET, color, 1.0f, 0);
        GpuDevicePresent(g_Devices.device, nullptr, nullptr, g_System.window.mainWindow, nullptr);
    }
    // Each pass clears the back buffer and presents it. The last clear leaves the back buffer
    // clear for the first frame.
    GpuDeviceClear(g_Devices.device, 0, nullptr, D3DCLEAR_TARGET, color, 1.0f, 0);
}

static void ReadDeviceCaps(void) {
    GraphicsDevices* d = &g_Devices;
    GpuDeviceGetDeviceCaps(d->device, &d->caps);
    // Both shader flags also need hardware vertex processing, so they stay 0 on a
    // software-processing device.
    d->vertexShader20 = d->hardwareVertexProcessing && (d->caps.VertexShaderVersion & 0xFFFF) >= 0x200;
    d->pixelShader20 = d->hardwareVertexProcessing && (d->caps.PixelShaderVersion & 0xFFFF) >= 0x200;
    d->blendOpSupported = (d->caps.PrimitiveMiscCaps & D3DPMISCCAPS_BLENDOP) != 0;
    // A cap of 0 counts as 256. The limit is the smaller side, so 4096 by 2048 gives 2048.
    int maxWidth = d->caps.MaxTextureWidth != 0 ? (int)d->caps.MaxTextureWidth : 256;
    int maxHeight = d->caps.MaxTextureHeight != 0 ? (int)d->caps.MaxTextureHeight : 256;
    d->maxTextureSize = maxWidth < maxHeight ? maxWidth : maxHeight;
}

// Logs the screen format; 0 when the device's back buffer has one the
// framework draws on.
static void LogScreenFormat(void) {
    GpuSurfaceDesc desc = {};
    GpuSurfaceGetDesc(g_Devices.backBuffer, &desc);
    g_TextureFormats.screen = desc.Format;
    const char* name = desc.Format == D3DFMT_X8R8G8B8 ? "D3DFMT_X8R8G8B8"
                       : desc.Format == D3DFMT_R5G6B5 ? "D3DFMT_R5G6B5"
                       : desc.Format == D3DFMT_X1R5G5B5 ? "D3DFMT_X1R5G5B5"
                                                        : nullptr;
    if (name != nullptr) {
        WriteLogFormat("画面のフォーマットは %s です", name);
    } else {
        WriteLogFormat("バックバッファが対応していないフォーマット %d です", (int)desc.Format);
    }
}

int CreateDirect3DDevice(void) {
    GraphicsDevices* d = &g_Devices;
    if (d->direct3D == nullptr) return -1;
    ReleaseObject(&d->device);
    WriteLog("IDirect3DDevice9 オブジェクトを取得します.... ");

    GpuPresentParameters parameters = {};
    parameters.BackBufferWidth = (uint32_t)g_Screen.width;
    parameters.BackBufferHeight = (uint32_t)g_Screen.height;
    parameters.BackBufferCount = 1;
    parameters.MultiSampleType = D3DMULTISAMPLE_NONE;
    parameters.SwapEffect = D3DSWAPEFFECT_COPY;
    parameters.hDeviceWindow = g_System.window.mainWindow;
    parameters.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    // With noVerticalBlankWait set, presents happen at once; otherwise they happen once per
    // refresh.
    parameters.PresentationInterval = g_Screen.noVerticalBlankWait ? D3DPRESENT_INTERVAL_IMMEDIATE
                                                                   : D3DPRESENT_INTERVAL_ONE;
    parameters.Windowed = g_System.settings.windowed ? 1 : 0;
    // Only full screen takes a refresh rate; a window must leave it 0.
    if (!parameters.Windowed) parameters.FullScreen_RefreshRateInHz = (uint32_t)g_Screen.refreshRate;
    parameters.BackBufferFormat = BackBufferFormat();
    // A window accepts whatever format the desktop has; only full screen refuses a 0 format.
    if (!parameters.Windowed && parameters.BackBufferFormat == 0) {
        return WriteLog("非対応のバックバッファービット深度が指定されました\n");
    }
    if (CreateDeviceObject(&parameters) != 0) return -1;

    // The cache is cleared right after creation, so the cached setters never skip a value the new
    // device never received.
    ForgetDeviceStateCache();
    GpuDeviceSetRenderState(d->device, D3DRS_ZENABLE, D3DZB_TRUE);
    ClearBothBuffers();
    GpuDeviceGetBackBuffer(d->device, 0, 0, D3DBACKBUFFER_TYPE_MONO, &d->backBuffer);
    GpuDeviceGetSwapChain(d->device, 0, &d->swapChain);
    WriteLog("成功\n");

    // Caps are read only after CreateDeviceObject has set hardwareVertexProcessing, because the
    // shader flags depend on it.
    ReadDeviceCaps();
    GpuAdapterIdentifier identifier = {};
    GpuDirect3DGetAdapterIdentifier(d->direct3D, D3DADAPTER_DEFAULT, 0, &identifier);
    WriteLogFormat("Driver:%s  Description:%s", identifier.Driver, identifier.Description);
    LogScreenFormat();
    if (ChooseTextureFormats() != 0) return -1;
    // colorBits may have just been changed by BackBufferFormat in a window. For example, 16 bits
    // selects target16 and alphaTest16.
    int bits32 = g_Screen.colorBits == 32;
    g_TextureFormats.defaultTarget = bits32 ? g_TextureFormats.target32 : g_TextureFormats.target16;
    g_TextureFormats.defaultAlphaTest = bits32 ? g_TextureFormats.alphaTest32 : g_TextureFormats.alphaTest16;
    return 0;
}

static int SmallestPowerOfTwoNotBelow(int value) {
    // For example, 640 gives 1024 and 480 gives 512. A value of 1 or below gives 1.
    int power = 1;
    while (power < value) power <<= 1;
    return power;
}

int CreateDepthBuffer(void) {
    GraphicsDevices* d = &g_Devices;
    if (d->device == nullptr) return -1;
    ReleaseObject(&d->depthSurface);
    WriteLog("Ｚバッファを作成します.... ");
    // The depth surface is at least the screen size in each direction, rounded up to powers of
    // two; 800 by 600 gives 1024 by 1024.
    d->depthWidth = SmallestPowerOfTwoNotBelow(g_Screen.width);
    d->depthHeight = SmallestPowerOfTwoNotBelow(g_Screen.height);
    if (GpuDeviceCreateDepthStencilSurface(d->device, (uint32_t)d->depthWidth, (uint32_t)d->depthHeight,
                                           g_TextureFormats.depth, D3DMULTISAMPLE_NONE, 0, 1,
                                           &d->depthSurface) != D3D_OK) {
        d->depthSurface = nullptr;
        return WriteLog("Ｚバッファの作成に失敗しました\n");
    }
    // The new surface is bound and then cleared to depth 1.0, so the first draws start with an
    // empty depth buffer.
    GpuDeviceSetDepthStencilSurface(d->device, d->depthSurface);
    GpuDeviceClear(d->device, 0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    WriteLog("成功\n");
    return 0;
}

// The program carries no shader pack, so programmable shaders never start;
// on an adapter that could run them the log says why.
void LogShaderUse(void) {
    // The extra line is logged only when both shader flags are set; the final line is logged on
    // every device.
    if (g_Devices.vertexShader20 && g_Devices.pixelShader20) {
        WriteLog("シェーダーコードを展開するメモリ領域の確保に失敗しました\n");
    }
    WriteLog("プログラマブルシェーダーを使用しません\n");
}

void ReleaseDirect3DObjects(void) {
    GraphicsDevices* d = &g_Devices;
    // Objects taken from the device are released before the device, and the device before the
    // Direct3D object.
    ReleaseObject(&d->depthSurface);
    ReleaseObject(&d->subBackBuffer);
    ReleaseObject(&d->backBuffer);
    ReleaseObject(&d->swapChain);
    ReleaseObject(&d->device);
    ReleaseObject(&d->direct3D);
    // The render target pointer is only cleared here, not released.
    g_ScreenControl.renderTarget = nullptr;
}
