// The piecewise block decoder against the whole-buffer one: the same bytes in
// any piece size, also for members past its window where copies reach the
// full 16 MiB back across the ring's seam, and the same refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "block_encoder.h"
#include "decode_helper.h"
#include "framework/file/block_codec.h"
#include "framework/file/block_stream.h"

namespace {

typedef std::vector<unsigned char> Bytes;

// Context for Fetch. fetches counts every call, the failing one included, and failAt is compared
// with the count before it is raised, so failAt 0 fails the very first fetch.
struct Source {
    const Bytes* stream;
    int fetches = 0;
    int failAt = -1;  // the fetch that fails, or -1
};

// The fetch callback handed to OpenBlockStream: it copies count bytes from offset, or returns -1
// for the injected failure or a range past the stream's end.
int Fetch(void* context, void* destination, uint32_t offset, int count) {
    Source* source = static_cast<Source*>(context);
    if (source->fetches++ == source->failAt) return -1;
    // Widened to 64 bits so that a large offset plus count cannot wrap around and pass the check.
    if (uint64_t(offset) + uint64_t(count) > source->stream->size()) return -1;
    std::memcpy(destination, source->stream->data() + offset, size_t(count));
    return 0;
}

// The whole output read piece by piece, or -1 at the first failure.
int ReadAll(const Bytes& stream, int piece, Bytes* out, int failAt = -1) {
    Source source{&stream};
    source.failAt = failAt;
    BlockStream decoder;
    out->clear();
    // A refused open returns -1 without CloseBlockStream; once the open succeeds, the decoder is
    // always closed.
    if (OpenBlockStream(&decoder, Fetch, &source, uint32_t(stream.size())) != 0) return -1;
    Bytes buffer(static_cast<size_t>(piece));
    int got;
    // Reads stop at 0, the end of the output, or at a negative failure; that last result is
    // returned, so 0 means everything was read.
    while ((got = ReadBlockStream(&decoder, buffer.data(), piece)) > 0)
        out->insert(out->end(), buffer.begin(), buffer.begin() + got);
    CloseBlockStream(&decoder);
    return got;
}

using codectest::Stream;

// Any byte equal to avoid becomes avoid + 1. With escape 0x00, no literal then needs escaping, and
// each byte is one token.
Bytes RandomBytes(size_t n, uint32_t seed, unsigned char avoid) {
    Bytes b(n);
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1664525u + 1013904223u;
        b[i] = static_cast<unsigned char>(seed >> 24);
        if (b[i] == avoid) b[i] = static_cast<unsigned char>(avoid + 1);
    }
    return b;
}

// A back-reference token with escape 0x00: length 4 to 8195, distance 1 to 2^24.
void PutReference(Bytes* tokens, uint32_t length, uint32_t distance) {
    // Always a three-byte distance (size code 2), and with escape 0x00 every code byte is stored
    // one higher. Example: length 8195 gives field 8191; (31 << 3) | 4 | 2 is 254, stored as 255,
    // with extension byte 8191 >> 5 = 255.
    uint32_t field = length - 4, d = distance - 1;
    unsigned code = (field & 31) << 3 | (field > 31 ? 4 : 0) | 2;
    tokens->push_back(0x00);
    tokens->push_back(static_cast<unsigned char>(code + 1));
    if (field > 31) tokens->push_back(static_cast<unsigned char>(field >> 5));
    for (int k = 0; k < 3; k++) tokens->push_back(static_cast<unsigned char>(d >> (8 * k)));
}

Bytes Whole(const Bytes& stream) {
    // The reference output: the size comes from a header-only decode with a null output, then a
    // checked decode fills a buffer of exactly that size.
    Bytes out(size_t(BlockDecode(stream.data(), nullptr)));
    EXPECT_EQ(BlockDecodeChecked(stream.data(), int(stream.size()), out.data(), int(out.size())), int(out.size()));
    return out;
}

TEST(BlockStream, GivesTheWholeDecodersBytesInAnyPieceSize) {
    Bytes text;
    for (int i = 0; i < 3000; i++) {
        std::string line = "line " + std::to_string(i % 41) + " of a member read in pieces\n";
        text.insert(text.end(), line.begin(), line.end());
    }
    Bytes encoded;
    ASSERT_EQ(BlockEncode(text.data(), text.size(), &encoded), 0);
    struct Case {
        const char* name;
        Bytes stream;
    };
    const Case cases[] = {
        {"empty", Stream(0, 0x00, {})},
        // Escape 0x41: code byte 0x30 is length field 6, distance 1.
        {"escaped escape and a run", Stream(12, 0x41, {0x41, 0x41, 'x', 0x41, 0x30, 0})},
        {"encoded text", encoded},
    };
    for (const Case& c : cases) {
        Bytes expected = Whole(c.stream);
        // From one byte at a time up to a piece larger than any of these outputs.
        for (int piece : {1, 7, 4096, 1 << 20}) {
            SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(piece));
            Bytes out;
            EXPECT_EQ(ReadAll(c.stream, piece, &out), 0);
            EXPECT_EQ(out, expected);
        }
    }
}

// 16 MiB + 5 of literals, then copies from exactly 2^24 back and from near
// by, for 9 MiB more: the window wraps, and every copy from the far end
// reads bytes the ring is about to overwrite.
TEST(BlockStream, CopiesReachTheFull16MiBAcrossTheWindowsSeam) {
    const uint32_t literalCount = (1u << 24) + 5;
    Bytes tokens = RandomBytes(literalCount, 7, 0x00);
    uint32_t made = literalCount;
    // Every third copy has the longest length, 8195. Copies with i % 5 == 4 come from 3 back and
    // the rest from exactly 2^24 back. The loop stops once 9 MiB more have been made, so it may
    // overshoot by up to 8195 bytes.
    for (int i = 0; made < literalCount + (9u << 20); i++) {
        uint32_t length = i % 3 == 0 ? 8195 : 4 + uint32_t(i % 500);
        PutReference(&tokens, length, i % 5 == 4 ? 3 : 1u << 24);
        made += length;
    }
    Bytes stream = Stream(made, 0x00, tokens);
    Bytes expected = Whole(stream);
    // 1000003 is not a power of two, so piece ends fall at shifting places within the window.
    for (int piece : {65536, 1000003}) {
        SCOPED_TRACE(piece);
        Bytes out;
        EXPECT_EQ(ReadAll(stream, piece, &out), 0);
        EXPECT_TRUE(out == expected) << "first difference at "
                                     << std::mismatch(out.begin(), out.end(), expected.begin(), expected.end()).first - out.begin();
    }
}

TEST(BlockStream, RefusesWhatTheWholeDecoderRefusesAndAStreamThatEndsShort) {
    struct Case {
        const char* name;
        Bytes stream;
    };
    Bytes sizeMismatch = Stream(3, 0x00, {'a', 'b', 'c'});
    // Byte 4 is the low byte of the stream size: 13 where the stream holds 9 + 3 = 12 bytes.
    sizeMismatch[4] = 13;
    const Case cases[] = {
        {"stream size differs from the bytes given", sizeMismatch},
        {"reference before the output", Stream(8, 0x00, {'a', 0x00, 0x00 + 1, 1})},
        {"copy past the decoded size", Stream(4, 0x00, {'a', 0x00, 0x01, 0})},
        {"literal past the decoded size", Stream(2, 0x00, {'a', 'b', 'c'})},
        {"escape as the last byte", Stream(2, 0x41, {'a', 0x41})},
        {"missing distance byte", Stream(5, 0x00, {'a', 0x00, 0x01})},
        {"distance size code 3", Stream(5, 0x00, {'a', 0x00, 0x03 + 1, 0, 0, 0, 0})},
        {"decoded size above 2 GiB", Stream(0x80000000u, 0x00, {'a'})},
        {"decoded size no stream of its length reaches", Stream(2050, 0x00, {'a'})},
        {"tokens end before the decoded size", Stream(5, 0x00, {'a', 'b', 'c'})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        EXPECT_EQ(ReadAll(c.stream, 4096, &out), -1);
    }
}

TEST(BlockStream, AFailedFetchFailsTheRead) {
    // 200000 literals with no escape byte. failAt 2 makes the third call to Fetch fail, and failAt
    // 0 makes the first fail.
    Bytes stream = Stream(200000, 0x00, RandomBytes(200000, 3, 0x00));
    Bytes out;
    EXPECT_EQ(ReadAll(stream, 4096, &out, 2), -1);
    EXPECT_EQ(ReadAll(stream, 4096, &out, 0), -1) << "the header";
}

}  // namespace
