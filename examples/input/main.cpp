// Keys, mouse and joypads: what each device reports, every frame. A box
// follows the mouse in the screen's coordinates and fills while a button is
// held; the wheel moves a bar; each joypad shows its sticks, hat and buttons;
// the arrow keys move a square. Runs until Escape or the window is closed;
// started with an argument N, it ends after N frames.
#include <cstdint>
#include <cstdlib>

#include "zavik/zavik.h"

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : -1;
    ChangeWindowMode(1);
    if (InitLibrary() == -1) return 1;
    SetDrawTarget(ZV_SCREEN_BACK);
    SetJoypadDeadZone(200);  // a fifth of each axis's half travel reads as 0
    uint32_t white = MakeColor(255, 255, 255), grey = MakeColor(90, 90, 90);
    int squareX = 300, squareY = 300, wheel = 0;

    for (int frame = 0; frame != frames && PumpMessages() == 0; ++frame) {
        if (IsKeyDown(ZV_KEY_ESCAPE)) break;
        squareX += 4 * (IsKeyDown(ZV_KEY_RIGHT) - IsKeyDown(ZV_KEY_LEFT));
        squareY += 4 * (IsKeyDown(ZV_KEY_DOWN) - IsKeyDown(ZV_KEY_UP));
        wheel += GetMouseWheelRotation();
        ClearDrawTarget();

        DrawFilledBox(squareX, squareY, squareX + 24, squareY + 24, MakeColor(255, 200, 60));
        int x = -1, y = -1;
        int buttons = GetMouseInput();
        if (GetMousePoint(&x, &y) == 0) {
            bool held = buttons > 0 && (buttons & ZV_MOUSE_INPUT_LEFT);
            DrawFilledBox(x - 8, y - 8, x + 8, y + 8, held ? MakeColor(255, 80, 80) : grey);
            DrawFormattedText(16, 16, white, "mouse %d, %d  buttons %02X  wheel %d", x, y, buttons, wheel);
        } else {
            DrawFormattedText(16, 16, white, "mouse not over the window yet  wheel %d", wheel);
        }
        DrawFilledBox(600, 240 - wheel * 10, 620, 240, MakeColor(80, 200, 255));

        int pads = GetJoypadCount();
        DrawFormattedText(16, 40, white, "joypads: %d", pads);
        for (int pad = 0; pad < pads && pad < 4; ++pad) {
            int lx = 0, ly = 0, rx = 0, ry = 0, hat = -1;
            uint32_t held = 0;
            GetJoypadStick(pad, 0, &lx, &ly);
            GetJoypadStick(pad, 1, &rx, &ry);
            GetJoypadHat(pad, 0, &hat);
            GetJoypadButtons(pad, &held);
            DrawFormattedText(16, 64 + pad * 24, white, "pad %d  left %5d %5d  right %5d %5d  hat %5d  buttons %08X",
                              pad, lx, ly, rx, ry, hat, held);
        }
        DrawFormattedText(16, 440, MakeColor(160, 160, 160), "ARROWS move the square   ESC quits");
        PresentScreen();
    }
    EndLibrary();
    return 0;
}
