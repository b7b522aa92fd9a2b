// Triangles with a corner too far out for the rasterizer's edge arithmetic
// are cut to a box a little larger than the target (Sutherland-Hodgman),
// and the polygon left is drawn as a fan. A new corner takes the values
// the spans would have found at its place: depth and rhw linear across the
// screen, the other attributes linear over rhw when the corners' rhw
// differ. The box is the target's, never the band's, so a split call cuts
// its triangles exactly as one thread does.
#include <cmath>
#include <limits>

#include "platform/gpu/gpu_internal.h"

namespace {

// Beyond the target on every side: the cut edges never reach a pixel.
constexpr double BOX_MARGIN = 64;
// A triangle cut by four lines has at most seven corners.
enum { MOST_CORNERS = 8 };

// Wild rhw values may carry an attribute past what a float holds.
float ToFloat(double value) {
    const double most = std::numeric_limits<float>::max();
    return (float)(value > most ? most : value < -most ? -most : value);
}

uint32_t MixColor(uint32_t a, uint32_t b, double t, double wa, double wb, double w) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        double ca = (double)(a >> shift & 0xFF) * wa, cb = (double)(b >> shift & 0xFF) * wb;
        double c = (ca + (cb - ca) * t) / w;
        out |= (uint32_t)(!(c >= 0) ? 0 : c > 255 ? 255 : c + 0.5) << shift;
    }
    return out;
}

// The point t of the way from a to b.
GpuRasterVertex Between(const GpuRasterVertex& a, const GpuRasterVertex& b, double t, int perspective, int gouraud) {
    GpuRasterVertex out = a;
    out.x = (float)(a.x + (b.x - (double)a.x) * t);
    out.y = (float)(a.y + (b.y - (double)a.y) * t);
    out.z = (float)(a.z + (b.z - (double)a.z) * t);
    double rhw = a.rhw + (b.rhw - (double)a.rhw) * t;
    out.rhw = (float)rhw;
    double wa = perspective ? a.rhw : 1.0, wb = perspective ? b.rhw : 1.0, w = perspective ? rhw : 1.0;
    for (int set = 0; set < 2; ++set) {
        out.u[set] = ToFloat((a.u[set] * wa + (b.u[set] * wb - a.u[set] * wa) * t) / w);
        out.v[set] = ToFloat((a.v[set] * wa + (b.v[set] * wb - a.v[set] * wa) * t) / w);
    }
    if (gouraud) {
        out.diffuse = MixColor(a.diffuse, b.diffuse, t, wa, wb, w);
        out.specular = MixColor(a.specular, b.specular, t, wa, wb, w);
    }
    return out;
}

double Along(const GpuRasterVertex& p, int axis) { return axis == 0 ? p.x : p.y; }

// Keeps the part of the polygon where side * coordinate <= side * bound.
int CutPolygon(const GpuRasterVertex* in, int count, int axis, double bound, double side, GpuRasterVertex* out,
               int perspective, int gouraud) {
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const GpuRasterVertex& a = in[i];
        const GpuRasterVertex& b = in[(i + 1) % count];
        double da = side * (Along(a, axis) - bound), db = side * (Along(b, axis) - bound);
        if (da <= 0) out[kept++] = a;
        if ((da < 0 && db > 0) || (da > 0 && db < 0)) {
            GpuRasterVertex cut = Between(a, b, da / (da - db), perspective, gouraud);
            // Exactly on the line, whatever the rounding.
            (axis == 0 ? cut.x : cut.y) = (float)bound;
            out[kept++] = cut;
        }
    }
    return kept;
}

}  // namespace

void GpuRasterFarTriangle(const GpuRasterState* state, const GpuRasterVertex* const* v) {
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(v[i]->x) || !std::isfinite(v[i]->y)) return;
    }
    int perspective = !(v[0]->rhw == v[1]->rhw && v[1]->rhw == v[2]->rhw);
    int gouraud = state->shadeMode != D3DSHADE_FLAT;
    GpuRasterVertex polygon[2][MOST_CORNERS] = {{*v[0], *v[1], *v[2]}};
    // Flat shading takes the first corner's colors, whichever corner of the
    // fan comes first.
    if (!gouraud) {
        for (int i = 1; i < 3; ++i) {
            polygon[0][i].diffuse = v[0]->diffuse, polygon[0][i].specular = v[0]->specular;
        }
    }
    int count = 3, current = 0;
    const double bounds[4] = {-BOX_MARGIN, -BOX_MARGIN, state->target->width + BOX_MARGIN,
                              state->target->height + BOX_MARGIN};
    for (int line = 0; line < 4 && count >= 3; ++line) {
        count = CutPolygon(polygon[current], count, line % 2, bounds[line], line < 2 ? -1.0 : 1.0,
                           polygon[1 - current], perspective, gouraud);
        current = 1 - current;
    }
    // The fan keeps the triangle's winding, so culling sees it the same.
    const GpuRasterVertex* corners = polygon[current];
    for (int i = 1; i + 1 < count; ++i) GpuRasterTriangle(state, &corners[0], &corners[i], &corners[i + 1]);
}
