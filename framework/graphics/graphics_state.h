// The state records of the graphics subsystem, one per concern: the screen
// settings, the device objects with their format table, the screen control
// (draw target, draw area, caches of target, viewport and scissor), the
// drawing settings and the device state cache. All are plain data, zero at
// process start; InitGraphics and ResetDrawSettings give them their values.
#pragma once

#include <cstdint>

#include "framework/graphics/graphics_device.h"
#include "platform/gpu/gpu.h"

struct ScreenSettings {
    int started;
    int width, height;          // 0 = not set (640 x 480)
    int colorBits;              // 0 = not set (16)
    int refreshRate;            // 0 = driver default
    int direct3DInUse;
    int direct3DDisabled;
    int halfSizeRequested;
    int halfSizeFallback;
    int noVerticalBlankWait;
};

// Each entry a format number, 0 = none available.
struct TextureFormatTable {
    uint32_t screen;
    uint32_t texture16, texture32;
    uint32_t alpha16, alpha32;
    uint32_t alphaTest16, alphaTest32;
    uint32_t dxt[5];
    uint32_t target16, target32, targetAlpha32;
    uint32_t defaultTarget, defaultAlphaTest;
    uint32_t depth;
};

struct GraphicsDevices {
    GpuModule* module;
    GpuDirectDraw* directDraw;
    GpuDirect3D* direct3D;
    GpuDevice* device;
    GpuSwapChain* swapChain;
    GpuSurface* backBuffer;
    GpuSurface* subBackBuffer;
    GpuSurface* depthSurface;
    GpuCaps caps;
    int hardwareVertexProcessing;
    int vertexShader20, pixelShader20;
    int blendOpSupported;
    int maxTextureSize;
    int depthWidth, depthHeight;
    DisplayModeRecord* displayModes;    // null until first use
    int displayModeCount;
};

// The screen control: where drawing goes and the caches of what the device
// was last given for it.
struct ScreenControl {
    int drawTarget;
    int drawTargetWidth, drawTargetHeight;
    int areaLeft, areaTop, areaRight, areaBottom;           // right and bottom exclusive
    float areaLeftF, areaTopF, areaRightF, areaBottomF;
    int requestedLeft, requestedTop, requestedRight, requestedBottom;
    int drawAreaEmpty;
    // A rebuild could not bind the graphic that was the target again (a
    // graphic of the software path on the device, one a mode change
    // deleted): drawing is refused until the program chooses a target.
    int targetUnbound;
    int clearRed, clearGreen, clearBlue;
    GpuSurface* renderTarget;
    GpuViewport viewport;
    OsRect scissor;
    int viewportKnown, scissorKnown;
};

enum { STAGE_COUNT = GPU_STAGE_COUNT, STAGE_STATE_COUNT = 32, SAMPLER_STATE_COUNT = 16 };

struct DrawSettings {
    int blendMode;
    int blendParam;
    int tintRed, tintGreen, tintBlue;
    uint32_t diffuse;
    int filterMode;
    int maxAnisotropy;
    float z2D;
    int useDepthFor2D;
    int blendSource;
    int blendSourceParam1, blendSourceParam2;
};

// The last value given to the device for each state the framework sets;
// a state is known only once it has been given since the device was made.
struct DeviceStateCache {
    uint32_t renderState[GPU_RENDER_STATE_COUNT];
    uint8_t renderStateKnown[GPU_RENDER_STATE_COUNT];
    uint32_t stageState[STAGE_COUNT][STAGE_STATE_COUNT];
    uint8_t stageStateKnown[STAGE_COUNT][STAGE_STATE_COUNT];
    uint32_t samplerState[STAGE_COUNT][SAMPLER_STATE_COUNT];
    uint8_t samplerStateKnown[STAGE_COUNT][SAMPLER_STATE_COUNT];
    GpuTexture* texture[2];             // what is bound to stages 0 and 1
    GpuTexture* wantedTexture;          // what the next textured draw needs
    GpuTexture* wantedSourceTexture;    // and the blend source's tile it reads (or null)
    uint32_t fvf;
    int fvfKnown;
    // What the bound blend states were made for.
    int blendMode;
    int alphaTest, alphaBlend;
    int colorFromDiffuse, alphaFromDiffuse;
    int withBlendSource, blendSourceParam1, blendSourceParam2;
    int textured;
    int statesDirty, textureDirty, forcing;
    int sceneOpen;
};

extern ScreenSettings g_Screen;
extern GraphicsDevices g_Devices;
extern TextureFormatTable g_TextureFormats;
extern ScreenControl g_ScreenControl;
extern DrawSettings g_DrawSettings;
extern DeviceStateCache g_DeviceCache;
