// Files a tool reads and writes by UTF-8 path, handed out as OsFile (read,
// write, seek and size through file.h). Unlike OsOpenFile they take no
// sharing lock of the framework's: a tool reads what a running game holds,
// and makes its output under a temporary name first. Failures set errno.
#pragma once

#include <string>

#include "platform/os/disk_entry.h"
#include "platform/os/file.h"

// Opens path for reading without waiting (a FIFO in a file's place does not
// block the open); with followLinks 0 a link is refused. Null with errno set.
OsFile* OsOpenForReading(const char* path, int followLinks);
// Makes a new file from a name that ends in "XXXXXX", which the call
// replaces with characters of its own until the name is new; only its owner
// may read it until OsGiveNewFileMode. Null with errno set.
OsFile* OsCreateTemporaryFile(std::string* path);
// Gives a file made above the permissions any new file would get.
// 0, or -1 with errno set.
int OsGiveNewFileMode(OsFile* file);
// Size, kind and times of an open file. 0, or -1 with errno set.
int OsOpenFileStatus(OsFile* file, OsEntryStatus* out);
// Closes the file; -1 with errno set when what was written may not have
// reached it.
int OsCloseWrittenFile(OsFile* file);
