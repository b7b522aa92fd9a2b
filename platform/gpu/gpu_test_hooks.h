// Test hooks of the device: answers other than its own, so that tests of
// the code above this layer see a weaker or a stronger device. Only tests
// include this; the device's own files read the settings through
// gpu_internal.h.
#pragma once

#include <cstdint>

// Zero fields keep the device's own answer.
struct GpuTestSettings {
    int refuseDirect3D;             // GpuDirect3DCreate9 answers null
    int refuseDevice;               // CreateDevice answers D3DERR_NOTAVAILABLE
    int refuseDirectDraw;           // GpuCreateDirectDraw7 fails
    uint32_t refusedFormats[8];     // CheckDeviceFormat, CheckDepthStencilMatch
                                    // and GetAdapterModeCount say no to these
    uint32_t maxTextureSize;        // caps MaxTextureWidth and MaxTextureHeight
    uint32_t maxTextureBlendStages; // caps MaxTextureBlendStages and MaxSimultaneousTextures
    uint32_t addTextureCaps;        // bits or-ed into TextureCaps (e.g. SQUAREONLY)
    uint32_t removePrimitiveMiscCaps;   // bits taken out (e.g. BLENDOP)
    // Reported in the caps; vertex shaders 2.0 or more also let
    // CreateDevice accept hardware and mixed vertex processing. The device
    // runs no shaders.
    uint32_t vertexShaderVersion, pixelShaderVersion;
};
// Null goes back to the device's own answers.
void GpuSetTestSettings(const GpuTestSettings* settings);
