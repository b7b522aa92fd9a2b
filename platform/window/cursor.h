// The mouse cursor: a display count (shown while it is 0 or more) and the
// current cursor shape (0 = none). The cursor is seen when both allow it.
#pragma once

// Adds one to the count for a non-zero show, takes one away otherwise;
// returns the new count.
int OsShowCursor(int show);
// 0 or IDC_ARROW; returns the previous shape.
int OsSetCursor(int cursor);
// 1 while the cursor is seen over the program's windows.
int OsIsCursorShown(void);
