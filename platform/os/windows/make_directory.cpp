/*
 * Creates one directory, treating an already existing path as success.
 */
#include "platform/os/make_directory.h"

#include <cerrno>
#include <direct.h>

int OsMakeDirectory(const char* path) { return _mkdir(path) == 0 || errno == EEXIST ? 0 : -1; }
