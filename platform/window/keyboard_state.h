// The key tables the window system keeps from the display's key events. Both
// are updated while the window system's events are turned into messages
// (OsPeekMessage on its thread), so a key press that arrives as a display
// event and one pushed by a test behave the same.
#pragma once

// By keyboard scan code (the DirectInput key numbering: 0x01 Escape, 0x19 P,
// 0xC8 up arrow, ...): 0x80 while the key is down, else 0.
void OsGetScanCodeKeyState(unsigned char keys[256]);
// By virtual key (the Windows numbering: 0x1B Escape, 0x41 'A', 0x10 either
// shift key, ...): bit 7 while down, bit 0 toggled by each press.
void OsGetKeyboardState(unsigned char keys[256]);

// By scan code, the keys that went down and the keys that went up since the
// last call (1, else 0); the call takes them. A key pressed and released in
// between is in both, so no press is lost however short.
void OsTakeKeyEdges(unsigned char pressed[256], unsigned char released[256]);

// One listener (the input devices) hears of every change of the key tables,
// on the thread that turns display events into messages, after the change.
// Null removes it.
void OsSetKeyChangeListener(void (*listener)(void));
