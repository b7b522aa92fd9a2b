// Directories held open while a tool writes below them, so that each step it
// takes stays inside the one it started from: children are opened by name,
// one step at a time, never through a link, and files are made in a held
// directory by name. Failures set errno.
#pragma once

#include "platform/os/file.h"

struct OsHeldDirectory;

// Holds the directory at path (a UTF-8 path the user gave; links in it are
// followed). Null with errno set.
OsHeldDirectory* OsHoldDirectory(const char* path);
// A second hold of the same directory, released on its own.
OsHeldDirectory* OsHoldSameDirectory(OsHeldDirectory* directory);
// Holds the directory name inside parent, making it first when create is 1
// and it is missing; a link in its place is refused. Null with errno set.
OsHeldDirectory* OsHoldChildDirectory(OsHeldDirectory* parent, const char* name, int create);
void OsReleaseDirectory(OsHeldDirectory* directory);

// Makes the new file name inside parent for writing; an entry of that name
// (a link too) refuses it with EEXIST. Null with errno set.
OsFile* OsCreateFileIn(OsHeldDirectory* parent, const char* name);
// The kind (OS_ENTRY_...) of the entry name inside parent, a link not
// followed; 0 when there is none.
int OsEntryKindIn(OsHeldDirectory* parent, const char* name);
// Renames from to to inside parent, replacing a file there. 0, or -1.
int OsRenameIn(OsHeldDirectory* parent, const char* from, const char* to);
// Removes the file name inside parent. 0, or -1.
int OsRemoveIn(OsHeldDirectory* parent, const char* name);
