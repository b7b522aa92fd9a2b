// The recursive, first-come-first-served lock of InitLibrary, EndLibrary and
// PumpMessages.
#pragma once

void AcquireFrameworkLock(void);
void ReleaseFrameworkLock(void);
void DestroyFrameworkLock(void);
