// Paths as the file layer sees them: "\" and "/" both separate components,
// a full path starts at "/", and case is kept: the file system tells "SE"
// from "se", and so do the comparisons of paths. Names are the bytes the
// program gives, Shift-JIS or UTF-8 as the text encoding says; two-byte
// Shift-JIS characters are whole units: their second byte is never a
// separator.
#pragma once

enum { FULL_PATH_SIZE = 256 };  // a full path holds at most 255 characters

// The full form of path (or of the working directory when path is null) in
// out (FULL_PATH_SIZE chars): the working directory in front of a relative
// path, "." dropped, ".." taking back one component (never past the root),
// repeated separators merged, "/" between components. 0, or -1 with out
// empty when the working directory cannot be read or the result does not fit.
int MakeFullPath(const char* path, char* out);

// path with every separator turned into "/", for the operating system.
// 0, or -1 when it does not fit in size chars.
int ToOsPath(const char* path, char* out, int size);

int IsPathSeparator(char c);
int IsShiftJisLead(unsigned char c);
// Bytes of the character at text: in Shift-JIS 2 for a lead byte with a
// valid second byte (0x40-0xFC but 0x7F), else 1; in UTF-8 always 1.
int PathCharLength(const char* text);
