// The keyboard query, which the input subsystem fills in later: no key reads
// as held yet.
#include "zavik/zavik.h"

int IsKeyDown(int) { return 0; }
