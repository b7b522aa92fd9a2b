// Sprites: a picture that moves across the screen and turns as it goes,
// drawn with DrawGraphicQuad onto four corners, beside copies of it scaled
// with bilinear filtering and mixed by alpha. Runs until Escape or the window
// is closed; started with an argument N, it ends after N frames.
#include <cmath>
#include <cstdlib>

#include "zavik/zavik.h"

// Draws a graphic of the given size turned by angle (radians) and scaled
// around its middle at (x, y).
static void DrawTurned(float x, float y, float size, float angle, int graphic) {
    float c = std::cos(angle) * size / 2, s = std::sin(angle) * size / 2;
    DrawGraphicQuad(x - c + s, y - s - c, x + c + s, y + s - c, x - c - s, y - s + c, x + c - s, y + s + c, graphic, 1);
}

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : -1;
    ChangeWindowMode(1);
    if (InitLibrary() == -1) return 1;
    SetDrawTarget(ZV_SCREEN_BACK);
    int star = LoadGraphicFile("assets/star.png");  // 32 x 32 with an alpha channel
    if (star == -1) return EndLibrary(), 1;
    SetTextureFilterMode(ZV_FILTER_BILINEAR);

    for (int frame = 0; frame != frames && PumpMessages() == 0; ++frame) {
        if (IsKeyDown(ZV_KEY_ESCAPE)) break;
        ClearDrawTarget();
        // One star crosses the screen, turning once every two seconds.
        float x = float(frame * 4 % 700) - 30;
        DrawTurned(x, 240, 96, frame * 3.14159f / 60, star);
        // A row of stars at every size from 16 to 128 pixels, half see-through.
        SetBlendMode(ZV_BLEND_ALPHA, 128);
        for (int i = 0; i < 8; ++i) DrawGraphicStretched(20 + i * 76, 400, 20 + i * 76 + 16 + i * 8, 416 + i * 8, star, 1);
        SetBlendMode(ZV_BLEND_NONE, 255);
        DrawFormattedText(8, 8, MakeColor(255, 255, 255), "frame %d", frame);
        PresentScreen();
    }
    EndLibrary();
    return 0;
}
