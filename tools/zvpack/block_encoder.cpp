#include "block_encoder.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace {

const int MIN_MATCH = 4;
const int MAX_MATCH = 8195;           // length field of 13 bits, plus 4
const size_t MAX_DISTANCE = 1u << 24; // distance field of 3 bytes, plus 1
const int HASH_BITS = 20;
const int CHAIN_DEPTH = 48;
// The fast level looks at few candidates and takes the first good match.
const int FAST_CHAIN_DEPTH = 4;
// A match this long is taken at once: nothing shorter around it can pay back.
const int NICE_MATCH = 128;
const int MAX_CANDIDATES = 24;
// Positions parsed together before the best path is written out.
const int WINDOW = 1 << 16;
// Windows shorter than this are always searched fully.
const int FLAT_WINDOW_MIN = 4096;
// In windows of evenly spread bytes, one position in this many is looked up.
const uint32_t ANCHOR_SPACING = 4;

struct Match {
    int length;
    uint32_t distance;
};

uint32_t Hash4(const unsigned char* p, int bits) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return (v * 2654435761u) >> (32 - bits);
}

int DistanceBytes(uint32_t distance) { return distance <= 256 ? 1 : distance <= 65536 ? 2 : 3; }

int MatchCost(int length, uint32_t distance) {
    return 2 + (length - MIN_MATCH >= 32 ? 1 : 0) + DistanceBytes(distance);
}

size_t CommonLength(const unsigned char* a, const unsigned char* b, size_t limit) {
    size_t n = 0;
    while (n + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) return n + (__builtin_ctzll(x ^ y) >> 3);
        n += 8;
    }
    while (n < limit && a[n] == b[n]) n++;
    return n;
}

struct Encoder {
    const unsigned char* data;
    size_t size;
    unsigned char escape;
    std::vector<int32_t> head;
    std::vector<int32_t> previous;
    size_t inserted;  // positions below this are in the hash chains (or skipped)
    int chainDepth;
    int hashBits;
    std::vector<unsigned char>* out;
};

void InsertUpTo(Encoder* e, size_t end) {
    if (end + MIN_MATCH > e->size) end = e->size >= MIN_MATCH ? e->size - MIN_MATCH + 1 : 0;
    for (size_t i = e->inserted; i < end; i++) {
        uint32_t h = Hash4(e->data + i, e->hashBits);
        e->previous[i] = e->head[h];
        e->head[h] = int32_t(i);
    }
    if (end > e->inserted) e->inserted = end;
}

// Matches at position i of increasing length and distance: for every length
// the nearest (cheapest) distance that reaches it. Returns how many.
int FindMatches(Encoder* e, size_t i, Match* matches) {
    if (i + MIN_MATCH > e->size) return 0;
    InsertUpTo(e, i);
    size_t limit = e->size - i;
    if (limit > size_t(MAX_MATCH)) limit = MAX_MATCH;
    const unsigned char* here = e->data + i;
    int count = 0;
    size_t best = MIN_MATCH - 1;
    int32_t candidate = e->head[Hash4(here, e->hashBits)];
    for (int depth = 0; candidate >= 0 && depth < e->chainDepth; depth++) {
        size_t distance = i - size_t(candidate);
        if (distance > MAX_DISTANCE) break;
        const unsigned char* there = e->data + candidate;
        if (there[best] == here[best]) {
            size_t length = CommonLength(here, there, limit);
            if (length > best) {
                best = length;
                if (count == MAX_CANDIDATES) count--;
                matches[count++] = Match{int(length), uint32_t(distance)};
                if (length >= size_t(NICE_MATCH) || length == limit) break;
            }
        }
        candidate = e->previous[size_t(candidate)];
    }
    return count;
}

void PutLiteral(Encoder* e, unsigned char b) {
    e->out->push_back(b);
    if (b == e->escape) e->out->push_back(b);
}

void PutMatch(Encoder* e, int length, uint32_t distance) {
    unsigned field = unsigned(length - MIN_MATCH);
    unsigned distanceField = distance - 1;
    int distanceBytes = DistanceBytes(distance);
    unsigned code = (field & 31) << 3 | (field >= 32 ? 4 : 0) | unsigned(distanceBytes - 1);
    // The escape value itself is never a code byte: codes at or above it move up one.
    unsigned char c = static_cast<unsigned char>(code >= e->escape ? code + 1 : code);
    e->out->push_back(e->escape);
    e->out->push_back(c);
    if (field >= 32) e->out->push_back(static_cast<unsigned char>(field >> 5));
    for (int k = 0; k < distanceBytes; k++) e->out->push_back(static_cast<unsigned char>(distanceField >> (8 * k)));
}

struct Step {
    uint32_t price;
    int length;  // 1 for a literal
    uint32_t distance;
};

// Writes the cheapest path from base to end, found in steps[0 .. end-base].
void EmitPath(Encoder* e, std::vector<Step>& steps, size_t base, size_t end) {
    std::vector<size_t> starts;
    for (size_t p = end; p > base; p -= size_t(steps[p - base].length)) starts.push_back(p);
    for (size_t k = starts.size(); k-- > 0;) {
        const Step& s = steps[starts[k] - base];
        size_t from = starts[k] - size_t(s.length);
        if (s.length == 1) PutLiteral(e, e->data[from]);
        else PutMatch(e, s.length, s.distance);
    }
}

// Whether the count bytes at from look like data that is already compressed
// (PNG, Ogg, JPEG, random bytes): byte values spread almost evenly. Text,
// code and tables give sums of squared counts many times larger.
int LooksIncompressible(const Encoder* e, size_t from, size_t count) {
    if (count < size_t(FLAT_WINDOW_MIN)) return 0;
    uint32_t counts[256] = {};
    for (size_t i = from; i < from + count; i++) counts[e->data[i]]++;
    uint64_t squares = 0;
    for (uint32_t c : counts) squares += uint64_t(c) * c;
    // Evenly spread bytes give about count^2 / 256 + count.
    return squares * 256 <= uint64_t(count) * count * 11 / 10 + uint64_t(count) * 512;
}

// A window of such data, parsed greedily with one candidate per position
// and only at anchors (positions whose hash has its low bits clear, about one
// in ANCHOR_SPACING): a search there would find next to nothing and take most
// of the time. Anchors depend on the bytes, not their place, so a repeat of
// earlier bytes (the same asset twice) meets them at the same points and is
// still taken. Returns the position reached (a match may end past the window).
size_t ParseFlatWindow(Encoder* e, size_t from, size_t end) {
    InsertUpTo(e, from);
    size_t last = e->size >= MIN_MATCH ? e->size - MIN_MATCH + 1 : 0;
    size_t i = from;
    while (i < end) {
        uint32_t h = i < last ? Hash4(e->data + i, e->hashBits) : 1;
        if (h % ANCHOR_SPACING == 0) {
            int32_t candidate = e->head[h];
            e->previous[i] = candidate;
            e->head[h] = int32_t(i);
            size_t distance = i - size_t(candidate);
            if (candidate >= 0 && distance <= MAX_DISTANCE) {
                size_t limit = e->size - i < size_t(MAX_MATCH) ? e->size - i : size_t(MAX_MATCH);
                int length = int(CommonLength(e->data + i, e->data + candidate, limit));
                if (length >= MIN_MATCH && MatchCost(length, uint32_t(distance)) < length) {
                    PutMatch(e, length, uint32_t(distance));
                    i += size_t(length);
                    continue;
                }
            }
        }
        PutLiteral(e, e->data[i++]);
    }
    // The positions between anchors stay out of the chains.
    if (i > e->inserted) e->inserted = i;
    return i;
}

void Parse(Encoder* e) {
    std::vector<Step> steps(size_t(WINDOW) + MAX_MATCH + 1);
    Match matches[MAX_CANDIDATES];
    size_t base = 0;
    while (base < e->size) {
        size_t span = e->size - base;
        size_t stop = span < size_t(WINDOW) ? span : size_t(WINDOW);
        if (LooksIncompressible(e, base, stop)) {
            base = ParseFlatWindow(e, base, base + stop);
            continue;
        }
        size_t reach = span < size_t(WINDOW) + MAX_MATCH ? span : size_t(WINDOW) + MAX_MATCH;
        for (size_t k = 1; k <= reach; k++) steps[k].price = UINT32_MAX;
        steps[0].price = 0;
        size_t next = base + stop;
        int flushed = 0;
        for (size_t k = 0; k < stop; k++) {
            size_t i = base + k;
            uint32_t price = steps[k].price;
            uint32_t literal = price + (e->data[i] == e->escape ? 2 : 1);
            if (literal < steps[k + 1].price) steps[k + 1] = Step{literal, 1, 0};
            int count = FindMatches(e, i, matches);
            if (count > 0 && matches[count - 1].length >= NICE_MATCH) {
                // Write the best path up to here, then the long match.
                EmitPath(e, steps, base, i);
                PutMatch(e, matches[count - 1].length, matches[count - 1].distance);
                next = i + size_t(matches[count - 1].length);
                InsertUpTo(e, next);
                flushed = 1;
                break;
            }
            int shorter = MIN_MATCH - 1;
            for (int m = 0; m < count; m++) {
                for (int length = shorter + 1; length <= matches[m].length; length++) {
                    uint32_t cost = price + uint32_t(MatchCost(length, matches[m].distance));
                    Step& target = steps[k + size_t(length)];
                    if (cost < target.price) target = Step{cost, length, matches[m].distance};
                }
                shorter = matches[m].length;
            }
        }
        if (!flushed) EmitPath(e, steps, base, next);
        base = next;
    }
}

// The fast level: at each position the longest match of a short chain walk
// when it is cheaper than its bytes as literals, else one literal. A long run
// of literals is searched at ever wider steps (the skipped positions stay out
// of the hash chains), as data that does not repeat rarely starts to.
void ParseGreedy(Encoder* e) {
    Match matches[MAX_CANDIDATES];
    size_t i = 0;
    size_t misses = 0;
    while (i < e->size) {
        int count = FindMatches(e, i, matches);
        if (count > 0) {
            const Match& m = matches[count - 1];
            if (MatchCost(m.length, m.distance) < m.length) {
                PutMatch(e, m.length, m.distance);
                i += size_t(m.length);
                misses = 0;
                continue;
            }
        }
        size_t step = 1 + (misses++ >> 5);
        for (size_t k = 0; k < step && i < e->size; k++) PutLiteral(e, e->data[i++]);
        if (e->inserted + 1 < i) e->inserted = i - 1;
    }
}

unsigned char LeastFrequentByte(const unsigned char* data, size_t size) {
    size_t counts[256] = {};
    for (size_t i = 0; i < size; i++) counts[data[i]]++;
    int best = 0;
    for (int b = 1; b < 256; b++)
        if (counts[b] < counts[best]) best = b;
    return static_cast<unsigned char>(best);
}

void PutLe32(std::vector<unsigned char>* out, size_t at, uint32_t v) {
    for (int k = 0; k < 4; k++) (*out)[at + size_t(k)] = static_cast<unsigned char>(v >> (8 * k));
}

}  // namespace

int BlockEncode(const void* data, size_t size, std::vector<unsigned char>* out) {
    return BlockEncodeLevel(data, size, BLOCK_ENCODE_BEST, out);
}

int BlockEncodeLevel(const void* data, size_t size, int level, std::vector<unsigned char>* out) {
    if (size > size_t(INT_MAX)) return -1;
    Encoder e;
    e.data = static_cast<const unsigned char*>(data);
    e.size = size;
    e.escape = LeastFrequentByte(e.data, size);
    // A small input takes a table of its own size, not the largest one.
    e.hashBits = 12;
    while (e.hashBits < HASH_BITS && (size_t(1) << e.hashBits) < size) e.hashBits++;
    e.head.assign(size_t(1) << e.hashBits, -1);
    e.previous.assign(size, -1);
    e.inserted = 0;
    e.chainDepth = level == BLOCK_ENCODE_FAST ? FAST_CHAIN_DEPTH : CHAIN_DEPTH;
    e.out = out;
    size_t start = out->size();
    out->resize(start + 9);
    (*out)[start + 8] = e.escape;
    if (level == BLOCK_ENCODE_FAST) ParseGreedy(&e);
    else Parse(&e);
    size_t streamSize = out->size() - start;
    if (streamSize > size_t(UINT32_MAX)) return -1;
    PutLe32(out, start, uint32_t(size));
    PutLe32(out, start + 4, uint32_t(streamSize));
    return 0;
}
