// The sound test: P plays "TestSound.wav" from one second in or stops it,
// Escape or closing the window ends the program. One line of text shows
// whether the sound plays and where its playback position stands.
#include "zavik/zavik.h"

int main() {
    ChangeWindowMode(1);
    if (InitLibrary() == -1) return -1;

    SetDrawTarget(ZV_SCREEN_BACK);
    int sound = LoadSoundFile("TestSound.wav", 3, -1);

    while (PumpMessages() == 0) {
        if (IsKeyDown(ZV_KEY_ESCAPE)) break;
        if (IsKeyDown(ZV_KEY_P)) {
            if (IsSoundPlaying(sound)) {
                StopSound(sound);
            } else {
                SetSoundPlayPosition(1000, sound);
                StartSound(sound, ZV_PLAY_BACK, 0);
            }
            // The only debouncing of the key: holding P toggles about three
            // times a second.
            WaitMilliseconds(333);
        }
        ClearDrawTarget();
        int playing = IsSoundPlaying(sound);
        int position = GetSoundPlayPosition(sound);
        DrawFormattedText(0, 0, MakeColor(255, 255, 255), playing ? "再生 > %d" : "待機中 > %d", position);
        PresentScreen();
    }

    EndLibrary();
    return 0;
}
