// A tool's command line with every argument in UTF-8, the encoding the
// tools' path calls take on every system.
#pragma once

// argv as UTF-8: Linux hands the bytes over as they are; Windows reads the
// wide command line again. The arguments live as long as the process; argv
// itself when they cannot be had.
char** OsUtf8Arguments(int argc, char** argv);
