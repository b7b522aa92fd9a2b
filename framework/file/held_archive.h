// Telling why a path did not open when an archive standing for one of its
// directories is there but another program holds it without sharing (a
// running game holds its archives so): the path then counts as not in an
// archive, and a tool can say what stopped it.
#pragma once

// The first archive candidate of path's directory levels (the names the
// file layer tries, "D.ZVA" then "D.zva", from the top) that exists but is
// held, copied to heldPath (FULL_PATH_SIZE + 8 chars). 1 when there is one,
// else 0.
int FindHeldArchive(const char* path, char* heldPath);
