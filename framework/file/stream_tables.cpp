/*
 * Fills both stream tables through their fill functions, the file table first.
 */
#include "framework/file/stream.h"

StreamFunctionTable g_FileStreamFunctions;
StreamFunctionTable g_MemoryStreamFunctions;

void FillStreamFunctionTables(void) {
    FillFileStreamTable(&g_FileStreamFunctions);
    FillMemoryStreamTable(&g_MemoryStreamFunctions);
}
