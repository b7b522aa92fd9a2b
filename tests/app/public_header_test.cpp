// The public header against the framework's own: every entry an
// application sees is declared once with the framework's arguments and
// result, and is defined in the library. A declaration that differs from
// the framework's makes a second overload, whose address cannot be taken
// without naming the type, so the build fails; one without a definition
// fails the link. Each entry the header declares is in the table below and
// is called by some test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/core/text_encoding.h"
#include "framework/graphics/device_state.h"
#include "framework/graphics/graphic_draw.h"
#include "framework/graphics/graphic_handles.h"
#include "framework/graphics/graphics_device.h"
#include "framework/graphics/screen_control.h"
#include "framework/graphics/screen_mode.h"
#include "framework/image/color_format.h"
#include "framework/sound/sound_file_loading.h"
#include "framework/sound/sound_handles.h"
#include "framework/text/font_handles.h"
#include "framework/text/string_drawing.h"
#include "framework/window/cursor_visibility.h"
#include "framework/window/message_pump.h"
#include "framework/window/window_title.h"
#include "public_header.h"
#include "zavik/zavik.h"

namespace {

// One common pointer type lets a single table hold entries of every signature; the values are only
// compared, never called.
typedef void (*AnyFunction)(void);

// Function is deduced from &name, so a name with two overloads cannot be deduced and the table
// does not compile.
template <typename Function>
AnyFunction Address(Function* function) {
    return reinterpret_cast<AnyFunction>(function);
}

struct Entry {
    const char* name;
    AnyFunction address;
};

// The string form of the name goes into failure messages and is matched against the names the
// header declares.
#define ENTRY(name) {#name, Address(&name)}
// Taking each address requires a definition of that entry in the library, or the test does not
// link.
const Entry kEntries[] = {
    ENTRY(GetZavikVersion),
    ENTRY(ChangeWindowMode),
    ENTRY(GetWindowMode),
    ENTRY(InitLibrary),
    ENTRY(EndLibrary),
    ENTRY(PumpMessages),
    ENTRY(WaitWhileInactive),
    ENTRY(WaitMilliseconds),
    ENTRY(GetMillisecondCount),
    ENTRY(SetTextEncoding),
    ENTRY(GetTextEncoding),
    ENTRY(SetMainWindowTitle),
    ENTRY(LoadSoundFile),
    ENTRY(LoadSoundFromMemory),
    ENTRY(StartSound),
    ENTRY(StopSound),
    ENTRY(IsSoundPlaying),
    ENTRY(SetSoundPlayPosition),
    ENTRY(GetSoundPlayPosition),
    ENTRY(DeleteSoundHandle),
    ENTRY(DeleteAllSoundHandles),
    ENTRY(SetSoundVolume),
    ENTRY(GetSoundVolume),
    ENTRY(SetSoundPan),
    ENTRY(GetSoundPan),
    ENTRY(SetSoundFrequency),
    ENTRY(GetSoundFrequency),
    ENTRY(PlayMusic),
    ENTRY(StopMusic),
    ENTRY(PauseMusic),
    ENTRY(ResumeMusic),
    ENTRY(IsMusicPlaying),
    ENTRY(SetMusicLoopPoint),
    ENTRY(GetMusicLoopPoint),
    ENTRY(GetMusicPosition),
    ENTRY(SetMusicVolume),
    ENTRY(GetMusicVolume),
    ENTRY(IsKeyDown),
    ENTRY(IsKeyPressed),
    ENTRY(IsKeyReleased),
    ENTRY(GetMousePoint),
    ENTRY(GetMouseInput),
    ENTRY(GetMouseInputPressed),
    ENTRY(GetMouseInputReleased),
    ENTRY(GetMouseWheelRotation),
    ENTRY(SetMouseCursorVisible),
    ENTRY(GetJoypadCount),
    ENTRY(GetJoypadButtons),
    ENTRY(GetJoypadStick),
    ENTRY(GetJoypadHat),
    ENTRY(SetJoypadDeadZone),
    ENTRY(ChangeScreenMode),
    ENTRY(QueryVirtualScreenState),
    ENTRY(SetPresentWait),
    ENTRY(GetPresentWait),
    ENTRY(SetDrawTarget),
    ENTRY(SetDrawRegion),
    ENTRY(ClearDrawTarget),
    ENTRY(PresentScreen),
    ENTRY(SetFrameRate),
    ENTRY(GetFrameRate),
    ENTRY(GetFrameTime),
    ENTRY(SetCreateGraphicColorBits),
    ENTRY(SetCreateGraphicAlphaChannel),
    ENTRY(SetCreateGraphicColorKey),
    ENTRY(SetCreateGraphicTransparentColor),
    ENTRY(CreateBlankGraphic),
    ENTRY(CreateSubGraphic),
    ENTRY(LoadGraphicFile),
    ENTRY(DeleteGraphic),
    ENTRY(DeleteAllGraphics),
    ENTRY(GetGraphicSize),
    ENTRY(FillGraphic),
    ENTRY(SetGraphicDeleteNotify),
    ENTRY(SetGraphicsRestoreCallback),
    ENTRY(SetBlendMode),
    ENTRY(SetDrawTint),
    ENTRY(SetTintFromColor),
    ENTRY(SetBlendSourceGraphic),
    ENTRY(SetTextureFilterMode),
    ENTRY(DrawGraphicAt),
    ENTRY(DrawGraphicPart),
    ENTRY(DrawGraphicStretched),
    ENTRY(DrawGraphicPartStretched),
    ENTRY(DrawGraphicQuad),
    ENTRY(DrawFilledBox),
    ENTRY(MakeColor),
    ENTRY(SplitColor),
    ENTRY(CreateFontToHandle),
    ENTRY(DeleteFontHandle),
    ENTRY(SetDefaultFontSize),
    ENTRY(SetFontSpacing),
    ENTRY(SetFontDeleteNotify),
    ENTRY(GetFontInfo),
    ENTRY(GetFontSize),
    ENTRY(GetDefaultFontHandle),
    ENTRY(IsFontHandleValid),
    ENTRY(DrawTextWithFont),
    ENTRY(DrawFormattedText),
};
#undef ENTRY

TEST(PublicHeader, EveryEntryIsTheFrameworksOwn) {
    // Every entry is checked, so one missing definition cannot hide behind the others.
    for (const Entry& entry : kEntries) EXPECT_NE(entry.address, nullptr) << entry.name;
}

// String-literal concatenation gives the directory above the app test data, and that whole tree is
// searched for calls.
const std::filesystem::path kTests = ZAVIK_APP_TEST_DATA "/..";

// Each way of writing a result type before a name is read as a declaration;
// what is not one is not.
TEST(PublicHeader, DeclarationsOfEveryResultTypeAreSeen) {
    struct Case {
        const char* line;
        // An empty name means the line must not be read as a declaration.
        const char* name;  // "" for no declaration
    } cases[] = {
        {"int InitLibrary(void);", "InitLibrary"},
        {"uint32_t MakeColor(int red, int green, int blue);", "MakeColor"},
        {"bool IsReady(void);", "IsReady"},
        {"const char* GetName(int handle);", "GetName"},
        {"char *GetText(void);", "GetText"},
        {"struct Picture* LoadPicture(const char* name,", "LoadPicture"},
        {"unsigned long long CountFrames(void);", "CountFrames"},
        {"typedef void (*GraphicsRestoreFunction)(void);", ""},
        {"#define ZV_RGB(r, g, b) ((r) << 16)", ""},
        {"    int x, int y);", ""},
    };
    // Lines are judged one at a time: the first line of a declaration that runs on counts, while
    // its continuation, a typedef and a macro do not.
    for (const Case& c : cases) {
        EXPECT_EQ(zt::DeclaredFunction(c.line), c.name) << c.line;
    }
}

// Whether name( appears in text as a whole name.
bool Calls(const std::string& text, const std::string& name) {
    // Each occurrence of name followed by "(" is tried in turn, because an earlier one may be the
    // tail of a longer name.
    for (size_t at = text.find(name + "("); at != std::string::npos; at = text.find(name + "(", at + 1)) {
        // At the start of the text there is no character before the name, and a space stands in
        // for it.
        char before = at == 0 ? ' ' : text[at - 1];
        // A letter, digit or underscore before the match makes it part of a longer name: "Sound"
        // inside "StopSound(" is preceded by 'p' and is skipped. ENTRY(StopSound) has no "(" after
        // the name and never counts as a call.
        if (!std::isalnum(static_cast<unsigned char>(before)) && before != '_') return true;
    }
    return false;
}

TEST(PublicHeader, EveryEntryIsListedAndCalledBySomeTest) {
    std::vector<std::string> declared = zt::PublicHeaderEntries();
    // With equal counts, finding every declared name in the table means the header and the table
    // name the same entries, as long as the header declares each name once.
    ASSERT_EQ(declared.size(), std::size(kEntries));
    std::set<std::string> listed;
    for (const Entry& entry : kEntries) listed.insert(entry.name);
    std::string code;
    for (const auto& file : std::filesystem::recursive_directory_iterator(kTests)) {
        std::string extension = file.path().extension().string();
        // Only C++ sources and headers are scanned; data files are skipped.
        if (extension != ".cpp" && extension != ".h") continue;
        for (const std::string& line : zt::CodeLines(file.path())) code += line + "\n";
    }
    for (const std::string& name : declared) {
        EXPECT_EQ(listed.count(name), 1u) << name;
        // The call may be in any test file of the tree, not only in this one.
        EXPECT_TRUE(Calls(code, name)) << name << " is called by no test";
    }
}

}  // namespace
