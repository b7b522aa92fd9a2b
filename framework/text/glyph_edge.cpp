#include "framework/text/glyph_edge.h"

#include <cstring>

namespace {

struct BrushRect {
    int halfWidth, halfHeight;
};

// A brush as the rectangles (centred) whose union it is.
struct Brush {
    BrushRect rects[3];
    int count;
};

// Sizes 2 to 4 are round: .###. over ##### x 3 over .###. is 3 x 5 with
// 5 x 3, and so on; from 5 on the brush is the full square.
Brush BrushOf(int e) {
    switch (e) {
    case 2: return {{{1, 2}, {2, 1}}, 2};
    case 3: return {{{0, 3}, {2, 2}, {3, 0}}, 3};
    case 4: return {{{2, 4}, {3, 3}, {4, 2}}, 3};
    default: return {{{e, e}}, 1};
    }
}

// How far the brush reaches left and right in row dy.
int RowHalfWidth(const Brush& brush, int dy) {
    int distance = dy < 0 ? -dy : dy, half = -1;
    for (int i = 0; i < brush.count; ++i) {
        const BrushRect& r = brush.rects[i];
        if (r.halfHeight >= distance && r.halfWidth > half) half = r.halfWidth;
    }
    return half;
}

inline uint8_t Combine(int old, int v, int mode) {
    if (mode == EDGE_KEEP_LARGER) return (uint8_t)(v - 1 > old ? v - 1 : old);
    return (uint8_t)((256 - (16 - old) * (16 - v)) / 16);
}

inline uint8_t Larger(uint8_t a, uint8_t b) { return a > b ? a : b; }

// out[i] = the largest of in[i - r .. i + r], zero beyond the ends, as the
// larger of two runs that cover the window between them.
void SlidingMax(const uint8_t* in, int n, int r, uint8_t* out, uint8_t* line) {
    int window = 2 * r + 1, length = n + 2 * r;
    memset(line, 0, (size_t)r);
    memcpy(line + r, in, (size_t)n);
    memset(line + r + n, 0, (size_t)r);
    int run = 1;
    for (; run * 2 <= window; run *= 2) {
        for (int i = 0; i + run < length; ++i) line[i] = Larger(line[i], line[i + run]);
    }
    for (int i = 0; i < n; ++i) out[i] = Larger(line[i], line[i + window - run]);
}

// Edge size 1: the four neighbours of each body pixel, not the pixel itself.
void GrowByNeighbours(const uint8_t* body, uint8_t* edge, int pitch, int width, int height, int mode) {
    static const int kSteps[4][2] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int v = body[y * pitch + x];
            if (v == 0) continue;
            for (const auto& step : kSteps) {
                int tx = x + step[0], ty = y + step[1];
                if (tx < 0 || ty < 0 || tx >= width || ty >= height) continue;
                uint8_t* target = &edge[ty * pitch + tx];
                *target = Combine(*target, v, mode);
            }
        }
    }
}

// reach = the largest body level under the brush of every pixel. tall
// holds the rows filtered along their length with r blank rows above and
// below, and is then filtered down its columns a whole row at a time.
void BrushMaximum(const uint8_t* body, int pitch, int width, int height, const Brush& brush, uint8_t* reach,
                  uint8_t* tall, uint8_t* line) {
    memset(reach, 0, (size_t)width * height);
    for (int i = 0; i < brush.count; ++i) {
        const BrushRect& r = brush.rects[i];
        int rows = height + 2 * r.halfHeight, window = 2 * r.halfHeight + 1;
        memset(tall, 0, (size_t)width * r.halfHeight);
        memset(tall + (size_t)width * (r.halfHeight + height), 0, (size_t)width * r.halfHeight);
        for (int y = 0; y < height; ++y) {
            SlidingMax(body + y * pitch, width, r.halfWidth, tall + (size_t)(y + r.halfHeight) * width, line);
        }
        int run = 1;
        for (; run * 2 <= window; run *= 2) {
            for (int y = 0; y + run < rows; ++y) {
                uint8_t* a = tall + (size_t)y * width;
                const uint8_t* b = a + (size_t)run * width;
                for (int x = 0; x < width; ++x) a[x] = Larger(a[x], b[x]);
            }
        }
        for (int y = 0; y < height; ++y) {
            const uint8_t* a = tall + (size_t)y * width;
            const uint8_t* b = tall + (size_t)(y + window - run) * width;
            uint8_t* out = reach + (size_t)y * width;
            for (int x = 0; x < width; ++x) out[x] = Larger(out[x], Larger(a[x], b[x]));
        }
    }
}

// The body pixels under the brush of (x, y), combined in their order. Only
// grey levels are there (a full one would have made the edge full), found
// through next[], the first non-zero column at or after each column.
uint8_t CombineUnderBrush(const uint8_t* body, int pitch, int width, int height, const Brush& brush, int e,
                          const uint16_t* next, int x, int y) {
    int old = 0;
    for (int dy = -e; dy <= e; ++dy) {
        int row = y + dy;
        if (row < 0 || row >= height) continue;
        int half = RowHalfWidth(brush, dy);
        int from = x - half < 0 ? 0 : x - half, to = x + half >= width ? width - 1 : x + half;
        const uint16_t* rowNext = next + row * (width + 1);
        for (int c = rowNext[from]; c <= to; c = rowNext[c + 1]) old = Combine(old, body[row * pitch + c], EDGE_COMBINE);
    }
    return (uint8_t)old;
}

// next[] of every row: the first column at or after each with a non-zero
// body level; `width` when there is none.
void BuildNextColumns(const uint8_t* body, int pitch, int width, int height, uint16_t* next) {
    for (int y = 0; y < height; ++y) {
        uint16_t* rowNext = next + y * (width + 1);
        rowNext[width] = (uint16_t)width;
        for (int x = width - 1; x >= 0; --x) rowNext[x] = body[y * pitch + x] != 0 ? (uint16_t)x : rowNext[x + 1];
    }
}

}  // namespace

int GlyphEdgeScratchSize(int cell) { return 5 * cell * cell + 16 * cell + 16; }

// Work memory: the next-column table (2 bytes per pixel and row end), the
// brush maximum, the tall filter rows (up to twice the cell) and one line.
void GrowGlyphEdge(const uint8_t* body, uint8_t* edge, int pitch, int width, int height, int e, int mode,
                   uint8_t* scratch) {
    if (width <= 0 || height <= 0) return;
    if (e == 1) {
        GrowByNeighbours(body, edge, pitch, width, height, mode);
        return;
    }
    Brush brush = BrushOf(e);
    uint16_t* next = (uint16_t*)scratch;
    uint8_t* reach = scratch + 2 * (size_t)(width + 1) * height;
    uint8_t* tall = reach + (size_t)width * height;
    uint8_t* line = tall + (size_t)width * (height + 2 * e);
    BrushMaximum(body, pitch, width, height, brush, reach, tall, line);
    if (mode == EDGE_KEEP_LARGER) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                int m = reach[y * width + x];
                edge[y * pitch + x] = (uint8_t)(m > 0 ? m - 1 : 0);
            }
        }
        return;
    }
    int nextBuilt = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int m = reach[y * width + x];
            if (m == 16) {
                edge[y * pitch + x] = 16;
            } else if (m > 0) {
                // Grey levels only (never for 1-bit glyphs): the table is made on first need.
                if (!nextBuilt) BuildNextColumns(body, pitch, width, height, next);
                nextBuilt = 1;
                edge[y * pitch + x] = CombineUnderBrush(body, pitch, width, height, brush, e, next, x, y);
            }
        }
    }
}
