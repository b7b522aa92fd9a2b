// UTF-8 read and written by the rules of Unicode: a well-formed sequence is
// the shortest form of a scalar value (no overlong forms, no surrogates,
// nothing above U+10FFFF). Anything else reads as U+FFFD, one replacement
// for each maximal part of a sequence that could have begun well, so bad
// input never swallows a good character after it.
#pragma once

#include <cstdint>

enum : uint32_t { UTF8_REPLACEMENT = 0xFFFD };

// The code point of the sequence at text (length bytes left, at least 1).
// Returns the bytes it took: 1 to 4, never more than length.
int DecodeUtf8(const uint8_t* text, int length, uint32_t* codePoint);
// Writes the scalar value as 1 to 4 bytes into out (room for 4); a value
// that is no scalar is written as U+FFFD. Returns the byte count.
int EncodeUtf8(uint32_t codePoint, char* out);
