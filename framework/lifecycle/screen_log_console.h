// The screen log console's font. The console itself is never shown, but its
// font is made at start-up when the DirectDraw object exists and deleted at
// shutdown, so it takes its font handle as the console would.
#pragma once

void CreateScreenLogConsoleFont(void);
void DeleteScreenLogConsoleFont(void);
