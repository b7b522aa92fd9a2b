// The rows of upright rectangles drawn at their texture's size: the quick
// span's arithmetic over whole rows, eight pixels at a time in AVX2 lanes or
// four at a time in SSE2 lanes. Both forms are built here and one is picked
// per rectangle, so tests run both on a processor that has AVX2.
#include <algorithm>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "platform/gpu/gpu_shade_lanes.h"

using namespace gpu_shade;

namespace {

#if defined(__SSE2__)
#define GPU_AVX2 __attribute__((target("avx2")))

// The first n texels or-ed with texelOr; texelOr alone without texels.
template <bool SAMPLED>
inline __m128i FourTexels(const uint32_t* texels, int n, __m128i texelOr) {
    return SAMPLED ? _mm_or_si128(LoadPixels(texels, n), texelOr) : texelOr;
}

template <int BLEND, bool SAMPLED>
void RowBase(uint32_t* out, const uint32_t* texels, int count, const GpuShadeRowArgs* args) {
    __m128i texelOr = _mm_set1_epi32((int)args->texelOr), fill = _mm_set1_epi32((int)args->fill);
    __m128i factor = _mm_unpacklo_epi8(_mm_set1_epi32((int)args->factor), _mm_setzero_si128());
    for (int i = 0; i < count; i += 4) {
        int n = std::min(4, count - i);
        ShadeFour<BLEND>(FourTexels<SAMPLED>(texels + (SAMPLED ? i : 0), n, texelOr), out + i, n, factor, fill);
    }
}

GPU_AVX2 inline __m256i Div255Wide(__m256i v) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(v, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

// ShadeTwo over four pixels.
template <int BLEND>
GPU_AVX2 inline __m256i ShadeFourWide(__m256i texels, __m256i factor, __m256i destination) {
    __m256i color = Div255Wide(_mm256_mullo_epi16(texels, factor));
    if (BLEND == VECTOR_OPAQUE) return color;
    __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(color, 0xFF), 0xFF);
    if (BLEND == VECTOR_ADD) return Div255Wide(_mm256_mullo_epi16(color, alpha));
    __m256i rest = _mm256_sub_epi16(_mm256_set1_epi16(255), alpha);
    return Div255Wide(_mm256_add_epi16(_mm256_mullo_epi16(color, alpha), _mm256_mullo_epi16(destination, rest)));
}

// Eight pixels at a time; the last few (under eight) four at a time. The
// 256-bit unpacks and the pack work within each 128-bit half alike, so the
// pixels come back in their order.
template <int BLEND, bool SAMPLED>
GPU_AVX2 void RowWide(uint32_t* out, const uint32_t* texels, int count, const GpuShadeRowArgs* args) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i texelOr = _mm256_set1_epi32((int)args->texelOr), fill = _mm256_set1_epi32((int)args->fill);
    const __m256i factor = _mm256_unpacklo_epi8(_mm256_set1_epi32((int)args->factor), zero);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i t = SAMPLED ? _mm256_or_si256(_mm256_loadu_si256((const __m256i*)(texels + i)), texelOr) : texelOr;
        __m256i d =
            BLEND != VECTOR_OPAQUE ? _mm256_or_si256(_mm256_loadu_si256((const __m256i*)(out + i)), fill) : zero;
        __m256i low = ShadeFourWide<BLEND>(_mm256_unpacklo_epi8(t, zero), factor, _mm256_unpacklo_epi8(d, zero));
        __m256i high = ShadeFourWide<BLEND>(_mm256_unpackhi_epi8(t, zero), factor, _mm256_unpackhi_epi8(d, zero));
        __m256i pixels = _mm256_packus_epi16(low, high);
        if (BLEND == VECTOR_ADD) pixels = _mm256_adds_epu8(pixels, d);
        _mm256_storeu_si256((__m256i*)(out + i), _mm256_or_si256(pixels, fill));
    }
    if (i < count) RowBase<BLEND, SAMPLED>(out + i, SAMPLED ? texels + i : texels, count - i, args);
}

template <int BLEND>
GpuShadeRow FindOfBlend(int sampled, int wide) {
    if (wide) return sampled ? RowWide<BLEND, true> : RowWide<BLEND, false>;
    return sampled ? RowBase<BLEND, true> : RowBase<BLEND, false>;
}
#endif

}  // namespace

int GpuHasAvx2(void) {
#if defined(__SSE2__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return 0;
#endif
}

GpuShadeRow GpuFindShadeRow(int blend, int sampled, int wide) {
#if defined(__SSE2__)
    switch (blend) {
    case VECTOR_USUAL:
        return FindOfBlend<VECTOR_USUAL>(sampled, wide);
    case VECTOR_ADD:
        return FindOfBlend<VECTOR_ADD>(sampled, wide);
    default:
        return FindOfBlend<VECTOR_OPAQUE>(sampled, wide);
    }
#else
    (void)blend, (void)sampled, (void)wide;
    return nullptr;
#endif
}
