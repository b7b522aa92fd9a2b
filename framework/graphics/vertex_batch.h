// The vertex batch: pre-transformed vertices collected in one of three
// fixed buffers and drawn with one DrawPrimitiveUP when something forces it
// (a state, texture or target change, a full buffer, another primitive type,
// a clear or a presentation).
#pragma once

#include <cstdint>

enum { VERTEX_PLAIN = 0, VERTEX_TEXTURED = 1, VERTEX_TWO_TEXTURES = 2 };
enum { PLAIN_CAPACITY = 3225, TEXTURED_CAPACITY = 2340, TWO_TEXTURE_CAPACITY = 1638 };

struct PlainVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
};
struct TexturedVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};
struct TwoTextureVertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u1, v1, u2, v2;
};
static_assert(sizeof(PlainVertex) == 20 && sizeof(TexturedVertex) == 28 && sizeof(TwoTextureVertex) == 40,
              "vertex strides");

struct VertexBatch {
    int vertexType;
    uint32_t primitiveType;
    int pending;
    int suppressed;     // set while the blend configuration cannot draw
    PlainVertex plain[PLAIN_CAPACITY];
    TexturedVertex textured[TEXTURED_CAPACITY];
    TwoTextureVertex twoTextures[TWO_TEXTURE_CAPACITY];
};

extern VertexBatch g_VertexBatch;

// One corner of a quad: position and texture coordinates.
struct QuadCorner {
    float x, y, u, v;
};
// The blend source's coordinates at a corner.
struct SourceCorner {
    float u, v;
};

void FlushVertexBatch(void);
void BeginSceneIfNeeded(void);
void EndSceneIfBegun(void);
// z, rhw and specular of every vertex; the batch starts on vertex type 1.
void ResetVertexBatch(void);
// Selects the vertex type of the following vertices (the batch is empty).
void SelectVertexType(int vertexType);
// Corners in the order left-top, right-top, left-bottom, right-bottom.
void AppendTexturedQuad(const QuadCorner corners[4], uint32_t diffuse);
// The same with the blend source's coordinates as the first pair and the
// graphic's as the second (stage 0 reads the blend source).
void AppendTwoTextureQuad(const QuadCorner corners[4], const SourceCorner sources[4], uint32_t diffuse);
void AppendPlainQuad(float left, float top, float right, float bottom, uint32_t diffuse);
// Primitives that n vertices of the type make.
uint32_t PrimitiveCountOf(uint32_t primitiveType, int vertexCount);
