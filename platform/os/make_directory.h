// Making a directory.
#pragma once

// 0 when the directory was made or is there already; otherwise -1 with the
// reason in errno.
int OsMakeDirectory(const char* path);
