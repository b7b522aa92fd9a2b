// Text: the default font, font handles of several sizes, an outlined font,
// an italic one and wider spacing, each line in its own color. Runs until
// Escape or the window is closed; started with an argument N, it ends after
// N frames.
#include <cstdlib>

#include "zavik/zavik.h"

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : -1;
    ChangeWindowMode(1);
    if (InitLibrary() == -1) return 1;
    SetDrawTarget(ZV_SCREEN_BACK);
    // Face (null: the default face), size, thickness 0-9, type (0 plain,
    // 1 edged, 2 antialiased, 3 both), charset (-1: the system's), edge width,
    // italic, then -1, -1 for any free slot.
    int big = CreateFontToHandle(nullptr, 40, 6, 2, -1, 0, 0, -1, -1);
    int outlined = CreateFontToHandle(nullptr, 32, 9, 3, -1, 3, 0, -1, -1);
    int slanted = CreateFontToHandle(nullptr, 24, 6, 2, -1, 0, 1, -1, -1);
    int spaced = CreateFontToHandle(nullptr, 20, 6, 2, -1, 0, 0, -1, -1);
    if (big == -1 || outlined == -1 || slanted == -1 || spaced == -1) return EndLibrary(), 1;
    SetFontSpacing(8, spaced);  // 8 more pixels after every character

    for (int frame = 0; frame != frames && PumpMessages() == 0; ++frame) {
        if (IsKeyDown(ZV_KEY_ESCAPE)) break;
        ClearDrawTarget();
        DrawFormattedText(16, 16, MakeColor(255, 255, 255), "The default font, frame %d", frame);
        DrawTextWithFont(16, 60, "Forty pixels", MakeColor(120, 200, 255), big, 0);
        DrawTextWithFont(16, 130, "Outlined in red", MakeColor(255, 255, 255), outlined, MakeColor(220, 0, 0));
        DrawTextWithFont(16, 200, "Italic glyphs keep their slant", MakeColor(255, 220, 120), slanted, 0);
        DrawTextWithFont(16, 260, "Spaced out", MakeColor(140, 255, 140), spaced, 0);
        PresentScreen();
    }
    EndLibrary();
    return 0;
}
