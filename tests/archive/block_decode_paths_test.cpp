// The block decoder on long random token streams: every kind of token at
// every place in the 64-byte blocks the decoder reads, escape bytes inside
// distance and extension bytes, short and overlapping copies, and bad tokens
// far from either end of the buffers.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "decode_helper.h"
#include "framework/file/block_codec.h"

namespace {

typedef std::vector<unsigned char> Bytes;

struct Random {
    uint32_t state;
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    uint32_t Below(uint32_t n) { return Next() % n; }
};

// Writes tokens and, beside them, the bytes they stand for.
struct StreamBuilder {
    unsigned char escape;
    Bytes tokens;
    Bytes expected;

    void Literal(unsigned char b) {
        tokens.push_back(b);
        if (b == escape) tokens.push_back(b);
        expected.push_back(b);
    }

    // Field values as they are stored (length - 4, distance - 1); the size of
    // the distance field is the smallest that holds it unless widened.
    void Reference(uint32_t lengthField, uint32_t distanceField, int distanceBytes) {
        unsigned code = (lengthField & 31) << 3 | (lengthField >= 32 ? 4 : 0) | unsigned(distanceBytes - 1);
        tokens.push_back(escape);
        tokens.push_back(static_cast<unsigned char>(code >= escape ? code + 1 : code));
        if (lengthField >= 32) tokens.push_back(static_cast<unsigned char>(lengthField >> 5));
        for (int k = 0; k < distanceBytes; k++) tokens.push_back(static_cast<unsigned char>(distanceField >> (8 * k)));
        size_t distance = size_t(distanceField) + 1;
        for (uint32_t i = 0; i < lengthField + 4; i++) expected.push_back(expected[expected.size() - distance]);
    }

    Bytes Stream(uint32_t decodedSize) const {
        Bytes s;
        uint32_t size = uint32_t(tokens.size() + BLOCK_HEADER_SIZE);
        for (int k = 0; k < 4; k++) s.push_back(static_cast<unsigned char>(decodedSize >> (8 * k)));
        for (int k = 0; k < 4; k++) s.push_back(static_cast<unsigned char>(size >> (8 * k)));
        s.push_back(escape);
        s.insert(s.end(), tokens.begin(), tokens.end());
        return s;
    }
    Bytes Stream() const { return Stream(uint32_t(expected.size())); }
};

int DistanceBytes(uint32_t field) { return field < 0x100 ? 1 : field < 0x10000 ? 2 : 3; }

// A mix like real data: literal runs of every length (with the escape byte
// among them), references from 1 byte back to far back, short and long,
// some with distance bytes equal to the escape byte and some with a wider
// distance field than needed.
void AddRandomTokens(StreamBuilder* b, Random* r, size_t outputSize) {
    while (b->expected.size() < outputSize) {
        uint32_t kind = r->Below(10);
        if (kind < 4 || b->expected.empty()) {
            uint32_t run = r->Below(4) == 0 ? r->Below(200) : r->Below(6);
            for (uint32_t i = 0; i < run; i++)
                b->Literal(r->Below(16) == 0 ? b->escape : static_cast<unsigned char>(r->Next()));
            continue;
        }
        uint32_t available = uint32_t(b->expected.size());
        uint32_t distanceField;
        uint32_t pick = r->Below(6);
        if (pick == 0) distanceField = r->Below(16);                          // overlapping copies
        else if (pick == 1) distanceField = uint32_t(b->escape) + 0x100 * r->Below(4);  // escape in the tail
        else if (pick == 2) distanceField = r->Below(64);
        else distanceField = r->Below(available);
        if (distanceField >= available) distanceField = available - 1;
        uint32_t lengthField = r->Below(8) == 0 ? r->Below(600) : r->Below(40);
        if (r->Below(50) == 0) lengthField = 8191;
        int bytes = DistanceBytes(distanceField);
        if (bytes < 3 && r->Below(8) == 0) bytes++;
        b->Reference(lengthField, distanceField, bytes);
    }
}

int Decode(const Bytes& stream, Bytes* out) { return codectest::DecodeExactly(stream, out); }

TEST(BlockDecodePaths, RandomTokenStreamsDecodeExactly) {
    const unsigned char escapes[] = {0x00, 0x01, 0x7F, 0xE4, 0xFE, 0xFF};
    for (int seed = 1; seed <= 60; seed++) {
        Random r{uint32_t(seed) * 2654435761u};
        StreamBuilder b{escapes[seed % 6], {}, {}};
        size_t target = seed % 3 == 0 ? 300000 : 100 + r.Below(5000);
        AddRandomTokens(&b, &r, target);
        SCOPED_TRACE(seed);
        Bytes out;
        ASSERT_EQ(Decode(b.Stream(), &out), int(b.expected.size()));
        ASSERT_EQ(out, b.expected);
    }
}

TEST(BlockDecodePaths, EveryShortDistanceAndLength) {
    for (uint32_t distance = 1; distance <= 40; distance++) {
        StreamBuilder b{0xE4, {}, {}};
        for (uint32_t i = 0; i < distance; i++) b.Literal(static_cast<unsigned char>('a' + i));
        for (uint32_t lengthField = 0; lengthField < 140; lengthField++) {
            b.Reference(lengthField, distance - 1, 1);
            b.Literal('-');
        }
        SCOPED_TRACE(distance);
        Bytes out;
        ASSERT_EQ(Decode(b.Stream(), &out), int(b.expected.size()));
        ASSERT_EQ(out, b.expected);
    }
}

// A bad token after a long good prefix, so that it is met with plenty of
// room left in both buffers; what follows it keeps the stream long.
TEST(BlockDecodePaths, BadTokensFarFromTheEndsFail) {
    struct Case {
        const char* name;
        int kind;
    };
    const Case cases[] = {
        {"reference before the output", 0},
        {"distance size code 3", 1},
        {"copy past the decoded size", 2},
        {"literals past the decoded size", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Random r{77};
        StreamBuilder b{0x5A, {}, {}};
        AddRandomTokens(&b, &r, 20000);
        uint32_t decodedSize = uint32_t(b.expected.size()) + 5000;
        if (c.kind == 0) {
            b.tokens.insert(b.tokens.end(), {0x5A, 0x02, 0xFF, 0xFF, 0x7F});  // 8 MiB back
        } else if (c.kind == 1) {
            b.tokens.insert(b.tokens.end(), {0x5A, 0x03, 0, 0, 0, 0});
        } else if (c.kind == 2) {
            decodedSize = uint32_t(b.expected.size()) + 3000;
            b.Reference(8191, 0, 1);
        } else {
            decodedSize = uint32_t(b.expected.size()) + 100;
            for (int i = 0; i < 4000; i++) b.Literal('L');
        }
        AddRandomTokens(&b, &r, b.expected.size() + 20000);
        Bytes stream = b.Stream(decodedSize);
        Bytes out(size_t(decodedSize) + 64, 0xCC);
        EXPECT_EQ(BlockDecodeChecked(stream.data(), int(stream.size()), out.data(), int(decodedSize)), -1);
        for (size_t k = decodedSize; k < out.size(); k++) ASSERT_EQ(out[k], 0xCC) << "guard byte " << k;
    }
}

// Streams cut short at every point of their last 300 bytes: the decoder
// reads nothing past the (exactly sized) stream.
TEST(BlockDecodePaths, CutStreamsStayInside) {
    Random r{5};
    StreamBuilder b{0x00, {}, {}};
    AddRandomTokens(&b, &r, 3000);
    Bytes whole = b.Stream();
    for (size_t cut = 1; cut <= 300 && cut < b.tokens.size(); cut++) {
        Bytes stream(whole.begin(), whole.end() - std::ptrdiff_t(cut));
        uint32_t size = uint32_t(stream.size());
        for (int k = 0; k < 4; k++) stream[4 + size_t(k)] = static_cast<unsigned char>(size >> (8 * k));
        Bytes out;
        int result = Decode(stream, &out);
        EXPECT_TRUE(result == -1 || result == int(b.expected.size())) << cut;
    }
}

}  // namespace
