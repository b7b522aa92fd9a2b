// Structural checks of an open archive that the reader itself leaves to the
// member it is asked for: sizes in the records against the file and against
// the codec stream headers, and the links between directory records. zvpack
// runs them before it makes a buffer for a member or trusts a size.
#pragma once

#include "framework/file/archive.h"

// Why the record of a file cannot be read as it claims, or null when its
// data lies inside the file and, for a compressed member, its stream header
// gives the record's data size and compressed size. The stream's tokens are
// checked while the member is read (ReadWalkedMember).
const char* CheckFileRecord(Archive* archive, const unsigned char* record);

// Why the directory record at offset (inside the directory records), reached
// from the directory record at parent (ARCHIVE_NO_PARENT for the root), is
// not well formed, or null: it lies on a 16-byte step inside the table, names
// its parent and its file records lie inside the table.
const char* CheckDirectoryRecord(const Archive* archive, uint32_t offset, uint32_t parent);

// How many records the table's two record sections hold. Each section runs
// from its offset to the next section's start or the table's end; the name
// entries start at nameStart, the lowest name offset the records use. Why
// the counts cannot be had (a section that is no whole number of records),
// or null.
const char* CountSectionRecords(const Archive* archive, uint32_t nameStart, uint32_t* fileRecords,
                                uint32_t* directoryRecords);
