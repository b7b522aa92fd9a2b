// Archives: a picture and a sound read from data.zva, an archive made with
// zvpack from the folder data/. The program names the files as if data/ were
// there; the framework finds the archive that stands for the folder and
// reads them from it. Runs until Escape or the window is closed; started with
// an argument N, it ends after N frames.
#include <cstdlib>

#include "zavik/zavik.h"

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : -1;
    ChangeWindowMode(1);
    if (InitLibrary() == -1) return 1;
    SetDrawTarget(ZV_SCREEN_BACK);
    int ball = LoadGraphicFile("data/pictures/ball.png");
    int tone = LoadSoundFile("data/sounds/tone.wav", 1, -1);
    if (ball == -1 || tone == -1) return EndLibrary(), 1;
    StartSound(tone, ZV_PLAY_LOOP, 1);

    for (int frame = 0; frame != frames && PumpMessages() == 0; ++frame) {
        if (IsKeyDown(ZV_KEY_ESCAPE)) break;
        ClearDrawTarget();
        for (int y = 64; y < 480; y += 32)
            for (int x = (y / 32 % 2) * 16; x < 640; x += 32) DrawGraphicAt(x + frame % 32, y, ball, 1);
        DrawFormattedText(8, 8, MakeColor(255, 255, 255), "read from data.zva: ball.png and tone.wav (%d ms)",
                          GetSoundPlayPosition(tone));
        PresentScreen();
    }
    EndLibrary();
    return 0;
}
