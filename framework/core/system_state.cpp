/*
 * Holds the global system record and answers whether the library runs.
 */
#include "framework/core/system_state.h"

SystemState g_System;

int IsLibraryRunning(void) { return g_System.started || g_System.starting; }
