// Network shutdown: the step the network subsystem fills in later. No socket
// is ever opened yet, so there is nothing to close or log.
#include "framework/minor/minor_subsystems.h"

void EndNetwork(void) {}
