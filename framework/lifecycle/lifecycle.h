// Start-up and shutdown of the framework (the public entries are in zavik.h).
#pragma once

int InitCom(void);
int EndCom(void);
// Steps 2-16 of EndLibrary: takes down whatever was started. Also run by a
// failed start-up and by the fatal-error exit.
void RunShutdownSequence(void);
