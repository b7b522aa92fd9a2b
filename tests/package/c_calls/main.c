/* A C program on the framework: it starts it, draws a line of text and a
   box for the frames asked (60 by default, or until Escape) and ends it.
   Its texts are ASCII, the same bytes in Shift-JIS. */
#include <stdio.h>
#include <stdlib.h>

#include "zavik/zavik.h"

int main(int argc, char** argv) {
    int frames = argc > 1 ? atoi(argv[1]) : 60;
    int frame;
    if (GetZavikVersion() != ZAVIK_VERSION) {
        printf("the library is version %d, the header %d\n", GetZavikVersion(), ZAVIK_VERSION);
        return 1;
    }
    ChangeWindowMode(1);
    SetMainWindowTitle("Zavik from C");
    if (InitLibrary() == -1) return 1;
    SetDrawTarget(ZV_SCREEN_BACK);
    for (frame = 1; frame <= frames && PumpMessages() == 0 && !IsKeyDown(ZV_KEY_ESCAPE); ++frame) {
        ClearDrawTarget();
        DrawFormattedText(0, 0, MakeColor(255, 255, 255), "C program, frame %d", frame);
        DrawFilledBox(0, 40, 100, 60, MakeColor(255, 0, 0));
        PresentScreen();
    }
    EndLibrary();
    puts("ended");
    return 0;
}
