/*
 * Hands argv back unchanged, since Linux passes arguments as raw bytes.
 */
#include "platform/os/arguments.h"

char** OsUtf8Arguments(int, char** argv) { return argv; }
