/*
 * Makes a directory with mode 0777 less the umask; EEXIST counts as success.
 */
#include "platform/os/make_directory.h"

#include <cerrno>
#include <sys/stat.h>

int OsMakeDirectory(const char* path) { return mkdir(path, 0777) == 0 || errno == EEXIST ? 0 : -1; }
