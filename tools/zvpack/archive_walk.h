// Walking every member of an archive through the framework's reader, with
// each name and record checked before a command gets to see it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "framework/file/archive.h"

struct WalkedMember {
    std::string path;  // "/"-separated, which separates for the reader in either encoding
    int directory;
    uint32_t size;
    const unsigned char* record = nullptr;  // its file record, read without a lookup by path (else by path)
};

// Called for each member that passed the checks, a directory before its
// contents; 0, or -1 when it failed (and said why).
typedef std::function<int(Archive* archive, const WalkedMember& member)> MemberVisitor;

// Called once the archive is open and its records were counted, before any
// member is visited, with the number of file members its tree holds; 0 to go
// on, or -1 (said why) to stop.
typedef std::function<int(uint32_t files)> OpenedVisitor;

// Opens the archive at path (a regular file; one that another program holds
// without sharing is named as such) and hands visit every member. A member
// whose name cannot be addressed or whose record does not match its data, and
// a directory that cannot be walked, is reported by name and skipped; the
// others are still visited. So are records the tree reaches twice or not at
// all, and counts that do not add up to the table's records. -2 when the
// archive does not open or opened said stop, -1 when something was reported,
// else 0.
int WalkArchive(const char* path, const MemberVisitor& visit, const OpenedVisitor& opened = nullptr);

// Reads a file member visited above and hands its bytes to take a piece at
// a time, never more than a bounded amount in memory (a compressed member
// through a window of 16 MiB, each token checked as it is decoded). 0, or -1
// (said on standard error) when it cannot be read whole or take returns -1.
int ReadWalkedMember(Archive* archive, const WalkedMember& member,
                     const std::function<int(const unsigned char* bytes, size_t count)>& take);

// name with control characters written as \xHH, fit for a terminal.
std::string Printable(const std::string& name);
