// The blend table (one row per blend mode) and the texture stage
// configurations the draws choose from.
#pragma once

#include <cstdint>

enum { BLEND_MODE_COUNT = 12, BLEND_ROW_HARDWARE_SUBTRACT = 12, NOT_SET = -1 };
// A mode beyond the public ones: it adds as ZV_BLEND_ADD does, and the
// subtraction drawn without a blend operation (invert, add, invert) uses it.
enum { BLEND_MODE_SECOND_ADD = 5 };
// Modes beyond the public ones with a row of their own: a second form of
// ZV_BLEND_NONE, and one that leaves the destination as it is.
enum { BLEND_MODE_SECOND_NONE = 6, BLEND_MODE_KEEP_DESTINATION = 8 };

struct BlendRow {
    int destinationBlend;   // D3DBLEND value or NOT_SET
    int sourceBlend;
    int stageVariant;       // 0, or 1 and 2 for the configurations with a second stage
    int blendOperation;
};

enum { STAGE_CONFIG_COUNT = 30, STAGES_PER_CONFIG = 7 };

// A stage's states; NOT_SET leaves a state as it is.
struct StageEntry {
    int texCoordIndex;
    int16_t alphaArg1, alphaArg2, alphaOp;
    int16_t colorArg1, colorArg2, colorOp;
    int reserved;
};

extern const BlendRow kBlendTable[BLEND_MODE_COUNT + 1];
extern const StageEntry kStageConfigTable[STAGE_CONFIG_COUNT][STAGES_PER_CONFIG];

// c is 1 when the texture's alpha is blended, 2 when it is tested (or the
// depth test is on), else 0.
int StageConfigIndex(int c, int alphaFromDiffuse, int colorFromDiffuse, int withBlendSource, int stageVariant);
