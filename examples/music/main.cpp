// Sound and music: a tune streamed from its file while it plays, looping from
// a point after its start, under a short sound that hops from the left to
// the right speaker and climbs in pitch. Space pauses or resumes the music,
// Up and Down change its volume. Runs until Escape or the window is closed;
// started with an argument N, it ends after N frames.
#include <cstdlib>

#include "zavik/zavik.h"

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : -1;
    ChangeWindowMode(1);
    if (InitLibrary() == -1) return 1;
    SetDrawTarget(ZV_SCREEN_BACK);
    // tune.wav and blip.wav are written beside the program when it is built.
    int blip = LoadSoundFile("blip.wav", 2, -1);
    if (blip == -1) return EndLibrary(), 1;
    SetMusicLoopPoint(44100);  // after the last sample, go on from one second in
    if (PlayMusic("tune.wav", ZV_PLAY_LOOP) == -1) return EndLibrary(), 1;

    int volume = 0;
    bool paused = false;
    for (int frame = 0; frame != frames && PumpMessages() == 0; ++frame) {
        if (IsKeyDown(ZV_KEY_ESCAPE)) break;
        if (IsKeyPressed(ZV_KEY_SPACE) == 1) {
            paused = !paused;
            paused ? PauseMusic() : ResumeMusic();
        }
        if (IsKeyDown(ZV_KEY_UP) && volume < 0) SetMusicVolume(volume += 50);
        if (IsKeyDown(ZV_KEY_DOWN) && volume > -5000) SetMusicVolume(volume -= 50);
        // Every half second the blip sounds from another place, higher each time.
        if (frame % 30 == 0) {
            int step = frame / 30 % 5;
            SetSoundPan(-8000 + step * 4000, blip);         // left ... right
            SetSoundFrequency(22050 + step * 11025, blip);  // half its rate ... 1.5 times it
            SetSoundVolume(-300, blip);
            StartSound(blip, ZV_PLAY_BACK, 1);
        }
        ClearDrawTarget();
        DrawFormattedText(16, 16, MakeColor(255, 255, 255), "music %s, sample %d, volume %d.%02d dB",
                          paused ? "paused" : "playing", GetMusicPosition(), volume / 100, -volume % 100);
        int pan = 0;
        GetSoundPan(blip, &pan);
        // A box where the blip sounds, from the left edge to the right one.
        int x = 320 + pan * 300 / 10000;
        DrawFilledBox(x - 20, 200, x + 20, 240, MakeColor(80, 200, 255));
        DrawFormattedText(16, 440, MakeColor(160, 160, 160), "SPACE pause/resume   UP/DOWN volume   ESC quit");
        PresentScreen();
    }
    StopMusic();
    EndLibrary();
    return 0;
}
