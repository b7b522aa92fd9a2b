#include "block_encoder.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "framework/file/block_codec.h"

namespace {

const int MIN_MATCH = 4;
const int MAX_MATCH = 8195;           // length field of 13 bits, plus 4
const size_t MAX_DISTANCE = 1u << 24; // distance field of 3 bytes, plus 1
const int HASH_BITS = 20;
// The chains remember this many positions back (a ring of 1 MiB): a walk
// over a ring that stays in the cache is much faster, and deeper history
// makes a member's stream barely smaller (0.2% on shared libraries for 4 Mi
// positions). The hash heads and the anchors still reach MAX_DISTANCE.
const size_t CHAIN_WINDOW = size_t(1) << 18;
const int CHAIN_DEPTH = 48;
// How many positions ahead the chain head is fetched into the cache, so that
// the walk at a position rarely waits on the table's memory.
const size_t HEAD_PREFETCH = 16;
// The fast level looks at few candidates and takes the first good match.
const int FAST_CHAIN_DEPTH = 4;
// A match this long is taken at once: nothing shorter around it pays back
// enough to be worth the search over every position it covers.
const int NICE_MATCH = 48;
const int MAX_CANDIDATES = 24;
// Positions parsed together before the best path is written out.
const int WINDOW = 1 << 16;
// Windows shorter than this always get the full parse.
const int QUICK_WINDOW_MIN = 4096;
// A window the quick pass shrinks by less than 1 / QUICK_GAIN_DIVISOR keeps
// its quick form: such data (PNG, Ogg, MP3, JPEG, random bytes) has next to
// nothing the full search could find, and the search would take most of the time.
const size_t QUICK_GAIN_DIVISOR = 32;
// The quick pass's table of recent positions, small enough to stay in cache.
const int LOCAL_HASH_BITS = 14;
// One position in this many (chosen by the bytes' hash) is an anchor: it is
// kept in a member-wide table of its own that every pass consults there.
const uint32_t ANCHOR_SPACING = 32;

struct Match {
    int length;
    uint32_t distance;
};

uint32_t Load32(const unsigned char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint32_t Hash4(const unsigned char* p, int bits) { return (Load32(p) * 2654435761u) >> (32 - bits); }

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

// Positions kept as position + 1, so that 0 means none and a new table needs
// no filling: calloc's large blocks are fresh zero pages, touched only where
// written (a member of data that does not repeat writes few of them).
struct PositionTable {
    std::unique_ptr<uint32_t[], void (*)(void*)> slots{nullptr, std::free};
    int Allocate(size_t count) {
        slots.reset(static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t))));
        return slots ? 0 : -1;
    }
    // The position at k, or -1.
    int32_t At(size_t k) const { return int32_t(slots[k]) - 1; }
};

struct Encoder {
    const unsigned char* data;
    size_t size;
    unsigned char escape;
    PositionTable head;
    PositionTable previous;  // a ring: position i links at i & chainMask
    PositionTable local;     // the quick pass's table
    // Anchors only, by a hash of their own. The chain heads are overwritten
    // by every position the full parse enters, so a repeat more than the
    // chains' reach back is found through this table alone.
    PositionTable anchors;
    int useAnchors;
    size_t chainMask;
    size_t inserted;  // positions below this are in the hash chains (or skipped)
    int chainDepth;
    int hashBits;
    size_t reach;  // the farthest a match may reach back, at most MAX_DISTANCE
    std::vector<unsigned char>* out;
};

// Positions with four bytes to hash end here.
size_t HashEnd(const Encoder* e) { return e->size >= MIN_MATCH ? e->size - MIN_MATCH + 1 : 0; }

int IsAnchor(uint32_t wide) { return wide % ANCHOR_SPACING == 0; }

// The anchor table's slot for four bytes: a second hash, as the chain head's
// slot of an anchor has its low bits clear.
size_t AnchorSlot(const Encoder* e, uint32_t bytes) { return (bytes * 0x85EBCA77u) >> (32 - e->hashBits); }

void Insert(Encoder* e, size_t i, uint32_t h) {
    e->previous.slots[i & e->chainMask] = e->head.slots[h];
    e->head.slots[h] = uint32_t(i + 1);
}

void InsertUpTo(Encoder* e, size_t end) {
    if (end > HashEnd(e)) end = HashEnd(e);
    for (size_t i = e->inserted; i < end; i++) {
        uint32_t h = Hash4(e->data + i, e->hashBits);
        Insert(e, i, h);
        if (e->useAnchors && IsAnchor(h)) e->anchors.slots[AnchorSlot(e, Load32(e->data + i))] = uint32_t(i + 1);
    }
    if (end > e->inserted) e->inserted = end;
}

// Matches at position i of increasing length and distance: for every length
// the nearest (cheapest) distance that reaches it. Returns how many.
int FindMatches(Encoder* e, size_t i, Match* matches) {
    if (i + MIN_MATCH > e->size) return 0;
    InsertUpTo(e, i);
    if (i + HEAD_PREFETCH < HashEnd(e)) __builtin_prefetch(&e->head.slots[Hash4(e->data + i + HEAD_PREFETCH, e->hashBits)]);
    size_t limit = e->size - i;
    if (limit > size_t(MAX_MATCH)) limit = MAX_MATCH;
    const unsigned char* here = e->data + i;
    int count = 0;
    size_t best = MIN_MATCH - 1;
    uint32_t h = Hash4(here, e->hashBits);
    int32_t candidate = e->head.At(h);
    for (int depth = 0; candidate >= 0 && depth < e->chainDepth; depth++) {
        size_t distance = i - size_t(candidate);
        if (distance > e->reach) break;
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
        // A link older than the ring has been overwritten by a newer position.
        if (distance > e->chainMask) break;
        candidate = e->previous.At(size_t(candidate) & e->chainMask);
    }
    if (e->useAnchors && IsAnchor(h) && best < size_t(NICE_MATCH) && best < limit) {
        int32_t anchor = e->anchors.At(AnchorSlot(e, Load32(here)));
        if (anchor >= 0 && size_t(anchor) < i && i - size_t(anchor) <= e->reach) {
            size_t length = CommonLength(here, e->data + anchor, limit);
            if (length > best) {
                if (count == MAX_CANDIDATES) count--;
                matches[count++] = Match{int(length), uint32_t(i - size_t(anchor))};
            }
        }
    }
    return count;
}

void PutLiteral(Encoder* e, unsigned char b) {
    e->out->push_back(b);
    if (b == e->escape) e->out->push_back(b);
}

// The bytes from..to as literals, copied in runs between escape bytes.
void PutLiterals(Encoder* e, size_t from, size_t to) {
    while (from < to) {
        const void* hit = std::memchr(e->data + from, e->escape, to - from);
        size_t stop = hit ? size_t(static_cast<const unsigned char*>(hit) - e->data) + 1 : to;
        e->out->insert(e->out->end(), e->data + from, e->data + stop);
        if (hit) e->out->push_back(e->escape);
        from = stop;
    }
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
void EmitPath(Encoder* e, const Step* steps, size_t base, size_t end) {
    std::vector<size_t> starts;
    for (size_t p = end; p > base; p -= size_t(steps[p - base].length)) starts.push_back(p);
    for (size_t k = starts.size(); k-- > 0;) {
        const Step& s = steps[starts[k] - base];
        size_t from = starts[k] - size_t(s.length);
        if (s.length == 1) PutLiteral(e, e->data[from]);
        else PutMatch(e, s.length, s.distance);
    }
}

// The longer of a match at i against candidate (if it is one) and best. The
// small table may hold positions at or past i: a window the full parse took
// over can end before the positions its quick pass had already entered.
inline void TryCandidate(const Encoder* e, size_t i, int32_t candidate, uint32_t bytes, Match* best) {
    if (candidate < 0 || size_t(candidate) >= i || i - size_t(candidate) > e->reach ||
        Load32(e->data + candidate) != bytes)
        return;
    size_t limit = e->size - i < size_t(MAX_MATCH) ? e->size - i : size_t(MAX_MATCH);
    int length = int(CommonLength(e->data + i, e->data + candidate, limit));
    if (length > best->length) *best = Match{length, uint32_t(i - size_t(candidate))};
}

// The quick pass over from..end: greedy, one candidate per position from a
// small table of recent positions, and at anchors (positions whose
// member-wide hash has its low bits clear, about one in ANCHOR_SPACING) one
// from the member-wide table. Anchors depend on the bytes, not their place,
// so a repeat of earlier data (the same asset twice) meets them at the same
// points; a match found there is stretched back over the bytes before it.
// Returns the position reached (a match may end past the window) and leaves
// the anchors passed in anchors, to be added to the member-wide table.
size_t ParseQuick(Encoder* e, size_t from, size_t end, std::vector<uint32_t>* anchors) {
    const size_t hashEnd = HashEnd(e);
    size_t literals = from, i = from;
    while (i < end && i < hashEnd) {
        uint32_t bytes = Load32(e->data + i);
        uint32_t h = bytes * 2654435761u;
        uint32_t& slot = e->local.slots[h >> (32 - LOCAL_HASH_BITS)];
        Match best = {0, 0};
        TryCandidate(e, i, int32_t(slot) - 1, bytes, &best);
        slot = uint32_t(i + 1);
        uint32_t wide = h >> (32 - e->hashBits);
        if (__builtin_expect(IsAnchor(wide), 0)) {
            TryCandidate(e, i, e->anchors.At(AnchorSlot(e, bytes)), bytes, &best);
            anchors->push_back(uint32_t(i));
        }
        if (__builtin_expect(best.length < MIN_MATCH || MatchCost(best.length, best.distance) >= best.length, 1)) {
            i++;
            continue;
        }
        while (i > literals && best.length < MAX_MATCH && i > best.distance &&
               e->data[i - 1] == e->data[i - 1 - best.distance]) {
            i--;
            best.length++;
        }
        PutLiterals(e, literals, i);
        PutMatch(e, best.length, best.distance);
        i += size_t(best.length);
        literals = i;
    }
    if (i < end) i = end;
    PutLiterals(e, literals, i);
    return i;
}

// The full parse from base over at most stop positions: the cheapest
// sequence of literals and matches over every match the chains offer, up to
// the first long match. Returns the position reached.
size_t ParseOptimal(Encoder* e, Step* steps, size_t base, size_t stop) {
    Match matches[MAX_CANDIDATES];
    steps[0].price = 0;
    size_t priced = 0;  // steps past this one hold no price yet
    for (size_t k = 0; k < stop; k++) {
        size_t i = base + k;
        uint32_t price = steps[k].price;
        uint32_t literal = price + (e->data[i] == e->escape ? 2 : 1);
        if (priced == k) steps[++priced].price = UINT32_MAX;
        if (literal < steps[k + 1].price) steps[k + 1] = Step{literal, 1, 0};
        int count = FindMatches(e, i, matches);
        if (count > 0 && matches[count - 1].length >= NICE_MATCH) {
            // Stretch the long match back over the path's last bytes (an
            // anchor's match starts where the repeat was met, not where it
            // began), write the best path up to its start, then the match.
            Match m = matches[count - 1];
            size_t start = i;
            while (start > base && m.length < MAX_MATCH && start > m.distance &&
                   e->data[start - 1] == e->data[start - 1 - m.distance]) {
                start--;
                m.length++;
            }
            EmitPath(e, steps, base, start);
            PutMatch(e, m.length, m.distance);
            size_t next = start + size_t(m.length);
            InsertUpTo(e, next);
            return next;
        }
        if (count > 0)
            for (size_t far = k + size_t(matches[count - 1].length); priced < far;) steps[++priced].price = UINT32_MAX;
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
    EmitPath(e, steps, base, base + stop);
    return base + stop;
}

// Each window is first given the quick pass; one that it shrinks by a good
// share gets the full parse instead, resumed after every long match until
// the window ends.
void Parse(Encoder* e) {
    size_t largest = e->size < size_t(WINDOW) ? e->size : size_t(WINDOW);
    // Priced as the parse reaches them: nothing to fill here.
    std::unique_ptr<Step[]> steps(new Step[largest + MAX_MATCH + 1]);
    std::vector<uint32_t> anchors;
    size_t base = 0;
    while (base < e->size) {
        size_t span = e->size - base;
        size_t stop = span < size_t(WINDOW) ? span : size_t(WINDOW);
        if (stop >= size_t(QUICK_WINDOW_MIN)) {
            size_t mark = e->out->size();
            anchors.clear();
            size_t next = ParseQuick(e, base, base + stop, &anchors);
            size_t written = e->out->size() - mark;
            if ((next - base) / QUICK_GAIN_DIVISOR > (next - base) - std::min(written, next - base)) {
                for (uint32_t a : anchors) {
                    Insert(e, a, Hash4(e->data + a, e->hashBits));
                    e->anchors.slots[AnchorSlot(e, Load32(e->data + a))] = a + 1;
                }
                e->inserted = next;
                base = next;
                continue;
            }
            e->out->resize(mark);
        }
        for (size_t end = base + stop; base < end;) base = ParseOptimal(e, steps.get(), base, end - base);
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

// Counted in four tables, so that runs of one value do not wait on each other.
unsigned char LeastFrequentByte(const unsigned char* data, size_t size) {
    uint32_t counts[4][256] = {};
    size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        counts[0][data[i]]++;
        counts[1][data[i + 1]]++;
        counts[2][data[i + 2]]++;
        counts[3][data[i + 3]]++;
    }
    for (; i < size; i++) counts[0][data[i]]++;
    int best = 0;
    uint64_t fewest = UINT64_MAX;
    for (int b = 0; b < 256; b++) {
        uint64_t n = uint64_t(counts[0][b]) + counts[1][b] + counts[2][b] + counts[3][b];
        if (n < fewest) best = b, fewest = n;
    }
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
    return BlockEncodeReach(data, size, level, MAX_DISTANCE, out);
}

int BlockEncodeReach(const void* data, size_t size, int level, size_t reach, std::vector<unsigned char>* out) {
    if (size > size_t(INT_MAX)) return -1;
    Encoder e;
    e.reach = reach < MAX_DISTANCE ? reach : MAX_DISTANCE;
    e.data = static_cast<const unsigned char*>(data);
    e.size = size;
    e.escape = LeastFrequentByte(e.data, size);
    // A small input takes a table of its own size, not the largest one.
    e.hashBits = 12;
    while (e.hashBits < HASH_BITS && (size_t(1) << e.hashBits) < size) e.hashBits++;
    size_t ring = 1;
    while (ring < size && ring < CHAIN_WINDOW) ring <<= 1;
    e.chainMask = ring - 1;
    e.useAnchors = level != BLOCK_ENCODE_FAST;
    if (e.head.Allocate(size_t(1) << e.hashBits) != 0 || e.previous.Allocate(ring) != 0 ||
        e.local.Allocate(size_t(1) << LOCAL_HASH_BITS) != 0 ||
        (e.useAnchors && e.anchors.Allocate(size_t(1) << e.hashBits) != 0))
        return -1;
    e.inserted = 0;
    e.chainDepth = level == BLOCK_ENCODE_FAST ? FAST_CHAIN_DEPTH : CHAIN_DEPTH;
    e.out = out;
    size_t start = out->size();
    // Room for data that does not shrink (its escape bytes doubled), so the
    // stream is not copied as it grows.
    out->reserve(start + BLOCK_HEADER_SIZE + size + size / 128 + 16);
    out->resize(start + BLOCK_HEADER_SIZE);
    (*out)[start + 8] = e.escape;
    if (level == BLOCK_ENCODE_FAST) ParseGreedy(&e);
    else Parse(&e);
    size_t streamSize = out->size() - start;
    if (streamSize > size_t(UINT32_MAX)) return -1;
    PutLe32(out, start, uint32_t(size));
    PutLe32(out, start + 4, uint32_t(streamSize));
    return 0;
}
