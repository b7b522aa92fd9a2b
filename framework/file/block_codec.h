// The block codec: an LZ77 stream with its sizes and one escape byte in a
// 9-byte header. Every byte that is not the escape byte is a literal; the
// escape byte starts either an escaped literal or a back-reference.
#pragma once

enum { BLOCK_HEADER_SIZE = 9 };

// With out null (or a 9-byte stream) only the header is read. Returns the
// decoded size from the header, or -1 for a malformed stream: one that would
// read before the start of the output, write past the decoded size or read
// past its own end, a stream size below 9, a decoded size above INT_MAX, or a
// distance field of size code 3. A malformed stream is stopped before any of
// these accesses; bytes already written stay inside the output.
int BlockDecode(const void* stream, void* out);

// The same with the caller's bounds: -1 also when the header's stream size
// exceeds available or its decoded size exceeds outCapacity, and when the
// tokens end before the decoded size is written (a cut stream). Use it for
// streams that come from outside the program.
int BlockDecodeChecked(const void* stream, int available, void* out, int outCapacity);
