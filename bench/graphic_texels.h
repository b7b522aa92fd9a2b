// Filling a graphic's pixels straight into its textures, as a picture file
// of the same pixels would leave them.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "framework/graphics/graphic_handles.h"
#include "platform/gpu/gpu.h"

// Writes argb(x, y) into every texel of the graphic's 32-bit tiles.
template <typename F>
void FillTexels(int handle, F argb) {
    GraphicImage* image = LookupGraphic(handle)->image;
    for (int t = 0; t < image->tileCount; ++t) {
        TextureTile* tile = &image->tiles[t];
        GpuLockedRect locked;
        if (GpuTextureLockRect(tile->texture, 0, &locked, nullptr, 0) != D3D_OK) abort();
        for (int y = 0; y < tile->usedHeight; ++y) {
            uint32_t* row = (uint32_t*)((uint8_t*)locked.pBits + (size_t)y * locked.Pitch);
            for (int x = 0; x < tile->usedWidth; ++x) row[x] = argb(tile->x + x, tile->y + y);
        }
        GpuTextureUnlockRect(tile->texture, 0);
    }
}
