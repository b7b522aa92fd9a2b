// Text on the software path under the blend modes, on a 16-bit and a 32-bit
// screen: every drawn pixel against the blend formula applied to the
// glyph's coverage (from the platform font's own bitmaps), the transparent
// color of the plain work image stepping around the text colors, and the
// draw area cutting through the string.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "framework/graphics/device_state.h"
#include "framework/graphics/graphics_state.h"
#include "framework/graphics/screen_control.h"
#include "framework/graphics/software_screen.h"
#include "framework/text/font_handles.h"
#include "framework/text/string_drawing.h"
#include "graphics_test_support.h"
#include "text_test_support.h"
#include "zavik/zavik.h"

namespace {

const char kText[] = "再生 Ag";
const int kCheckWidth = 160, kCheckHeight = 32;

// A result channel (0..1) from destination d, source s, coverage c and
// blend parameter p (all 0..1).
using Formula = std::function<double(double d, double s, double c, double p)>;

double Over(double d, double s, double c, double) { return d + (s - d) * c; }
double Alpha(double d, double s, double c, double p) { return d + (s - d) * c * p; }

struct ModeRow {
    int mode, param;
    Formula result;
};

const ModeRow kModes[] = {
    {0, 0, Over},
    {1, 128, Alpha},
    {1, 255, Alpha},
    {2, 200, [](double d, double s, double c, double p) { return std::min(1.0, d + s * c * p); }},
    {3, 200, [](double d, double s, double c, double p) { return std::max(0.0, d - s * c * p); }},
    {4, 0, [](double d, double s, double c, double) { return d * (1 - c + c * s); }},
    {9, 0, [](double d, double s, double c, double) { return d + (s * (1 - d) - d) * c; }},
    {6, 40, Over},
};

struct Rgb {
    int r, g, b;
};

// Starts the software path at the parameter's depth.
class SoftwareTextBlend : public ::testing::TestWithParam<int> {
protected:
    SoftwareTextBlend() : graphics(0, 1, 640, 480, GetParam()) {}
    StartedGraphics graphics;

    void SetUp() override {
        ASSERT_EQ(graphics.initResult, 0);
        ASSERT_EQ(g_Screen.direct3DInUse, 0);
        ASSERT_EQ(Screen()->base->kind, GetParam() == 16 ? MEMIMG_R5G6B5 : MEMIMG_X8R8G8B8);
    }

    static MemImgHeader* Screen() { return g_SoftwareScreen.drawImage; }

    static uint32_t Raw(int x, int y) {
        const MemImgHeader* s = Screen();
        uint32_t v = 0;
        memcpy(&v, s->pixels + (size_t)y * s->base->pitch + (size_t)x * s->base->format->pixelByteSize,
               s->base->format->pixelByteSize);
        return v;
    }

    // A color as the screen holds it, read back in 8-bit channels.
    static Rgb OnScreen(Rgb c) {
        Rgb out;
        const ColorFormat* f = Screen()->base->format;
        SplitColorByFormat(f, ColorFromFormat(f, c.r, c.g, c.b, 255), &out.r, &out.g, &out.b, nullptr);
        return out;
    }

    void FillScreen(Rgb c) { FillMemImg(Screen(), nullptr, ColorFromFormat(Screen()->base->format, c.r, c.g, c.b, 255)); }

    // Every pixel of the checked area: inside the draw area the formula on
    // the coverage of the text drawn at (x, y), outside it the background.
    void ExpectBlended(const TextMask& coverage, int x, int y, Rgb background, Rgb color, const Formula& result,
                       int param, MemImgRect area) {
        const ColorFormat* f = Screen()->base->format;
        Rgb d = OnScreen(background), s = OnScreen(color);
        const uint32_t masks[3] = {f->redMask, f->greenMask, f->blueMask};
        const int shifts[3] = {f->redShift, f->greenShift, f->blueShift}, widths[3] = {f->redWidth, f->greenWidth, f->blueWidth};
        const int dc[3] = {d.r, d.g, d.b}, sc[3] = {s.r, s.g, s.b};
        int covered = 0;
        for (int py = 0; py < kCheckHeight; ++py) {
            for (int px = 0; px < kCheckWidth; ++px) {
                int cx = px - x, cy = py - y;
                bool inArea = px >= area.left && px < area.right && py >= area.top && py < area.bottom;
                bool inText = cx >= 0 && cy >= 0 && cx < coverage.width && cy < coverage.height;
                double c = inArea && inText ? coverage.at(cx, cy) / 255.0 : 0.0;
                covered += c > 0;
                uint32_t raw = Raw(px, py);
                for (int i = 0; i < 3; ++i) {
                    double top = (1 << widths[i]) - 1;
                    double want = result(dc[i] / 255.0, sc[i] / 255.0, c, param / 255.0) * top;
                    double got = (raw & masks[i]) >> shifts[i];
                    ASSERT_NEAR(got, want, 1.0) << px << "," << py << " channel " << i << " coverage " << c;
                }
            }
        }
        EXPECT_GT(covered, 30);
    }

    // Draws kText at (x, y) in the mode and checks the whole area.
    void DrawAndCheck(int font, int antiAliased, const ModeRow& row, int x, int y, MemImgRect area) {
        const Rgb background = {90, 160, 200}, color = {250, 100, 40};
        FillScreen(background);
        SetDrawRegion(area.left, area.top, area.right, area.bottom);
        SetBlendMode(row.mode, row.param);
        EXPECT_EQ(DrawTextWithFont(x, y, kText, MakeColor(color.r, color.g, color.b), font, 0), 0);
        SetBlendMode(ZV_BLEND_NONE, 255);
        TextMask coverage = ExpectedTextCoverage(kText, 16, 6, kCheckWidth, kCheckHeight, antiAliased);
        ExpectBlended(coverage, x, y, background, color, row.result, row.param, area);
        // The draw area and the tint are back as they were.
        EXPECT_EQ(g_ScreenControl.areaLeft, area.left);
        EXPECT_EQ(g_ScreenControl.areaRight, area.right);
        EXPECT_EQ(g_ScreenControl.areaBottom, area.bottom);
        EXPECT_EQ(g_DrawSettings.tintRed, 255);
    }
};

TEST_P(SoftwareTextBlend, EveryModeGivesItsFormulaOfTheGlyphCoverage) {
    int width, height;
    QueryScreenSize(&width, &height);
    for (int type : {0, 2}) {
        int font = CreateFontToHandle(nullptr, 16, 6, type, -1, -1, 0, -1, -1);
        ASSERT_GE(font, 0);
        ASSERT_EQ(GetFontRecord(font)->useTexture, 0);
        for (const ModeRow& row : kModes) {
            SCOPED_TRACE(testing::Message() << "type " << type << " mode " << row.mode << " param " << row.param);
            DrawAndCheck(font, type == 2, row, 3, 2, {0, 0, width, height});
        }
        DeleteFontHandle(font);
    }
}

// The draw area cuts glyphs on all four sides; a string that starts left
// of the screen still shows its part inside.
TEST_P(SoftwareTextBlend, TheDrawAreaCutsTheBlendedString) {
    struct Case {
        int x, y;
        MemImgRect area;
    };
    const Case cases[] = {{3, 2, {7, 5, 52, 14}}, {-9, 0, {0, 0, 60, 32}}, {20, -4, {25, 0, 640, 9}}};
    for (int type : {0, 2}) {
        int font = CreateFontToHandle(nullptr, 16, 6, type, -1, -1, 0, -1, -1);
        ASSERT_GE(font, 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "type " << type << " at " << c.x << "," << c.y);
            DrawAndCheck(font, type == 2, kModes[1], c.x, c.y, c.area);
        }
        DeleteFontHandle(font);
    }
}

// Plain text goes through a work image whose transparent color must differ
// from the encoded text and edge colors: it steps up from its current value
// past both, and keeps a value that is free.
TEST_P(SoftwareTextBlend, TheWorkImagesTransparentColorStepsPastTheTextColors) {
    int font = CreateFontToHandle(nullptr, 16, 6, 0, -1, -1, 0, -1, -1);
    ASSERT_GE(font, 0);
    MemImgBase* work = g_SoftwareScreen.plainTemplate.base;
    // Black text is raw 0; this edge color is raw 1 on both depths.
    uint32_t black = MakeColor(0, 0, 0), edge = MakeColor(0, 0, GetParam() == 16 ? 8 : 1);
    const Rgb background = {90, 160, 200};
    struct Case {
        uint32_t start, after;
    };
    for (const Case& c : {Case{0, 2}, Case{1, 2}, Case{5, 5}}) {
        SCOPED_TRACE(c.start);
        work->transparentColor = c.start;
        FillScreen(background);
        SetBlendMode(ZV_BLEND_ALPHA, 128);
        EXPECT_EQ(DrawTextWithFont(3, 2, kText, black, font, edge), 0);
        SetBlendMode(ZV_BLEND_NONE, 255);
        EXPECT_EQ(work->transparentColor, c.after);
        TextMask coverage = ExpectedTextCoverage(kText, 16, 6, kCheckWidth, kCheckHeight, 0);
        ExpectBlended(coverage, 3, 2, background, {0, 0, 0}, Alpha, 128, {0, 0, 640, 480});
    }
    DeleteFontHandle(font);
}

INSTANTIATE_TEST_SUITE_P(Depths, SoftwareTextBlend, ::testing::Values(16, 32),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Bits" + std::to_string(info.param);
                         });

}  // namespace
