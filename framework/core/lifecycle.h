// Start-up and shutdown of the framework (the public entries are in zavik.h).
#pragma once

int InitCom(void);
int EndCom(void);
// Steps 2-16 of EndLibrary: takes down whatever was started. Also run by a
// failed start-up and by the fatal-error exit.
void RunShutdownSequence(void);
// 1 from the start of InitLibrary until EndLibrary has taken everything
// down. Outside that time the public entries of the subsystems return at
// once (-1, or 0 for "no"): there is nothing for them to work on, and no log
// to tell.
int IsLibraryRunning(void);
