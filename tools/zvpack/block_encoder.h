// The encoder of the block codec: an optimal-parse LZ77 over a hash-chain
// match finder, writing the stream layout the framework's BlockDecode reads.
#pragma once

#include <cstddef>
#include <vector>

// The escape byte is the least frequent byte of the input, so that literals
// that need escaping are rare. Matches are 4 to 8195 bytes long and reach up
// to 16 MiB back (the match chains 256 KiB; anchors, about one position in 32
// chosen by the bytes, are remembered 16 MiB back by every pass). Each window
// of 64 KiB is first parsed greedily by a quick pass; a window that shrinks
// by less than 1/32 there (data already compressed) keeps that form, any
// other is parsed again to the smallest stream over every choice of literal
// and match, a match of 48 bytes or more taken at once. Appends the
// whole stream (9-byte header included) to out. 0, or -1 when size exceeds
// 2 GiB - 1 or the match tables cannot be allocated.
int BlockEncode(const void* data, size_t size, std::vector<unsigned char>* out);

// Levels: the best (the parse above) or the fast one, a greedy parse over a
// short match search that packs several times faster, somewhat larger.
enum { BLOCK_ENCODE_FAST = 1, BLOCK_ENCODE_BEST = 9 };
int BlockEncodeLevel(const void* data, size_t size, int level, std::vector<unsigned char>* out);

// The same with matches that reach at most reach bytes back (up to 16 MiB):
// a member decoded as it is read needs only that much of itself in memory.
int BlockEncodeReach(const void* data, size_t size, int level, size_t reach, std::vector<unsigned char>* out);
