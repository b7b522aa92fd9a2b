#include "framework/graphics/blend_tables.h"

#include "platform/gpu/gpu.h"

const BlendRow kBlendTable[BLEND_MODE_COUNT + 1] = {
    {NOT_SET, NOT_SET, 0, D3DBLENDOP_ADD},                            // 0 no blending
    {D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA, 0, D3DBLENDOP_ADD},     // 1 alpha blending
    {D3DBLEND_ONE, D3DBLEND_SRCALPHA, 0, D3DBLENDOP_ADD},             // 2 additive
    {D3DBLEND_ZERO, D3DBLEND_INVDESTCOLOR, 0, D3DBLENDOP_ADD},        // 3 subtractive (inverts)
    {D3DBLEND_SRCCOLOR, D3DBLEND_ZERO, 0, D3DBLENDOP_ADD},            // 4 multiply
    {D3DBLEND_ONE, D3DBLEND_SRCALPHA, 0, D3DBLENDOP_ADD},             // 5 additive
    {NOT_SET, NOT_SET, 0, D3DBLENDOP_ADD},                            // 6 no blending
    {NOT_SET, NOT_SET, 0, D3DBLENDOP_ADD},                            // 7 no blending
    {D3DBLEND_ONE, D3DBLEND_ZERO, 0, D3DBLENDOP_ADD},                 // 8 destination unchanged
    {D3DBLEND_ZERO, D3DBLEND_INVDESTCOLOR, 0, D3DBLENDOP_ADD},        // 9 inversion
    {D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA, 2, D3DBLENDOP_ADD},     // 10 alpha blending, variant 2
    {D3DBLEND_SRCCOLOR, D3DBLEND_ZERO, 1, D3DBLENDOP_ADD},            // 11 multiply, variant 1
    {D3DBLEND_ONE, D3DBLEND_SRCALPHA, 0, D3DBLENDOP_REVSUBTRACT},     // 12 hardware subtraction
};

// One stage: coordinates, alpha op (arg1, arg2), color op (arg1, arg2).
#define STAGE(coords, aop, a1, a2, cop, c1, c2) \
    {coords, (int16_t)(a1), (int16_t)(a2), (int16_t)(aop), (int16_t)(c1), (int16_t)(c2), (int16_t)(cop), 0}
#define OFF STAGE(0, D3DTOP_DISABLE, NOT_SET, NOT_SET, D3DTOP_DISABLE, NOT_SET, NOT_SET)

#define TEX D3DTA_TEXTURE
#define DIF D3DTA_DIFFUSE
#define CUR D3DTA_CURRENT
#define TFA D3DTA_TFACTOR
#define SPE D3DTA_SPECULAR
#define SEL1 D3DTOP_SELECTARG1
#define SEL2 D3DTOP_SELECTARG2
#define MOD D3DTOP_MODULATE

// Stage 0 of configurations 0-11: color from the texture (or modulated by
// the diffuse), alpha from the diffuse, the texture or both.
#define COLOR_TEX SEL1, TEX, NOT_SET
#define COLOR_MOD MOD, TEX, DIF
#define ALPHA_DIF SEL2, NOT_SET, DIF
#define ALPHA_TEX SEL1, TEX, NOT_SET
#define ALPHA_MOD MOD, TEX, DIF
#define ONE_STAGE(alpha, color) {STAGE(0, alpha, color), OFF, OFF, OFF, OFF, OFF, OFF}

// Configurations 12-23 draw with a blend source graphic: stage 0 adds the
// factor's alpha to the blend source's alpha (coordinates 0), stage 1 draws
// the graphic (coordinates 1) with its color rule and its alpha modulated
// by the current one. A graphic whose alpha takes no part (c = 0) passes the
// current alpha on unchanged, as configurations 0-11 ignore it. c = 1 brings
// in the specular alpha, alphaFromDiffuse the diffuse alpha in a last stage.
#define BS0 STAGE(0, D3DTOP_ADD, TEX, TFA, SEL2, NOT_SET, DIF)
#define BS1_OPAQUE(...) STAGE(1, SEL2, TEX, CUR, __VA_ARGS__)
#define BS1(...) STAGE(1, MOD, TEX, CUR, __VA_ARGS__)
#define BS_SPEC STAGE(1, MOD, CUR, SPE, SEL1, CUR, NOT_SET)
#define BS_DIFF STAGE(1, MOD, CUR, DIF, SEL1, CUR, NOT_SET)
#define BLEND_SOURCE(graphic, third, fourth) {BS0, graphic, third, fourth, OFF, OFF, OFF}

// Configurations 24-29 add a stage 1 that blends the result toward the
// texture factor by its alpha.
#define VARIANT_STAGE STAGE(0, SEL1, CUR, NOT_SET, D3DTOP_BLENDCURRENTALPHA, CUR, TFA)
#define TWO_STAGES(alpha, color) {STAGE(0, alpha, color), VARIANT_STAGE, OFF, OFF, OFF, OFF, OFF}

const StageEntry kStageConfigTable[STAGE_CONFIG_COUNT][STAGES_PER_CONFIG] = {
    ONE_STAGE(ALPHA_DIF, COLOR_TEX),   // 0
    ONE_STAGE(ALPHA_TEX, COLOR_TEX),   // 1
    ONE_STAGE(ALPHA_TEX, COLOR_TEX),   // 2
    ONE_STAGE(ALPHA_DIF, COLOR_TEX),   // 3
    ONE_STAGE(ALPHA_MOD, COLOR_TEX),   // 4
    ONE_STAGE(ALPHA_MOD, COLOR_TEX),   // 5
    ONE_STAGE(ALPHA_DIF, COLOR_MOD),   // 6
    ONE_STAGE(ALPHA_TEX, COLOR_MOD),   // 7
    ONE_STAGE(ALPHA_TEX, COLOR_MOD),   // 8
    ONE_STAGE(ALPHA_DIF, COLOR_MOD),   // 9
    ONE_STAGE(ALPHA_MOD, COLOR_MOD),   // 10
    ONE_STAGE(ALPHA_MOD, COLOR_MOD),   // 11
    BLEND_SOURCE(BS1_OPAQUE(COLOR_TEX), OFF, OFF),     // 12
    BLEND_SOURCE(BS1(COLOR_TEX), BS_SPEC, OFF),        // 13
    BLEND_SOURCE(BS1(COLOR_TEX), OFF, OFF),            // 14
    BLEND_SOURCE(BS1_OPAQUE(COLOR_TEX), BS_DIFF, OFF), // 15
    BLEND_SOURCE(BS1(COLOR_TEX), BS_SPEC, BS_DIFF),    // 16
    BLEND_SOURCE(BS1(COLOR_TEX), BS_DIFF, OFF),        // 17
    BLEND_SOURCE(BS1_OPAQUE(COLOR_MOD), OFF, OFF),     // 18
    BLEND_SOURCE(BS1(COLOR_MOD), BS_SPEC, OFF),        // 19
    BLEND_SOURCE(BS1(COLOR_MOD), OFF, OFF),            // 20
    BLEND_SOURCE(BS1_OPAQUE(COLOR_MOD), BS_DIFF, OFF), // 21
    BLEND_SOURCE(BS1(COLOR_MOD), BS_SPEC, BS_DIFF),    // 22
    BLEND_SOURCE(BS1(COLOR_MOD), BS_DIFF, OFF),        // 23
    TWO_STAGES(ALPHA_DIF, COLOR_TEX),  // 24 = 0
    TWO_STAGES(ALPHA_TEX, COLOR_TEX),  // 25 = 1
    TWO_STAGES(ALPHA_TEX, COLOR_TEX),  // 26 = 2
    TWO_STAGES(ALPHA_DIF, COLOR_TEX),  // 27 = 3
    TWO_STAGES(ALPHA_MOD, COLOR_TEX),  // 28 = 4
    TWO_STAGES(ALPHA_MOD, COLOR_TEX),  // 29 = 5
};

int StageConfigIndex(int c, int alphaFromDiffuse, int colorFromDiffuse, int withBlendSource, int stageVariant) {
    int index = c + 3 * (alphaFromDiffuse + 2 * colorFromDiffuse + 4 * withBlendSource);
    // The variant stage works on an untinted picture; a tint keeps the plain
    // configuration.
    if (stageVariant != 0 && index < 6) return 24 + index;
    return index;
}
