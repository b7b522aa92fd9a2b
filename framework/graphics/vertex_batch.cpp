/*
 * Collects pre-transformed vertices for 2D quads in the shared g_VertexBatch and draws them with
 * one user-pointer draw call. Each Append function gets six slots in the current vertex type's
 * buffer from MakeRoomForQuad, which flushes first when the pending primitive type differs or the
 * buffer would fill. SelectVertexType flushes before changing the type. FlushVertexBatch opens a
 * scene if none is open, takes the FVF, buffer and stride from tables indexed by vertexType, and
 * empties the batch. ResetVertexBatch fills the fields that the appends never write, so it has to
 * run before quads are appended.
 */
#include "framework/graphics/vertex_batch.h"

#include "framework/core/system_state.h"
#include "framework/graphics/device_state.h"
#include "framework/graphics/graphics_state.h"
#include "platform/gpu/gpu.h"

VertexBatch g_VertexBatch;

// The three tables are indexed by vertexType (0 plain, 1 textured, 2 two textures), so their
// entries must stay in the enum's order.
static const uint32_t kFvfOfType[3] = {D3DFVF_XYZRHW | D3DFVF_DIFFUSE, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1,
                                       D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2};
static const int kCapacityOfType[3] = {PLAIN_CAPACITY, TEXTURED_CAPACITY, TWO_TEXTURE_CAPACITY};
static const uint32_t kStrideOfType[3] = {sizeof(PlainVertex), sizeof(TexturedVertex), sizeof(TwoTextureVertex)};

// Any type other than plain or textured reads the two-texture buffer.
static const void* BufferOfType(int vertexType) {
    if (vertexType == VERTEX_PLAIN) return g_VertexBatch.plain;
    if (vertexType == VERTEX_TEXTURED) return g_VertexBatch.textured;
    return g_VertexBatch.twoTextures;
}

// Turns a vertex count into the primitive count the draw call takes. For example, 12 triangle-list
// vertices give 4 triangles and 5 strip vertices give 3. Leftover vertices that make no whole
// primitive are not counted, and an unknown type gives 0.
uint32_t PrimitiveCountOf(uint32_t primitiveType, int n) {
    switch (primitiveType) {
    case D3DPT_POINTLIST: return (uint32_t)n;
    case D3DPT_LINELIST: return (uint32_t)(n / 2);
    case D3DPT_LINESTRIP: return n > 1 ? (uint32_t)(n - 1) : 0;
    case D3DPT_TRIANGLELIST: return (uint32_t)(n / 3);
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return n > 2 ? (uint32_t)(n - 2) : 0;
    default: return 0;
    }
}

// Opens a scene at most once. The flag stays clear when BeginScene fails, so the next flush tries
// again.
void BeginSceneIfNeeded(void) {
    if (g_Devices.device == nullptr || g_DeviceCache.sceneOpen) return;
    if (GpuDeviceBeginScene(g_Devices.device) == D3D_OK) g_DeviceCache.sceneOpen = 1;
}

// The flag is cleared even when there is no device, so a lost device never leaves a scene counted
// as open.
void EndSceneIfBegun(void) {
    if (!g_DeviceCache.sceneOpen) return;
    if (g_Devices.device != nullptr) GpuDeviceEndScene(g_Devices.device);
    g_DeviceCache.sceneOpen = 0;
}

void FlushVertexBatch(void) {
    VertexBatch* batch = &g_VertexBatch;
    // With no device, after a quit request, or while suppressed, nothing is drawn, but pending is
    // still zeroed below, so those vertices are dropped rather than kept.
    if (batch->pending > 0 && g_Devices.device != nullptr && !g_System.window.quit) {
        BeginSceneIfNeeded();
        if (!batch->suppressed) {
            SetFvfCached(kFvfOfType[batch->vertexType]);
            GpuDeviceDrawPrimitiveUP(g_Devices.device, batch->primitiveType,
                                     PrimitiveCountOf(batch->primitiveType, batch->pending),
                                     BufferOfType(batch->vertexType), kStrideOfType[batch->vertexType]);
        }
    }
    batch->pending = 0;
}

void ResetVertexBatch(void) {
    VertexBatch* batch = &g_VertexBatch;
    // z 0 and rhw 1 are written once for every slot. Appends overwrite z but never rhw or
    // specular, so these values hold for every later quad.
    for (PlainVertex& v : batch->plain) v.z = 0.0f, v.rhw = 1.0f;
    for (TexturedVertex& v : batch->textured) v.z = 0.0f, v.rhw = 1.0f;
    for (TwoTextureVertex& v : batch->twoTextures) v.z = 0.0f, v.rhw = 1.0f, v.specular = 0xFFFFFFFFu;
    batch->vertexType = VERTEX_TEXTURED;
    batch->primitiveType = D3DPT_TRIANGLELIST;
    batch->pending = 0;
    batch->suppressed = 0;
}

void SelectVertexType(int vertexType) {
    // The flush has to come first because the pending vertices sit in the old type's buffer and
    // are drawn with its FVF and stride.
    if (g_VertexBatch.vertexType == vertexType) return;
    FlushVertexBatch();
    g_VertexBatch.vertexType = vertexType;
}

// Room for six more triangle-list vertices, flushing what is pending when
// it is of another primitive type or the buffer would be full.
static int MakeRoomForQuad(void) {
    VertexBatch* batch = &g_VertexBatch;
    // Flushes when the six would reach or pass the capacity. Pending grows in steps of 6, so for
    // textured vertices 2334 + 6 = 2340 triggers a flush, and that buffer holds at most 2334
    // vertices.
    if ((batch->pending > 0 && batch->primitiveType != D3DPT_TRIANGLELIST) ||
        batch->pending + 6 >= kCapacityOfType[batch->vertexType]) {
        FlushVertexBatch();
    }
    // Set only after the flush, so a pending batch of another primitive type is drawn as that type
    // first.
    batch->primitiveType = D3DPT_TRIANGLELIST;
    int first = batch->pending;
    batch->pending += 6;
    return first;
}

// Triangles (0, 1, 2) and (3, 2, 1) of the corners; flat shading takes each
// triangle's color from its first vertex, so only those two get the diffuse.
static const int kQuadOrder[6] = {0, 1, 2, 3, 2, 1};

void AppendTexturedQuad(const QuadCorner corners[4], uint32_t diffuse) {
    float z = g_DrawSettings.z2D;
    // The capacity check in MakeRoomForQuad uses batch->vertexType, so the textured type must
    // already be selected when this writes the textured buffer.
    TexturedVertex* v = g_VertexBatch.textured + MakeRoomForQuad();
    for (int i = 0; i < 6; ++i) {
        const QuadCorner* c = &corners[kQuadOrder[i]];
        v[i].x = c->x;
        v[i].y = c->y;
        v[i].z = z;
        v[i].u = c->u;
        v[i].v = c->v;
    }
    v[0].diffuse = diffuse;
    v[3].diffuse = diffuse;
}

void AppendTwoTextureQuad(const QuadCorner corners[4], const SourceCorner sources[4], uint32_t diffuse) {
    float z = g_DrawSettings.z2D;
    TwoTextureVertex* v = g_VertexBatch.twoTextures + MakeRoomForQuad();
    for (int i = 0; i < 6; ++i) {
        const QuadCorner* c = &corners[kQuadOrder[i]];
        const SourceCorner* s = &sources[kQuadOrder[i]];
        v[i].x = c->x;
        v[i].y = c->y;
        v[i].z = z;
        v[i].u1 = s->u;
        v[i].v1 = s->v;
        v[i].u2 = c->u;
        v[i].v2 = c->v;
    }
    v[0].diffuse = diffuse;
    v[3].diffuse = diffuse;
}

void AppendPlainQuad(float left, float top, float right, float bottom, uint32_t diffuse) {
    // The corners follow the same left-top, right-top, left-bottom, right-bottom order as
    // QuadCorner arrays, so kQuadOrder applies here as well.
    const float xs[4] = {left, right, left, right}, ys[4] = {top, top, bottom, bottom};
    float z = g_DrawSettings.z2D;
    PlainVertex* v = g_VertexBatch.plain + MakeRoomForQuad();
    for (int i = 0; i < 6; ++i) {
        v[i].x = xs[kQuadOrder[i]];
        v[i].y = ys[kQuadOrder[i]];
        v[i].z = z;
    }
    v[0].diffuse = diffuse;
    v[3].diffuse = diffuse;
}
