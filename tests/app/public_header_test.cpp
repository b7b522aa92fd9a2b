// The public header against the framework's own: every entry an
// application sees is declared once with the framework's arguments and
// result, and is defined in the library. A declaration that differs from
// the framework's makes a second overload, whose address cannot be taken
// without naming the type, so the build fails; one without a definition
// fails the link.
#include "zavik/zavik.h"

#include <gtest/gtest.h>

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
#include "framework/window/message_pump.h"

namespace {

typedef void (*AnyFunction)(void);

template <typename Function>
AnyFunction Address(Function* function) {
    return reinterpret_cast<AnyFunction>(function);
}

struct Entry {
    const char* name;
    AnyFunction address;
};

#define ENTRY(name) {#name, Address(&name)}
const Entry kEntries[] = {
    ENTRY(ChangeWindowMode),
    ENTRY(InitLibrary),
    ENTRY(EndLibrary),
    ENTRY(PumpMessages),
    ENTRY(WaitWhileInactive),
    ENTRY(WaitMilliseconds),
    ENTRY(GetMillisecondCount),
    ENTRY(LoadSoundFile),
    ENTRY(LoadSoundFromMemory),
    ENTRY(StartSound),
    ENTRY(StopSound),
    ENTRY(IsSoundPlaying),
    ENTRY(SetSoundPlayPosition),
    ENTRY(GetSoundPlayPosition),
    ENTRY(DeleteSoundHandle),
    ENTRY(DeleteAllSoundHandles),
    ENTRY(IsKeyDown),
    ENTRY(ChangeScreenMode),
    ENTRY(QueryVirtualScreenState),
    ENTRY(SetPresentWait),
    ENTRY(GetPresentWait),
    ENTRY(SetDrawTarget),
    ENTRY(SetDrawRegion),
    ENTRY(ClearDrawTarget),
    ENTRY(PresentScreen),
    ENTRY(SetCreateGraphicColorBits),
    ENTRY(SetCreateGraphicAlphaChannel),
    ENTRY(SetCreateGraphicColorKey),
    ENTRY(SetCreateGraphicTransparentColor),
    ENTRY(CreateBlankGraphic),
    ENTRY(CreateSubGraphic),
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
    for (const Entry& entry : kEntries) EXPECT_NE(entry.address, nullptr) << entry.name;
}

}  // namespace
