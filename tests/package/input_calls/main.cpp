// Every input call of the framework, as a game makes them each frame: the
// mouse, the joypads and the keys. It runs a few frames (headless too),
// prints what each call answered, and ends with 0 when every answer is one
// the call may give, or 1.
#include <cstdint>
#include <cstdio>

#include "zavik/zavik.h"

static int s_wrong;

static void Expect(const char* call, int answer, bool allowed) {
    std::printf("%s = %d%s\n", call, answer, allowed ? "" : " (unexpected)");
    if (!allowed) s_wrong++;
}

int main() {
    // Settings may come before start-up.
    int zone = SetJoypadDeadZone(200);
    Expect("SetJoypadDeadZone(200)", zone, zone == 0);
    int rate = SetFrameRate(120);
    Expect("SetFrameRate(120)", rate, rate == 0);
    ChangeWindowMode(1);
    if (InitLibrary() == -1) return 1;
    SetDrawTarget(ZV_SCREEN_BACK);
    int x = 0, y = 0, buttons = 0, clicks = 0, unclicks = 0, taps = 0, wheel = 0, pads = 0;
    uint32_t padButtons = 0;
    for (int frame = 0; frame < 5 && PumpMessages() == 0; ++frame) {
        if (IsKeyDown(ZV_KEY_ESCAPE)) break;
        ClearDrawTarget();
        // A small box follows the pointer, in drawing coordinates.
        if (GetMousePoint(&x, &y) == 0) DrawFilledBox(x - 2, y - 2, x + 2, y + 2, MakeColor(255, 255, 255));
        buttons = GetMouseInput();
        clicks = GetMouseInputPressed();
        unclicks = GetMouseInputReleased();
        taps += IsKeyPressed(ZV_KEY_SPACE) + IsKeyReleased(ZV_KEY_SPACE);
        wheel += GetMouseWheelRotation();
        pads = GetJoypadCount();
        for (int pad = 0; pad < pads; ++pad) {
            int stickX = 0, stickY = 0, angle = -1;
            GetJoypadButtons(pad, &padButtons);
            GetJoypadStick(pad, 0, &stickX, &stickY);
            GetJoypadHat(pad, 0, &angle);
        }
        PresentScreen();
    }
    int key = IsKeyDown(ZV_KEY_P);
    Expect("IsKeyDown(ZV_KEY_P)", key, key == 0 || key == 1);
    Expect("IsKeyPressed/IsKeyReleased(ZV_KEY_SPACE)", taps, taps >= 0 && taps <= 10);
    int badKey = IsKeyPressed(256);
    Expect("IsKeyPressed(256)", badKey, badKey == -1);
    Expect("GetMouseInputPressed", clicks, clicks >= 0);
    Expect("GetMouseInputReleased", unclicks, unclicks >= 0);
    Expect("GetFrameRate", GetFrameRate(), GetFrameRate() == 120);
    int frameTime = GetFrameTime();
    Expect("GetFrameTime", frameTime, frameTime > 0);
    int point = GetMousePoint(&x, &y);
    Expect("GetMousePoint", point, point == 0 || point == -1);
    Expect("GetMouseInput", buttons, buttons >= 0);
    Expect("GetMouseWheelRotation", wheel, wheel > -1000 && wheel < 1000);
    int hidden = SetMouseCursorVisible(0), shown = SetMouseCursorVisible(1), refused = SetMouseCursorVisible(5);
    Expect("SetMouseCursorVisible(0)", hidden, hidden == 0);
    Expect("SetMouseCursorVisible(1)", shown, shown == 0);
    Expect("SetMouseCursorVisible(5)", refused, refused == -1);
    Expect("GetJoypadCount", pads, pads >= 0 && pads <= 16);
    // Pad 16 is beyond the table: refused whatever is attached.
    int beyond = GetJoypadButtons(16, &padButtons);
    Expect("GetJoypadButtons(16)", beyond, beyond == -1);
    int stickX = 0, stickY = 0, angle = 0;
    int stick = GetJoypadStick(0, 0, &stickX, &stickY);
    Expect("GetJoypadStick(0, 0)", stick, stick == (pads > 0 ? 0 : -1));
    int hat = GetJoypadHat(0, 0, &angle);
    Expect("GetJoypadHat(0, 0)", hat, hat == (pads > 0 ? 0 : -1));
    EndLibrary();
    std::printf("%s\n", s_wrong == 0 ? "every answer as expected" : "some answers unexpected");
    return s_wrong == 0 ? 0 : 1;
}
