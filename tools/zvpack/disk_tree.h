// The tree below a directory on disk as archive entries, with links and
// special files handled the way a user of tar or zip expects: only regular
// files and directories inside the tree are packed, each under its own name.
#pragma once

#include <string>
#include <vector>

#include "archive_writer.h"
#include "platform/os/file.h"

// Every file and directory below root (root itself excluded), with times;
// files name their disk path as source and hold no data yet. A link to a
// file inside the tree is packed under the link's name with the target's
// contents; a link to a directory inside the tree (packed under its own
// name already), a link that leads outside the tree, dangles or leads back
// into a directory it lies in, and anything that is neither a file nor a
// directory (FIFO, socket, device), is skipped with a warning on standard
// error (unless sayWhatIsSkipped is 0: verify compares with what create
// packed, which already said it). -1 (with a message) when the tree cannot
// be read.
int CollectDirectory(const std::string& root, std::vector<PackEntry>* entries, std::string* error,
                     int sayWhatIsSkipped = 1);

// Opens a file collected above for reading, refusing anything that is not a
// regular file by the time it is opened (a FIFO would block, a device never
// end). Null with errno set.
OsFile* OpenRegularFile(const std::string& path);
