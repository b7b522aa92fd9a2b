// A compressed archive member decoded as it is read, for files that are
// played while they are read (music), so that they take about the same
// memory from an archive as from the disk: the decoded bytes are kept only
// as far back as the stream's farthest back-reference reaches.
#pragma once

#include <cstdint>

#include "framework/file/archive.h"

struct ArchiveMemberStream;

// Checks the whole stream at sourceOffset (storedSize bytes) in pieces, as
// the whole-member decode would: every token inside the stream, no
// back-reference before the start, exactly dataSize bytes in all. Then makes
// the window its farthest back-reference needs. Null (logged as a damaged
// member) when the stream is damaged or memory runs out.
ArchiveMemberStream* OpenArchiveMemberStream(Archive* archive, uint32_t sourceOffset, uint32_t storedSize,
                                             int dataSize);

// count bytes of the decoded member from position into destination (the
// caller keeps both inside the data size). A position behind what the window
// still holds decodes again from the start. 0, or -1 when the stream can no
// longer be read as it was checked (the archive file changed).
int ReadArchiveMemberStream(ArchiveMemberStream* stream, int position, void* destination, int count);

void CloseArchiveMemberStream(ArchiveMemberStream* stream);
