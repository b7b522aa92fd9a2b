// The block decoder on hand-made streams, and the packer's encoder in round
// trips through it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "block_encoder.h"
#include "decode_helper.h"
#include "framework/file/block_codec.h"

namespace {

typedef std::vector<unsigned char> Bytes;

using codectest::Stream;

int Decode(const Bytes& stream, Bytes* out) { return codectest::DecodeExactly(stream, out); }

Bytes Repeat(unsigned char b, size_t n) { return Bytes(n, b); }

TEST(BlockDecode, HandMadeStreams) {
    struct Case {
        const char* name;
        Bytes stream;
        Bytes expected;
    };
    Bytes run11 = Repeat('x', 11);
    Bytes thirtyFour = {'a'};
    thirtyFour.insert(thirtyFour.end(), 33, 'a');
    Bytes longRun = {'q'};
    longRun.insert(longRun.end(), 8195, 'q');
    const Case cases[] = {
        {"header only", Stream(0, 0x00, {}), {}},
        {"literals", Stream(3, 0x00, {'a', 'b', 'c'}), {'a', 'b', 'c'}},
        {"escaped escape", Stream(2, 0x41, {0x41, 0x41, 'z'}), {0x41, 'z'}},
        // Distance field 0 (distance 1), length field 6: the last byte 10 more times.
        {"distance one", Stream(11, 0xFF, {'x', 0xFF, 6 << 3, 0}), run11},
        // Escape 0xE4: code byte 0xE9 is code 0xE8, length field 29, 33 bytes.
        {"code above escape", Stream(34, 0xE4, {'a', 0xE4, 0xE9, 0}), thirtyFour},
        // Code byte 0x10 below the escape: length field 2, 6 bytes from 3 back.
        {"code below escape", Stream(9, 0xE4, {'a', 'b', 'c', 0xE4, 0x10, 2}), {'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c'}},
        // Length field 8191: all five code bits, the extension byte 0xFF.
        {"longest copy", Stream(8196, 0x00, {'q', 0x00, 0xFC + 1, 0xFF, 0}), longRun},
        {"two-byte distance", Stream(8, 0x00, {'1', '2', '3', '4', 0x00, 0x01 + 1, 3, 0}), {'1', '2', '3', '4', '1', '2', '3', '4'}},
        {"three-byte distance", Stream(8, 0x00, {'1', '2', '3', '4', 0x00, 0x02 + 1, 3, 0, 0}), {'1', '2', '3', '4', '1', '2', '3', '4'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        EXPECT_EQ(Decode(c.stream, &out), int(c.expected.size()));
        EXPECT_EQ(out, c.expected);
    }
}

TEST(BlockDecode, NullOutputReadsOnlyTheHeader) {
    Bytes stream = Stream(1234, 0x00, {0x00});  // a truncated token that is never read
    EXPECT_EQ(BlockDecode(stream.data(), nullptr), 1234);
}

TEST(BlockDecode, MalformedStreamsFailInsideTheirBuffers) {
    struct Case {
        const char* name;
        Bytes stream;
    };
    Bytes tooShortHeader = Stream(0, 0, {});
    tooShortHeader[4] = 8;
    const Case cases[] = {
        {"stream size below the header", tooShortHeader},
        {"reference before the output", Stream(8, 0x00, {'a', 0x00, 0x00 + 1, 1})},
        {"reference with empty output", Stream(8, 0x00, {0x00, 0x01, 0})},
        {"copy past the decoded size", Stream(4, 0x00, {'a', 0x00, 0x01, 0})},
        {"literal past the decoded size", Stream(2, 0x00, {'a', 'b', 'c'})},
        {"escaped escape past the decoded size", Stream(0, 0x41, {0x41, 0x41})},
        {"escape as the last byte", Stream(2, 0x41, {'a', 0x41})},
        {"missing extension byte", Stream(40, 0x00, {'a', 0x00, 0x04 + 1})},
        {"missing distance byte", Stream(5, 0x00, {'a', 0x00, 0x01})},
        {"short three-byte distance", Stream(5, 0x00, {'a', 0x00, 0x02 + 1, 0, 0})},
        {"distance size code 3", Stream(5, 0x00, {'a', 0x00, 0x03 + 1, 0, 0, 0, 0})},
        {"decoded size above 2 GiB", Stream(0x80000000u, 0x00, {'a'})},
        {"tokens end before the decoded size", Stream(5, 0x00, {'a', 'b', 'c'})},
        {"header only with a decoded size", Stream(3, 0x00, {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t decoded = uint32_t(c.stream[0]) | uint32_t(c.stream[1]) << 8 | uint32_t(c.stream[2]) << 16 | uint32_t(c.stream[3]) << 24;
        Bytes out(decoded < 4096 ? decoded + 8 : 8, 0xCC);
        int capacity = decoded < 4096 ? int(decoded) : 0;
        EXPECT_EQ(BlockDecodeChecked(c.stream.data(), int(c.stream.size()), out.data(), capacity), -1);
        for (size_t k = size_t(capacity); k < out.size(); k++) EXPECT_EQ(out[k], 0xCC) << "guard byte " << k;
    }
}

TEST(BlockDecode, CheckedDecodeHonoursTheCallersBounds) {
    Bytes stream = Stream(3, 0x00, {'a', 'b', 'c'});
    Bytes out(3);
    EXPECT_EQ(BlockDecodeChecked(stream.data(), int(stream.size()) - 1, out.data(), 3), -1);
    EXPECT_EQ(BlockDecodeChecked(stream.data(), int(stream.size()), out.data(), 2), -1);
    EXPECT_EQ(BlockDecodeChecked(stream.data(), 8, out.data(), 3), -1);
    EXPECT_EQ(BlockDecodeChecked(stream.data(), int(stream.size()), out.data(), 3), 3);
    EXPECT_EQ(out, (Bytes{'a', 'b', 'c'}));
}

// Walks a stream's tokens: counts literals and back-references by the size
// of their distance field.
struct TokenCounts {
    size_t literals = 0;
    size_t references[3] = {0, 0, 0};
    size_t extended = 0;
};

TokenCounts CountTokens(const Bytes& stream) {
    TokenCounts counts;
    unsigned char escape = stream[8];
    for (size_t i = 9; i < stream.size();) {
        if (stream[i] != escape) {
            counts.literals++;
            i++;
        } else if (stream[i + 1] == escape) {
            counts.literals++;
            i += 2;
        } else {
            unsigned c = stream[i + 1];
            unsigned code = c > escape ? c - 1 : c;
            counts.references[code & 3]++;
            if (code & 4) counts.extended++;
            i += 2 + ((code & 4) ? 1 : 0) + (code & 3) + 1;
        }
    }
    return counts;
}

Bytes RandomBytes(size_t n, uint32_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1664525u + 1013904223u;
        b[i] = static_cast<unsigned char>(seed >> 24);
    }
    return b;
}

// The farthest back-reference of a stream.
size_t FarthestReference(const Bytes& stream) {
    unsigned char escape = stream[8];
    size_t farthest = 0;
    for (size_t i = 9; i < stream.size();) {
        if (stream[i] != escape) {
            i++;
        } else if (stream[i + 1] == escape) {
            i += 2;
        } else {
            unsigned c = stream[i + 1];
            unsigned code = c > escape ? c - 1 : c;
            size_t at = i + 2 + ((code & 4) ? 1 : 0), distance = 0;
            for (unsigned k = 0; k <= (code & 3); k++) distance |= size_t(stream[at + k]) << (8 * k);
            farthest = std::max(farthest, distance + 1);
            i = at + (code & 3) + 1;
        }
    }
    return farthest;
}

// A block repeated 200 KiB later: the full reach takes it, a reach of 64 KiB
// (what sound files get, as music decodes them as it plays) does not.
TEST(BlockEncode, MatchesStayWithinTheReachAsked) {
    Bytes data = RandomBytes(50000, 7), filler = RandomBytes(200000, 8), text;
    Bytes head = data;
    data.insert(data.end(), filler.begin(), filler.end());
    data.insert(data.end(), head.begin(), head.end());
    for (int level : {int(BLOCK_ENCODE_BEST), int(BLOCK_ENCODE_FAST)}) {
        SCOPED_TRACE(level);
        Bytes full, near;
        ASSERT_EQ(BlockEncodeLevel(data.data(), data.size(), level, &full), 0);
        ASSERT_EQ(BlockEncodeReach(data.data(), data.size(), level, 65536, &near), 0);
        EXPECT_GT(FarthestReference(full), 200000u);
        EXPECT_LE(FarthestReference(near), 65536u);
        Bytes out;
        ASSERT_EQ(Decode(near, &out), int(data.size()));
        EXPECT_TRUE(out == data);
    }
}

// A 1 MiB block met again 9 to 15 MiB later, past what the match chains
// remember: the default level finds it as well as the fast level does (the
// full parse, not only the quick pass, must see such a repeat), and the
// stream still decodes to the input.
TEST(BlockEncode, DefaultLevelKeepsRepeatsFarBack) {
    const Bytes block = RandomBytes(1 << 20, 11);
    for (size_t back : {size_t(9) << 20, size_t(15) << 20}) {
        SCOPED_TRACE(back);
        Bytes data = block, filler = RandomBytes(back - block.size(), 12);
        data.insert(data.end(), filler.begin(), filler.end());
        data.insert(data.end(), block.begin(), block.end());
        Bytes best, fast;
        ASSERT_EQ(BlockEncodeLevel(data.data(), data.size(), BLOCK_ENCODE_BEST, &best), 0);
        ASSERT_EQ(BlockEncodeLevel(data.data(), data.size(), BLOCK_ENCODE_FAST, &fast), 0);
        EXPECT_LE(best.size(), fast.size());
        // Most of the repeat is a reference: the stream is well under the input.
        EXPECT_LT(best.size(), data.size() - block.size() * 3 / 4);
        Bytes out;
        ASSERT_EQ(Decode(best, &out), int(data.size()));
        EXPECT_TRUE(out == data);
    }
}

TEST(BlockEncode, RoundTripsThroughTheDecoder) {
    Bytes text;
    for (int i = 0; i < 2000; i++) {
        std::string line = "line " + std::to_string(i % 37) + ": the quick brown fox jumps over the lazy dog\n";
        text.insert(text.end(), line.begin(), line.end());
    }
    Bytes farRepeat = RandomBytes(100000, 1);
    Bytes filler = RandomBytes(70000, 2);
    Bytes head(farRepeat.begin(), farRepeat.begin() + 3000);
    farRepeat.insert(farRepeat.end(), filler.begin(), filler.end());
    farRepeat.insert(farRepeat.end(), head.begin(), head.end());
    Bytes allValues;
    for (int r = 0; r < 40; r++)
        for (int b = 0; b < 256; b++) allValues.push_back(static_cast<unsigned char>(b));
    // The full parse takes the run's window and stops after the run; the
    // random bytes after it are parsed again from there.
    Bytes runThenRandom = Repeat('a', 5000);
    Bytes random = RandomBytes(60000, 4);
    runThenRandom.insert(runThenRandom.end(), random.begin(), random.end());
    Bytes period3;
    for (int i = 0; i < 30000; i++) period3.push_back(static_cast<unsigned char>("abc"[i % 3]));

    struct Case {
        const char* name;
        Bytes input;
    };
    const Case cases[] = {
        {"empty", {}},
        {"one byte", {'z'}},
        {"three bytes", {1, 2, 3}},
        {"every byte value repeated", allValues},
        {"long run", Repeat('a', 100000)},
        {"overlapping period of 3", period3},
        {"text", text},
        {"random", RandomBytes(50000, 3)},
        {"a run, then random bytes", runThenRandom},
        {"repeat 170000 bytes back", farRepeat},
    };
    for (int level : {BLOCK_ENCODE_BEST, BLOCK_ENCODE_FAST}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at level " + std::to_string(level));
            Bytes stream;
            ASSERT_EQ(BlockEncodeLevel(c.input.data(), c.input.size(), level, &stream), 0);
            Bytes out;
            EXPECT_EQ(BlockDecodeChecked(stream.data(), int(stream.size()), nullptr, 0), int(c.input.size()));
            ASSERT_EQ(Decode(stream, &out), int(c.input.size()));
            EXPECT_EQ(out, c.input);
            const std::string name = c.name;
            if (name == "long run" || name == "overlapping period of 3" || name == "text") {
                EXPECT_LT(stream.size(), c.input.size() / 10);
            }
            // Random data is stored as it comes, but a repeat of it is still found.
            if (name == "repeat 170000 bytes back" && level == BLOCK_ENCODE_BEST) {
                EXPECT_LT(stream.size(), c.input.size() - 2000);
            }
        }
    }
}

TEST(BlockEncode, UsesEveryTokenKind) {
    // Escapes: every byte value is present, so some literal needs escaping.
    Bytes input;
    for (int b = 0; b < 256; b++) input.push_back(static_cast<unsigned char>(b));
    Bytes near = RandomBytes(200, 5), middle = RandomBytes(5000, 6), far = RandomBytes(80000, 7);
    Bytes block = RandomBytes(300, 8);
    input.insert(input.end(), block.begin(), block.end());
    input.insert(input.end(), near.begin(), near.end());
    input.insert(input.end(), block.begin(), block.begin() + 20);     // distance 500: two bytes
    input.insert(input.end(), far.begin(), far.end());
    input.insert(input.end(), block.begin() + 20, block.end());       // far: three bytes, long: extension
    input.insert(input.end(), middle.begin(), middle.begin() + 10);
    input.insert(input.end(), middle.begin(), middle.begin() + 10);   // close by: one byte
    Bytes stream;
    ASSERT_EQ(BlockEncode(input.data(), input.size(), &stream), 0);
    TokenCounts counts = CountTokens(stream);
    EXPECT_GT(counts.references[0], 0u);
    EXPECT_GT(counts.references[1], 0u);
    EXPECT_GT(counts.references[2], 0u);
    EXPECT_GT(counts.extended, 0u);
    Bytes out;
    ASSERT_EQ(Decode(stream, &out), int(input.size()));
    EXPECT_EQ(out, input);
}

TEST(BlockEncode, PicksTheRarestByteAsEscape) {
    Bytes input = Repeat('a', 1000);
    for (int b = 0; b < 256; b++)
        if (b != 0x7E) input.push_back(static_cast<unsigned char>(b));
    Bytes stream;
    ASSERT_EQ(BlockEncode(input.data(), input.size(), &stream), 0);
    EXPECT_EQ(stream[8], 0x7E);
}

}  // namespace
