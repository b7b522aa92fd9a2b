// Start and end steps of the subsystems that start-up and shutdown run
// without describing them further.
#pragma once

void EndNetwork(void);
void ReleaseBackgroundMusic(void);
void InitCharacterInputBuffer(void);
void ReleaseImageDataHandles(void);
// The font of the screen log console, made only when the DirectDraw object
// exists; the console itself is never shown.
void CreateScreenLogConsoleFont(void);
void DeleteScreenLogConsoleFont(void);
