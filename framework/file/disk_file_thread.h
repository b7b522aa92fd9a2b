// The I/O thread of a threaded DiskFile and the caller's side of the command
// protocol.
#pragma once

struct DiskFile;

unsigned int DiskFileThread(void* argument);

// Waits until the thread has finished its previous command, so that the
// caller may write the command fields.
void WaitForDiskFileThread(DiskFile* file);
// Hands the command stored in the record to the thread; waits for its
// completion when wait is non-zero.
void HandOverDiskFileCommand(DiskFile* file, int command, int wait);
