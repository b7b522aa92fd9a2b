// A first program on Zavik: a window with a line of text that counts its
// frames, for three seconds or until Escape or the window is closed.
// Started with an argument N, it ends after N frames instead. Its texts are
// UTF-8, as its source is: it says so before anything else.
#include <cstdlib>

#include "zavik/zavik.h"

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : 180;
    SetTextEncoding(ZV_ENCODING_UTF8);
    SetMainWindowTitle("こんにちは");
    ChangeWindowMode(1);
    if (InitLibrary() == -1) return -1;
    SetDrawTarget(ZV_SCREEN_BACK);  // draw on the back screen, shown by PresentScreen
    for (int frame = 0; frame < frames && PumpMessages() == 0; ++frame) {
        if (IsKeyDown(ZV_KEY_ESCAPE)) break;
        ClearDrawTarget();
        DrawFormattedText(0, 0, MakeColor(255, 255, 255), "こんにちは > %d", frame);
        PresentScreen();
    }
    EndLibrary();
    return 0;
}
