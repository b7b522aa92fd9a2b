// The game's sounds, made by the program itself as WAVE files in memory and
// handed to the framework with LoadSoundFromMemory: no sound files to ship.
#pragma once

struct GameSounds {
    int paddle;  // the ball meets the paddle
    int block;   // a block breaks
    int lose;    // the ball is lost
    int start;   // a game or a ball starts
    int music;   // the tune that loops under the game
};

// Loads every sound; 0, or -1 when one of them does not load.
int LoadGameSounds(GameSounds* sounds);
