// Character messages from key messages: a WM_KEYDOWN of a key that types a
// character posts WM_CHAR with it (letters follow shift and caps lock).
#pragma once

#include "platform/window/window_types.h"

// 1 when the message was a key message, else 0.
int OsTranslateMessage(const OsMessage* message);
