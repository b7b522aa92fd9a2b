// Row kernels for the conversions that fill textures: 32-bit pixels with
// 8-bit channels in the X8R8G8B8 or A8R8G8B8 layout into A8R8G8B8,
// X8R8G8B8, A1R5G5B5, X1R5G5B5, A4R4G4B4 and R5G6B5, with or without a
// color key. Each gives exactly the values of the per-pixel conversion,
// which stays the path of every other pair and the reference for tests.
//
// Application thread only, like the converter.
#pragma once

#include <cstdint>

#include "framework/image/color_format.h"

// The 32-bit kernels are plain loops the compiler turns into vector code.
// Each is built twice, for AVX2 and for the baseline, and every call picks
// one by ConvertKernelsUseVector, so tests can run both. clang (the fuzz
// build) knows no per-function optimize level.
#if defined(__clang__)
#define ZV_KERNEL_AVX2 __attribute__((target("avx2")))
#define ZV_KERNEL_BASE
#else
#define ZV_KERNEL_AVX2 __attribute__((optimize("O3"), target("avx2")))
#define ZV_KERNEL_BASE __attribute__((optimize("O3")))
#endif
// A kernel's loop, written once and inlined into both forms.
#define ZV_KERNEL_BODY __attribute__((always_inline)) inline
// Defines name (params) over name##Body (args) in both forms.
#define ZV_KERNEL_FORMS(name, params, args)                                  \
    ZV_KERNEL_AVX2 void name##Avx2 params { name##Body args; }               \
    ZV_KERNEL_BASE void name##Base params { name##Body args; }               \
    void name params {                                                       \
        if (ConvertKernelsUseVector()) return name##Avx2 args;               \
        name##Base args;                                                     \
    }

struct RowKernelArgs {
    // Pixels of color key (0x00RRGGBB) get alpha 0 when keyed is set.
    int keyed;
    uint32_t key;
    // 0xFF000000 for a source without alpha (every pixel opaque), else 0.
    uint32_t opaque;
    // The destination's filler bits, set in every value.
    uint32_t fill;
    // Which 16-bit layout the shared 16-bit kernel writes.
    int layout;
};

typedef void (*RowKernel)(void* out, const uint32_t* in, int count, const RowKernelArgs* args);

// The kernel for the pair and its arguments; null when the pair has none.
// A kernel converts count pixels of one row; both rows must be aligned to
// their pixel size.
RowKernel FindRowKernel(const ColorFormat* source, const ColorFormat* dest, int keyed, uint32_t key,
                        RowKernelArgs* args);

// Every kernel takes its AVX2 form where the processor has it. Tests run
// both forms: 0 keeps them to their baseline form, 1 (the default) allows
// AVX2.
void SetConvertKernelVector(int allow);
// 1 when those kernels run their AVX2 form now.
int ConvertKernelsUseVector(void);

// ConvertImageRect without any of its fast paths: every pixel decoded and
// encoded on its own.
int ConvertImageRectGeneral(const PixelSurface* dest, int destX, int destY, const PixelSurface* source, int x, int y,
                            int width, int height, const ConvertTransparency* transparency);
