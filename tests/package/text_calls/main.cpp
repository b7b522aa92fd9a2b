// Text in UTF-8 on the installed framework: the program chooses UTF-8 and
// names its window before start-up, loads a sound and a picture whose file
// names are not ASCII (from the directory it starts in: "音/é한.wav" and
// "图片/ñ.bmp"), makes a font by a UTF-8 face name and reads the name back,
// draws Hangul, simplified Chinese and accented Latin for a few frames
// (as many as its argument says, 10 by default), renames its window, and
// ends. It prints one line per check that failed and exits with 0 when
// all held, 1 otherwise.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zavik/zavik.h"

static int g_failures;

static void Check(bool held, const char* what) {
    if (held) return;
    std::printf("failed: %s\n", what);
    ++g_failures;
}

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : 10;
    Check(GetTextEncoding() == ZV_ENCODING_SHIFT_JIS, "Shift-JIS is the default");
    Check(SetTextEncoding(ZV_ENCODING_UTF8) == 0, "UTF-8 is taken");
    Check(SetTextEncoding(7) == -1 && GetTextEncoding() == ZV_ENCODING_UTF8, "an unknown encoding is refused");
    Check(SetMainWindowTitle("テキスト 한글 汉字") == 0, "the title before start-up");
    ChangeWindowMode(1);
    if (InitLibrary() == -1) return 1;
    SetDrawTarget(ZV_SCREEN_BACK);

    int sound = LoadSoundFile("音/é한.wav", 1, -1);
    Check(sound != -1, "the sound with a UTF-8 name loads");
    int picture = LoadGraphicFile("图片\\ñ.bmp");
    Check(picture != -1, "the picture with a UTF-8 name loads");
    int font = CreateFontToHandle("WenQuanYi Micro Hei Mono", 24, -1, -1, -1, -1, 0, -1, -1);
    Check(font != -1, "a font by a UTF-8 face name");
    char face[256] = "";
    Check(GetFontInfo(face, nullptr, nullptr, font) == 0 && std::strcmp(face, "WenQuanYi Micro Hei Mono") == 0,
          "the face name comes back");
    Check(SetDefaultFontSize("IPAゴシック", 16, -1) == 0, "the default font's size");

    for (int frame = 0; frame < frames && PumpMessages() == 0; ++frame) {
        ClearDrawTarget();
        Check(DrawTextWithFont(0, 0, "한국어 汉字 é", MakeColor(255, 255, 255), font, 0) == 0, "Hangul and Chinese");
        Check(DrawFormattedText(0, 30, MakeColor(255, 255, 255), "フレーム %d ñ", frame) == 0, "a formatted line");
        DrawGraphicAt(0, 60, picture, 0);
        PresentScreen();
    }
    Check(SetMainWindowTitle("終わり ü") == 0, "the title after start-up");
    Check(SetMainWindowTitle(nullptr) == -1, "a null title is refused");
    DeleteFontHandle(font);
    DeleteSoundHandle(sound);
    EndLibrary();
    return g_failures == 0 ? 0 : 1;
}
