#include "framework/core/system_state.h"

SystemState g_System;
