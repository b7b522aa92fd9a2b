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

// Opens the archive at path and hands visit every member. A member whose
// name cannot be addressed or whose record does not match its data, and a
// directory that cannot be walked, is reported by name and skipped; the
// others are still visited. With wholeStreams every compressed stream is
// checked token by token before its member is visited. -2 when the archive
// does not open, -1 when something was reported, else 0.
int WalkArchive(const char* path, int wholeStreams, const MemberVisitor& visit);

// Reads a file member visited above and hands its bytes to take a piece at
// a time. 0, or -1 (said on standard error) when it cannot be read whole or
// take returns -1.
int ReadWalkedMember(Archive* archive, const WalkedMember& member,
                     const std::function<int(const unsigned char* bytes, size_t count)>& take);

// name with control characters written as \xHH, fit for a terminal.
std::string Printable(const std::string& name);
