// Releasing the remaining image-data handles: the step the image loading
// subsystem fills in later. No image-data handle exists yet.
#include "framework/minor/minor_subsystems.h"

void ReleaseImageDataHandles(void) {}
