// What an OsFile is on this system, for the pieces that open files in ways
// of their own and hand them out as OsFile.
#pragma once

struct OsFile {
    int fd;
};

// The OsFile for an open descriptor, or null (the descriptor closed, errno
// ENOMEM) when no memory is left.
OsFile* OsFileForDescriptor(int fd);
