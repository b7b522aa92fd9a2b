/// \file version.h
/// \brief Zavik's version: the one place it is written.
///
/// The build reads these numbers for the CMake package and zavik.pc, the log
/// prints them at start-up, and GetZavikVersion() gives the library's own at
/// run time.
#pragma once

/// The major version: changes that need programs to change.
#define ZAVIK_VERSION_MAJOR 0
/// The minor version: new entries; programs built on an older one still build.
#define ZAVIK_VERSION_MINOR 2
/// The patch version: fixes only.
#define ZAVIK_VERSION_PATCH 0

/// The version as one number that grows with each release: 10000 x major + 100 x minor + patch.
#define ZAVIK_VERSION (ZAVIK_VERSION_MAJOR * 10000 + ZAVIK_VERSION_MINOR * 100 + ZAVIK_VERSION_PATCH)
