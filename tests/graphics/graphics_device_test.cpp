// Graphics start-up and shutdown: the log lines of both drawing paths, the
// format choice decided by what the device answers, and the mode list.
#include <gtest/gtest.h>

#include "framework/core/system_state.h"
#include "framework/graphics/graphics_device.h"
#include "framework/graphics/graphics_state.h"
#include "framework/graphics/screen_mode.h"
#include "graphics_test_support.h"
#include "platform/gpu/gpu.h"
#include "platform/gpu/gpu_internal.h"
#include "platform/gpu/gpu_test_hooks.h"
#include "platform/window/display_modes.h"
#include "zavik/zavik.h"

namespace {

// Each expected line appears after the one before it.
void ExpectLinesInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
    // at is where the next search starts; it moves only past a line that was found, so one missing
    // line does not hide the lines after it.
    int at = 0;
    for (const std::string& text : expected) {
        int found = FindLine(lines, text, at);
        EXPECT_GE(found, 0) << "missing or out of order: " << text;
        if (found >= 0) at = found + 1;
    }
}

// Both drawing paths log these two lines first, whichever of them the start then takes.
const std::vector<std::string> kDirectDrawLines = {
    "DirectDraw オブジェクトの取得を行います....  成功",
    "引き続き初期化処理... 初期化に成功しました",
};

// The default start: windowed, with Direct3D allowed.
TEST(GraphicsDevice, Direct3DStartLogsEveryStepAndEveryFormat) {
    std::vector<std::string> lines;
    {
        StartedGraphics graphics;
        ASSERT_EQ(graphics.initResult, 0);
        EXPECT_EQ(IsDirect3D9InUse(), 1);
        // A windowed screen follows the desktop's depth.
        EXPECT_EQ(QueryColorBitDepth(), 32);
        EXPECT_EQ(g_TextureFormats.screen, (uint32_t)D3DFMT_X8R8G8B8);
        // With every DXT format unavailable, the DXT rows hold the alpha-test 16-bit and the alpha
        // 32-bit formats instead.
        EXPECT_EQ(g_TextureFormats.dxt[0], g_TextureFormats.alphaTest16);
        EXPECT_EQ(g_TextureFormats.dxt[4], g_TextureFormats.alpha32);
        EXPECT_EQ(g_TextureFormats.defaultTarget, g_TextureFormats.target32);
        EXPECT_EQ(g_Devices.depthWidth, 1024);
        EXPECT_EQ(g_Devices.depthHeight, 512);
        lines = GraphicsLogLines();
    }
    std::vector<std::string> expected = kDirectDrawLines;
    expected.insert(expected.end(), {
        "IDirect3D9 オブジェクトを取得します.... 成功",
        "IDirect3DDevice9 オブジェクトを取得します.... ソフトウエア頂点演算を使用します",
        "成功",
        "画面のフォーマットは D3DFMT_X8R8G8B8 です",
        "Ｚバッファのフォーマットは D3DFMT_D16 です",
        "16bit カラーフォーマットは D_D3DFMT_R5G6B5 です",
        "32bit カラーフォーマットは D_D3DFMT_X8R8G8B8 です",
        "アルファ付き 16bit カラーフォーマットは D_D3DFMT_A4R4G4B4 です",
        "アルファ付き 32bit カラーフォーマットは D_D3DFMT_A8R8G8B8 です",
        "アルファテスト用 16bit カラーフォーマットは D_D3DFMT_A1R5G5B5 です",
        "アルファテスト用 32bit カラーフォーマットは D_D3DFMT_A8R8G8B8 です",
        "ＤＸＴ１テクスチャフォーマットは使えません",
        "ＤＸＴ２テクスチャフォーマットは使えません",
        "ＤＸＴ３テクスチャフォーマットは使えません",
        "ＤＸＴ４テクスチャフォーマットは使えません",
        "ＤＸＴ５テクスチャフォーマットは使えません",
        "描画用 16bit カラーフォーマットは D_D3DFMT_R5G5B5 です",
        "描画用 32bit カラーフォーマットは D_D3DFMT_X8R8G8B8 です",
        "描画用アルファ付き 32bit カラーフォーマットは D_D3DFMT_A8R8G8B8 です",
        "Ｚバッファを作成します.... 成功",
        "プログラマブルシェーダーを使用しません",
    });
    ExpectLinesInOrder(lines, expected);
    // The adapter's driver line comes just before the screen format line; its text is the
    // driver's, so only its start and a field label are checked.
    int driver = FindLine(lines, "画面のフォーマットは D3DFMT_X8R8G8B8 です") - 1;
    ASSERT_GE(driver, 0);
    EXPECT_EQ(lines[driver].rfind("Driver:", 0), 0u) << lines[driver];
    EXPECT_NE(lines[driver].find("  Description:"), std::string::npos);
}

// With Direct3D switched off, the start runs only the DirectDraw steps.
TEST(GraphicsDevice, SoftwarePathWhenDirect3DIsSwitchedOff) {
    std::vector<std::string> lines;
    {
        StartedGraphics graphics(0);
        ASSERT_EQ(graphics.initResult, 0);
        EXPECT_EQ(IsDirect3D9InUse(), 0);
        EXPECT_NE(GetDirectDrawObject(), nullptr);
        // Switching Direct3D on once the library runs is refused.
        EXPECT_EQ(AllowDirect3D9(1), -1);
        lines = GraphicsLogLines();
    }
    ExpectLinesInOrder(lines, kDirectDrawLines);
    // No Direct3D step runs, and a windowed start logs no screen mode change.
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("IDirect3D9"), std::string::npos) << line;
        EXPECT_EQ(line.find("画面モード"), std::string::npos) << line;
    }
}

// What the device refuses decides the rows; a refused row that must exist
// sends the start to the software path.
struct RefusalCase {
    const char* name;
    // Formats the fake device refuses, copied into the test settings slot by slot.
    std::vector<uint32_t> refused;
    // The IsDirect3D9InUse result expected after the start: 1 for the device path, 0 for the
    // software path.
    int direct3D;
    // Log lines that must appear, in this order.
    std::vector<std::string> lines;
};

// Gives gtest the case name to print instead of a dump of the struct's bytes.
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class GraphicsFormatRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(GraphicsFormatRefusal, RowsFollowTheDevice) {
    const RefusalCase& c = GetParam();
    GpuTestSettings settings = {};
    for (size_t i = 0; i < c.refused.size(); ++i) settings.refusedFormats[i] = c.refused[i];
    // The settings take effect for the start below; passing nullptr later puts the default device
    // back for the tests after this one.
    GpuSetTestSettings(&settings);
    std::vector<std::string> lines;
    {
        StartedGraphics graphics;
        ASSERT_EQ(graphics.initResult, 0);
        EXPECT_EQ(IsDirect3D9InUse(), c.direct3D);
        lines = GraphicsLogLines();
    }
    GpuSetTestSettings(nullptr);
    ExpectLinesInOrder(lines, c.lines);
}

// NextCandidates refuses D16, A4R4G4B4 and A1R5G5B5, so the rows move to D24X8 and A8R8G8B8 and
// the device path holds. NoDepthFormat refuses all three depth candidates, and No16BitTexture both
// 16-bit ones; either of these makes the start fall back to the software path. The last argument
// names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Rows, GraphicsFormatRefusal,
    ::testing::Values(
        RefusalCase{"NextCandidates",
                    {D3DFMT_D16, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5},
                    1,
                    {"Ｚバッファのフォーマットは D3DFMT_D24X8 です",
                     "アルファ付き 16bit カラーフォーマットは D_D3DFMT_A8R8G8B8 です",
                     "アルファ付き 32bit カラーフォーマットは D_D3DFMT_A8R8G8B8 です",
                     "アルファテスト用 16bit カラーフォーマットは D_D3DFMT_A8R8G8B8 です",
                     "アルファテスト用 32bit カラーフォーマットは D_D3DFMT_A8R8G8B8 です",
                     "描画用アルファ付き 32bit カラーフォーマットは D_D3DFMT_A8R8G8B8 です"}},
        RefusalCase{"NoDepthFormat",
                    {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D32},
                    0,
                    {"IDirect3DDevice9 オブジェクトを取得します.... ソフトウエア頂点演算を使用します",
                     "使用できる Zバッファフォーマットが見つかりませんでした"}},
        RefusalCase{"No16BitTexture",
                    {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5},
                    0,
                    {"Ｚバッファのフォーマットは D3DFMT_D16 です",
                     "使用できる 16bit カラーフォーマットが見つかりませんでした"}}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// The Direct3D object is still obtained and only creating the device fails; the software path then
// must still clear and present.
TEST(GraphicsDevice, ARefusedDeviceTakesTheSoftwarePath) {
    GpuTestSettings settings = {};
    settings.refuseDevice = 1;
    GpuSetTestSettings(&settings);
    std::vector<std::string> lines;
    {
        StartedGraphics graphics;
        ASSERT_EQ(graphics.initResult, 0);
        EXPECT_EQ(IsDirect3D9InUse(), 0);
        EXPECT_EQ(ClearDrawTarget(), 0);
        EXPECT_EQ(PresentScreen(), 0);
        lines = GraphicsLogLines();
    }
    GpuSetTestSettings(nullptr);
    ExpectLinesInOrder(lines, {"IDirect3D9 オブジェクトを取得します.... 成功",
                               "IDirect3DDevice9 オブジェクトを取得します.... Direct3DDevice9 の作成に失敗しました"});
}

// An adapter with 2.0 shaders gets hardware vertex processing, but the
// program carries no shader code to unpack, so the shaders stay off.
TEST(GraphicsDevice, AShaderAdapterRunsWithoutShaders) {
    GpuTestSettings settings = {};
    settings.vertexShaderVersion = 0xFFFE0200;
    settings.pixelShaderVersion = 0xFFFF0200;
    GpuSetTestSettings(&settings);
    std::vector<std::string> lines;
    {
        StartedGraphics graphics;
        ASSERT_EQ(graphics.initResult, 0);
        EXPECT_EQ(IsDirect3D9InUse(), 1);
        // The adapter's shader versions earn hardware vertex processing, which the log line below
        // confirms.
        EXPECT_EQ(g_Devices.hardwareVertexProcessing, 1);
        lines = GraphicsLogLines();
    }
    GpuSetTestSettings(nullptr);
    ExpectLinesInOrder(lines, {"IDirect3DDevice9 オブジェクトを取得します.... ハードウエア頂点演算を使用します",
                               "Ｚバッファを作成します.... 成功",
                               "シェーダーコードを展開するメモリ領域の確保に失敗しました",
                               "プログラマブルシェーダーを使用しません"});
}

// Without DirectDraw neither path can run, so InitLibrary fails outright; the log stays readable
// after the failed start.
TEST(GraphicsDevice, NoDirectDrawFailsTheStart) {
    GpuTestSettings settings = {};
    settings.refuseDirectDraw = 1;
    GpuSetTestSettings(&settings);
    zt::ScopedTempDir dir;
    ChangeWindowMode(1);
    EXPECT_EQ(InitLibrary(), -1);
    GpuSetTestSettings(nullptr);
    EXPECT_GE(FindLine(GraphicsLogLines(), "DirectDraw オブジェクトの取得を行います....  オブジェクトの取得に失敗しました"),
              0);
}

// A second InitGraphics on a running device succeeds; ending twice leaves both device pointers
// null, and drawing calls are refused afterwards. The destructor's EndLibrary then runs on
// graphics that have already ended.
TEST(GraphicsDevice, EndingTwiceAndStartingTwiceAreHarmless) {
    StartedGraphics graphics;
    ASSERT_EQ(graphics.initResult, 0);
    EXPECT_EQ(InitGraphics(), 0);
    EXPECT_EQ(EndGraphics(), 0);
    EXPECT_EQ(EndGraphics(), 0);
    EXPECT_EQ(g_Devices.device, nullptr);
    EXPECT_EQ(g_Devices.directDraw, nullptr);
    EXPECT_EQ(SetDrawTarget(ZV_SCREEN_BACK), -1);
}

// Entry 0 mirrors the display's own first mode. Both a negative index and one past the end fill
// every field with -1.
TEST(GraphicsDevice, DisplayModeListFollowsTheDisplay) {
    StartedGraphics graphics;
    ASSERT_EQ(graphics.initResult, 0);
    int count = CountDisplayModes();
    ASSERT_GE(count, 1);
    OsDisplayMode first;
    ASSERT_TRUE(OsEnumDisplaySettings(0, &first));
    DisplayModeRecord record;
    GetDisplayModeEntry(&record, 0);
    EXPECT_EQ(record.width, first.width);
    EXPECT_EQ(record.height, first.height);
    EXPECT_EQ(record.colorBits, first.bitsPerPixel);
    EXPECT_EQ(record.refreshRate, first.refreshRate);
    for (int index : {-1, count}) {
        GetDisplayModeEntry(&record, index);
        EXPECT_EQ(record.width, -1);
        EXPECT_EQ(record.height, -1);
        EXPECT_EQ(record.colorBits, -1);
        EXPECT_EQ(record.refreshRate, -1);
    }
}

// A fresh program has set nothing: its screen settings are the zero-filled
// record, which this case restores (in a process of its own it is that
// already; after other cases in the same process it is not).
TEST(GraphicsDevice, UnsetSizesReadAsTheDefaults) {
    // Assigning the value-initialized record brings back the state of a program that has set
    // nothing.
    g_Screen = ScreenSettings{};
    int width = 0, height = 0;
    QueryScreenSize(&width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(QueryColorBitDepth(), 16);
    EXPECT_EQ(GetPresentWait(), 1);
    SetPresentWait(0);
    EXPECT_EQ(GetPresentWait(), 0);
}

// The flag set before the start decides how the device presents: after the
// vertical blank, or at once.
TEST(GraphicsDevice, PresentWaitChoosesTheDevicesPresentationInterval) {
    const struct {
        int flag;
        uint32_t interval;
    } cases[] = {{1, D3DPRESENT_INTERVAL_ONE}, {0, D3DPRESENT_INTERVAL_IMMEDIATE}};
    // Each case starts and ends its own library inside the loop body, so the flag is read by a
    // fresh start.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        EXPECT_EQ(SetPresentWait(c.flag), 0);
        StartedGraphics graphics;
        ASSERT_EQ(graphics.initResult, 0);
        ASSERT_NE(g_Devices.device, nullptr);
        EXPECT_EQ(g_Devices.device->parameters.PresentationInterval, c.interval);
    }
}

}  // namespace
