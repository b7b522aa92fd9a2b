// Setting up the character input buffer: the step the character input
// subsystem fills in later.
#include "framework/minor/minor_subsystems.h"

void InitCharacterInputBuffer(void) {}
