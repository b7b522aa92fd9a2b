// The main window's title, set by the program in the text encoding (before
// or after InitLibrary) and kept in the settings as UTF-8.
#pragma once

#include "zavik/zavik.h"

