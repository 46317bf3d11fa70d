// Compressing into the implode format. The codes are fixed, so the size of
// any encoding of a block is known exactly before it is written: each block is
// encoded along the cheapest path through its positions, where a step is a
// literal or a match and its weight is the bits it takes. Every length wants
// its nearest match, which is also its cheapest since distance codes grow
// with distance: for length 2 the last position with the same two bytes, for
// length 3 the last with the same three, and from 4 on the first of a chain
// of the dictionary's positions whose first four bytes hash alike, newest
// first, that is that long. A chain is entered in one step wherever the
// parse is; it is searched only where a match can shorten the path.
//
// Five shortcuts keep it fast and cost next to nothing in size against a
// search of every chain to its end (bench/README.md has the figure): a match of kNiceLength bytes or more
// is taken whole; inside a match of kCoverLength or more nothing is searched
// (the path may still leave it early by the steps that reach in); a walk
// follows at most kDepthLimit links, and kGoodDepth more once it holds a
// match of kGoodLength; the last position with the same three bytes is found
// by a hash, so now and then another one has taken its place. One more is
// exact: see `dominated` in parse().
//
// Everything lives in the work buffer: the input block behind up to 4096
// bytes of dictionary, the tables and chains, the path arrays and the output
// bytes.
#include "dcl/dcl.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "dcl/codes.h"

namespace dcl {
namespace {

using namespace codes;

constexpr unsigned kHistory = 4096;       // the largest dictionary
constexpr unsigned kBlock = 16384;        // input bytes parsed as one path
constexpr unsigned kChainSlots = 8192;    // > kHistory + 1, a power of two
constexpr unsigned kHeadCount = 16384;    // chains, by a hash of the first four bytes
constexpr unsigned kTripleCount = 65536;  // last positions, by a hash of three bytes
constexpr unsigned kPairCount = 65536;    // last positions, by their two bytes
constexpr unsigned kDepthLimit = 64;      // chain links followed per position
constexpr unsigned kGoodLength = 10;      // a match this long cuts the walk short:
constexpr unsigned kGoodDepth = 12;       // to at most this many more links
constexpr unsigned kCoverLength = 36;     // no search inside a match this long
constexpr unsigned kNiceLength = 256;     // a match this long is taken whole
constexpr unsigned kShortLength = 8;      // lengths up to this are priced without a branch
constexpr unsigned kInfinity = std::numeric_limits<uint32_t>::max();
// The dictionary's size, by its bit count in the header (4, 5 or 6).
template <unsigned kDictBits>
constexpr unsigned kDictSize = 1u << (6 + kDictBits);

// Buffer index 0 is never data, so 0 in a table means "no position". Each
// block is read to kBlockStart, behind the dictionary (empty at first).
constexpr unsigned kDataStart = 1;
constexpr unsigned kBlockStart = kDataStart + kHistory;
constexpr unsigned kBufferSize = kBlockStart + kBlock + 8;
static_assert(kBlock % kChainSlots == 0, "sliding by a block keeps chain slots");
// A block's codes: at most 14 bits a byte, plus header, end code and a word.
constexpr unsigned kOutSize = (kBlock * 14 + 7) / 8 + 16;

// A position of the cheapest path: the bits it takes to reach it and the step
// that does (len 1 = a literal); after the path is traced, the step leaving it.
// One word, the cost on top, so that keeping the cheaper of two steps is one
// unsigned minimum: a step assembled from parts and read back whole would
// wait on the store (of equal costs, the one kept does not matter).
struct Step {
    uint64_t packed;
    Step() = default;
    constexpr Step(uint32_t cost, unsigned len, unsigned dist)
        : packed(uint64_t{cost} << 32 | len << 16 | dist) {}
    uint32_t cost() const { return static_cast<uint32_t>(packed >> 32); }
    unsigned len() const { return static_cast<uint16_t>(packed >> 16); }
    unsigned dist() const { return static_cast<uint16_t>(packed); }
};

// A step from a stop that no position is reached by: dearer than any path,
// and far enough below the top that adding a length's part cannot wrap.
constexpr uint64_t kUnreached = Step(kInfinity / 2, 0, 0).packed;

// Positions are buffer indices, which fit 16 bits.
using Pos = uint16_t;
static_assert(kBufferSize <= 65536, "buffer positions fit a Pos");

// A position's slot in the chain: the two positions before it with the same
// head, the nearer first. A walk reads one slot for every two candidates,
// so that it waits on the loads of its links half as often. `after` is
// copied from the slot of `next` when the position is entered, so it holds
// while `next` is in reach.
struct Link {
    Pos next, after;
};

struct Work {
    Pos pairs[kPairCount];
    Pos triples[kTripleCount];
    Pos heads[kHeadCount];
    Link chain[kChainSlots];
    Step path[kBlock + 1 + kShortLength];  // past the end: short lengths relaxed blindly
    uint8_t data[kBufferSize];
    uint8_t out[kOutSize];
};
static_assert(sizeof(Work) + alignof(Work) <= kImplodeWorkSize, "implode work buffer too small");

// The index of the lowest set bit of x (nonzero): with words loaded by
// load64, the first differing byte of two words is the lowest one.
inline unsigned firstDifference(uint64_t x) {
#if defined(__GNUC__)
    return static_cast<unsigned>(__builtin_ctzll(x));
#else
    unsigned n = 0;
    while (!(x & 1)) x >>= 1, ++n;
    return n;
#endif
}

// A match found: its length, and its distance as a Step's part (the bits of
// its distance code for a length of 3 or more, and the distance itself).
struct Match {
    unsigned len;
    uint64_t part;
};

// What a search found: whether the tables hold a match of length 2 and one
// of length 3, the count of the chain's matches, a bit for each length among
// those (lengths past 15 at bit 15), and the longest length of all (1 for
// none).
struct Found {
    bool pair, three;
    unsigned count, ends, longest;
};

// The count of set bits of each byte.
struct BitCounts {
    uint8_t of[256] = {};
    constexpr BitCounts() {
        for (unsigned x = 1; x < 256; ++x) of[x] = static_cast<uint8_t>(of[x >> 1] + (x & 1));
    }
};
inline constexpr BitCounts kBitCounts;

// Each length's whole code (the match flag, its symbol's code and the extra
// bits), lengths 2..519, to be sent in one piece.
struct LengthCodes {
    uint16_t code[kEndOfStream + 1] = {};
    uint8_t bits[kEndOfStream + 1] = {};
    constexpr LengthCodes() {
        for (unsigned len = 2; len <= kEndOfStream; ++len) {
            unsigned s = lenSymbol(len);
            bits[len] = static_cast<uint8_t>(1 + kLenBits[s] + kLenExtra[s]);
            code[len] = static_cast<uint16_t>(1 | kLenCode[s] << 1 |
                                              (len - 2 - kLenBase[s]) << (1 + kLenBits[s]));
        }
    }
};
inline constexpr LengthCodes kLengthCodes;

// Bits of a match's length code, indexed by length 2..518.
struct LengthCosts {
    uint8_t bits[kMaxMatch + 1] = {};
    uint64_t step[kMaxMatch + 1] = {};  // a length's part of a Step: its bits and itself
    constexpr LengthCosts() {
        for (unsigned len = 2; len <= kMaxMatch; ++len) bits[len] = kLengthCodes.bits[len];
        for (unsigned len = 2; len <= kMaxMatch; ++len) step[len] = Step(bits[len], len, 0).packed;
    }
};
inline constexpr LengthCosts kLengthCosts;

// What the parse relies on: a nearer match never costs more bits, and from
// length 3 on a longer match never costs fewer.
constexpr bool costsGrow() {
    for (unsigned s = 1; s < 64; ++s)
        if (kDistBits[s] < kDistBits[s - 1]) return false;
    for (unsigned len = 4; len <= kMaxMatch; ++len)
        if (kLengthCosts.bits[len] < kLengthCosts.bits[len - 1]) return false;
    return true;
}
static_assert(costsGrow(), "distance and length costs grow");

class BitWriter {
public:
    explicit BitWriter(uint8_t* out) : out_(out), p_(out) {}
    void put(uint32_t value, unsigned n) {
        acc_ |= uint64_t{value} << count_;
        count_ += n;
        if (count_ >= 32) {
            for (int i = 0; i < 4; ++i) *p_++ = static_cast<uint8_t>(acc_ >> (8 * i));
            acc_ >>= 32;
            count_ -= 32;
        }
    }
    // Moves the whole bytes out; the bits of a partial byte stay for later.
    std::size_t take() {
        while (count_ >= 8) {
            *p_++ = static_cast<uint8_t>(acc_);
            acc_ >>= 8;
            count_ -= 8;
        }
        std::size_t n = static_cast<std::size_t>(p_ - out_);
        p_ = out_;
        return n;
    }
    // Pads the last byte with zero bits.
    void pad() { count_ = (count_ + 7) & ~7u; }

private:
    uint8_t* out_;
    uint8_t* p_;
    uint64_t acc_ = 0;
    unsigned count_ = 0;
};

// Where the output goes: the write callback, or a buffer of limited room.
struct Sink {
    WriteFn write = nullptr;
    void* param = nullptr;
    uint8_t* buf = nullptr;
    std::size_t cap = 0;
    std::size_t len = 0;
    bool full = false;

    void put(uint8_t* data, std::size_t n) {
        if (n == 0) return;
        if (write) {
            unsigned size = static_cast<unsigned>(n);
            write(reinterpret_cast<char*>(data), &size, param);
            return;
        }
        if (full || n > cap - len) {
            full = true;
            return;
        }
        std::memcpy(buf + len, data, n);
        len += n;
    }
};

// Where the input comes from: the read callback, or a buffer.
struct Source {
    ReadFn read = nullptr;
    void* param = nullptr;
    const uint8_t* p = nullptr;
    std::size_t left = 0;
    bool held = false;  // a byte read ahead to learn whether the input goes on
    uint8_t heldByte = 0;

    // Fills dst with up to n bytes; fewer only at the end of the input.
    unsigned get(uint8_t* dst, unsigned n) {
        unsigned got = 0;
        if (held && n) {
            dst[got++] = heldByte;
            held = false;
        }
        if (!read) {
            unsigned k = static_cast<unsigned>(std::min<std::size_t>(n - got, left));
            if (k) std::memcpy(dst + got, p, k);
            p += k;
            left -= k;
            return got + k;
        }
        while (got < n) {
            unsigned size = n - got;
            unsigned k = read(reinterpret_cast<char*>(dst + got), &size, param);
            if (k == 0) {
                read = nullptr;  // the end was reported: do not ask again
                break;
            }
            got += std::min(k, n - got);
        }
        return got;
    }

    bool more() {
        if (held || left) return true;
        held = get(&heldByte, 1) == 1;
        return held;
    }
};

class Imploder {
public:
    Imploder(Work& w, unsigned mode, unsigned dictBits) : w_(w), dictBits_(dictBits), bits_(w.out) {
        std::memset(w_.pairs, 0, sizeof w_.pairs);
        std::memset(w_.triples, 0, sizeof w_.triples);
        std::memset(w_.heads, 0, sizeof w_.heads);
        // A position entered in front of no other still copies a link from the
        // slot of position 0: zeros, not whatever the work buffer held.
        std::memset(w_.chain, 0, sizeof w_.chain);
        for (unsigned b = 0; b < 256; ++b)
            litCost_[b] = static_cast<uint8_t>(mode == kAscii ? 1 + kLitBits[b] : 9);
        ascii_ = mode == kAscii;
    }

    unsigned run(Source& src, Sink& sink) {
        bits_.put(ascii_ ? kAscii : kBinary, 8);
        bits_.put(dictBits_, 8);
        for (;;) {
            unsigned n = src.get(w_.data + kBlockStart, kBlock);
            // A block's last positions are hashed with bytes past its end in view:
            // zeros, not whatever the work buffer held, so that the next block
            // finds the same dictionary whoever called.
            std::memset(w_.data + kBlockStart + n, 0, 8);
            if (n) {
                // A block is parsed and encoded by code made for each dictionary
                // size: its shifts and bounds are constants there, and the
                // registers they took are free for the search.
                switch (dictBits_) {
                case 4: block<4>(n); break;
                case 5: block<5>(n); break;
                default: block<6>(n); break;
                }
                sink.put(w_.out, bits_.take());
            }
            if (n < kBlock || !src.more()) break;
            slide();
        }
        putLength(kEndOfStream);
        bits_.pad();
        sink.put(w_.out, bits_.take());
        return sink.full ? kOutputFull : kOk;
    }

private:
    // After a full block, its last kHistory bytes become the dictionary of the
    // next one, in front of it; positions in the tables move down with them.
    // The shift is a multiple of the chain's slot count, so every link keeps
    // its slot.
    void slide() {
        std::memmove(w_.data + kDataStart, w_.data + kDataStart + kBlock, kHistory);
        auto down = [](Pos& v) { v = static_cast<Pos>(v > kBlock ? v - kBlock : 0); };
        std::for_each(std::begin(w_.pairs), std::end(w_.pairs), down);
        std::for_each(std::begin(w_.triples), std::end(w_.triples), down);
        std::for_each(std::begin(w_.heads), std::end(w_.heads), down);
        for (Link& link : w_.chain) down(link.next), down(link.after);
        firstValid_ = kDataStart;
    }

    // The slots of a position's first three and first four bytes (`word`
    // holds its first eight) in the tables of triples and of chain heads.
    static unsigned tripleOf(uint64_t word) {
        return static_cast<unsigned>((word & 0xFFFFFF) * 0x9E3779B1u) >> 16;
    }
    static unsigned headOf(uint64_t word) {
        return static_cast<unsigned>((word & 0xFFFFFFFF) * 0x9E3779B1u) >> 18;
    }

    // Puts `pos` in front of the chain that `head` starts; returns the
    // position that was in front.
    unsigned push(unsigned pos, Pos& head) {
        const unsigned first = head;
        w_.chain[pos & (kChainSlots - 1)] = {head, w_.chain[first & (kChainSlots - 1)].next};
        head = static_cast<Pos>(pos);
        return first;
    }

    // Enters `pos` in the tables and its chain, and nothing more.
    void enter(unsigned pos) {
        const uint64_t word = load64(w_.data + pos);
        w_.pairs[word & 0xFFFF] = static_cast<Pos>(pos);
        enterLonger(pos, word);
    }
    // The same past the table of pairs, for `pos` whose first eight bytes
    // `word` holds.
    void enterLonger(unsigned pos, uint64_t word) {
        w_.triples[tripleOf(word)] = static_cast<Pos>(pos);
        push(pos, w_.heads[headOf(word)]);
    }

    // Enters `pos` in the tables and its chain, and finds the nearest match of
    // each length up to `limit`: found[0] the last position with the same two
    // bytes, found[1] that with the same three, and from found[2] on the
    // chain's matches of 4 or more, by increasing length, following at most
    // `depthLimit` links. A chain slot is read only for a position no older
    // than `lowest`, whose slot no later one has taken yet: links always lead
    // to older positions, and a walk ends. The walk starts from length 3
    // whatever the tables held, so that none of its branches waits on their
    // loads. Inlined into the parse, so that nothing of the search waits on a
    // call's saved registers or arguments.
    template <unsigned kDictBits>
#if defined(__GNUC__)
    __attribute__((always_inline))
#endif
    Found
    findMatches(unsigned pos, unsigned limit, unsigned lowest, unsigned depthLimit, Match* found) {
        const uint8_t* d = w_.data;
        const unsigned pair = d[pos] | d[pos + 1] << 8;
        const unsigned last = w_.pairs[pair];
        w_.pairs[pair] = static_cast<Pos>(pos);
        // The last position with the same two bytes is the nearest match of
        // any length, so the only one that may serve as a match of length 2.
        const bool near = (last >= lowest) & (pos - last <= 256);
        found[0] = {2, pos - last};  // the parse prices length 2 itself
        if (limit < 3) return {near, false, 0, 0, 1u + near};
        const uint64_t word = load64(d + pos);
        if (last < lowest) {
            // No two bytes alike in reach, so no longer match either: the
            // position is only entered. Bytes that do not repeat come in runs,
            // so the branch is foreseen.
            enterLonger(pos, word);
            return {false, false, 0, 0, 1};
        }

        // The nearest match of length 3, when it is no longer (a longer one is
        // the chain's); its table is hashed, so the bytes are checked.
        const unsigned triple = tripleOf(word);
        const unsigned prior = w_.triples[triple];
        w_.triples[triple] = static_cast<Pos>(pos);
        const uint64_t same = load64(d + prior) ^ word;
        found[1] = {3, distPart<kDictBits>(std::min(pos - prior, kDictSize<kDictBits>))};
        const bool three = (prior >= lowest) & ((same & 0xFFFFFF) == 0) &
                           (((same & 0xFF000000) != 0) | (limit == 3));

        const uint8_t* const here = d + pos;
        Match* const chained = found + 2;
        unsigned count = 0, ends = 0, best = 3;
        // While best < 8, the bytes of the first word that a longer match has
        // alike: a mask kept, not a shift made at every candidate.
        uint64_t prefix = 0xFFFFFFFF;
        unsigned depth = depthLimit;
        // One candidate of the walk; true when its match reaches the limit,
        // which ends the walk.
        auto visit = [&](unsigned cand)
#if defined(__GNUC__)
                         __attribute__((always_inline))
#endif
        {
            --depth;
            const uint8_t* const there = d + cand;
            uint64_t diff = word ^ load64(there);
            // Shorter than best + 1: decided on the first word while best < 8.
            if (best < 8 ? (diff & prefix) != 0 : (diff != 0) | (there[best] != here[best]))
                return false;
            unsigned len = 0;
            while (diff == 0 && len + 8 < limit) {
                len += 8;
                diff = load64(here + len) ^ load64(there + len);
            }
            len += diff ? firstDifference(diff) >> 3 : 8;
            if (len > best) {
                best = std::min(len, limit);
                prefix = ~uint64_t{0} >> (56 - 8 * std::min(best, 7u));
                chained[count++] = {best, distPart<kDictBits>(pos - cand)};
                ends |= 1u << std::min(best, 15u);
                if (best == limit) return true;
                if (best >= kGoodLength) depth = std::min(depth, kGoodDepth - 1);
            }
            return false;
        };
        for (unsigned cand = push(pos, w_.heads[headOf(word)]); cand >= lowest && depth;) {
            const Link link = w_.chain[cand & (kChainSlots - 1)];
            if (visit(cand) || link.next < lowest || !depth || visit(link.next)) break;
            cand = link.after;
        }
        return {near, three, count, ends, count ? best : three ? 3u : 1u + near};
    }

    // A Step's part for a match of length 3 or more at `dist`: the bits of
    // its distance code, and the distance.
    template <unsigned kDictBits>
    static uint64_t distPart(unsigned dist) {
        return Step(kDistBits[(dist - 1) >> kDictBits] + kDictBits, 0, dist).packed;
    }

    // Whether a step is an improvement is hard to foresee: select, do not branch.
    static void relax(Step& at, uint32_t cost, unsigned len, unsigned dist) {
        at.packed = std::min(at.packed, Step(cost, len, dist).packed);
    }

    // The cheapest path through the block [begin, end): afterwards path[i].len()
    // and .dist() say how the path leaves each position i on it.
    template <unsigned kDictBits>
    void parse(unsigned begin, unsigned end) {
        const unsigned n = end - begin;
        Step* path = w_.path;
        path[0] = Step(0, 0, 0);
        for (unsigned i = 1; i <= n + kShortLength; ++i) path[i] = Step(kInfinity, 0, 0);
        Match found[kMaxMatch + 2];
        unsigned coveredUntil = 0;  // inside a long match: no search, no new steps
        // This position's cost, final once the loop gets here: kept from the
        // step before, not read back from the path behind findMatches.
        uint32_t next = 0;
        for (unsigned i = 0; i < n; ++i) {
            const unsigned pos = begin + i;
            const uint32_t here = next;
            const uint32_t lit = here + litCost_[w_.data[pos]];
            relax(path[i + 1], lit, 1, 0);
            next = path[i + 1].cost();
            const unsigned avail = std::min(kMaxMatch, n - i);
            if (avail < 2) continue;
            // The next position's cost is final now (only a literal leads there
            // from here). If it is no dearer than this one, every match of length
            // 4 or more from here is matched from there, one byte shorter, at the
            // same distance or nearer, for no more bits: lengths from 4 on cost
            // no less than the length before them. Such a position looks up its
            // lengths 2 and 3 only, and one inside a long match nothing: both are
            // entered in the tables and chains all the same.
            if (i < coveredUntil) {
                enter(pos);
                continue;
            }
            const bool dominated = next <= here;
            // Matches are compared no further than kNiceLength; a match that long
            // is followed to its end here, and taken whole.
            const unsigned limit = std::min(dominated ? 3u : kNiceLength, avail);
            const auto [pair, three, count, ends, longest] = findMatches<kDictBits>(
                pos, limit, std::max(firstValid_, pos - kDictSize<kDictBits>),
                (dominated | (limit < 4)) ? 0 : kDepthLimit, found);
            if (longest == 1) continue;
            Match* const chained = found + 2;
            unsigned last = longest;
            if (last >= kCoverLength) {  // one branch, seldom taken
                if (last == kNiceLength) {
                    const uint8_t* from = w_.data + pos;
                    const uint8_t* copy = from - static_cast<uint16_t>(chained[count - 1].part);
                    uint64_t diff;
                    while ((diff = load64(from + last) ^ load64(copy + last)) == 0 &&
                           last + 8 < avail)
                        last += 8;
                    last = std::min(avail, last + (diff ? firstDifference(diff) >> 3 : 8));
                    chained[count - 1].len = last;
                }
                coveredUntil = i + last;
            }
            // (A step costs "infinity" when it is missing: no branch to foresee.)
            const unsigned near = static_cast<uint16_t>(found[0].part);
            const uint32_t pairCost =
                here + 2 + kDistBits[std::min(near - 1, 255u) >> 2] + kLengthCosts.bits[2];
            relax(path[i + 2], pairCost | (0u - !pair), 2, near);
            // Each longer length from the nearest match that has it: a step is the
            // cost so far, plus the match's part (its distance), plus the length's.
            const uint64_t sofar = Step(here, 0, 0).packed;
            // Lengths 3 to kShortLength: length 3 from the table when it had
            // one, else like the others from the first of the chain's matches
            // that is no shorter, counted from the lengths' bits, each length on
            // its own. Every one of these lengths is relaxed, those past the
            // longest from a stop behind the matches found whose step no path
            // takes (and the padded path keeps them in bounds), so that no branch
            // hangs on what was found.
            chained[count] = {kMaxMatch + 1, kUnreached};
            {
                const uint64_t step = sofar + found[three ? 1 : 2].part + kLengthCosts.step[3];
                path[i + 3].packed = std::min(path[i + 3].packed, step);
            }
            if (last > 3) {
#if defined(__GNUC__)
#pragma GCC unroll 8
#endif
                for (unsigned l = 4; l <= kShortLength; ++l) {
                    const uint64_t step = sofar +
                                          chained[kBitCounts.of[ends & ((1u << l) - 1)]].part +
                                          kLengthCosts.step[l];
                    path[i + l].packed = std::min(path[i + l].packed, step);
                }
            }
            unsigned k = kBitCounts.of[ends & ((1u << kShortLength) - 1)];
            // Longer ones match by match: every length it is the nearest for.
            // Few positions have a longer match, so this costs little, and the
            // shorter of two lengths that cost the same is on the cheapest path
            // now and then: where the step from its end is the cheaper.
            for (unsigned l = kShortLength + 1; l <= last; ++k) {
                const Match m = chained[k];
                const uint64_t base = sofar + m.part;
                for (const unsigned to = std::min(m.len, last); l <= to; ++l)
                    path[i + l].packed = std::min(path[i + l].packed, base + kLengthCosts.step[l]);
            }
        }
        // Turn the links back into steps forward.
        unsigned at = n;
        Step step = path[n];
        while (at > 0) {
            unsigned from = at - step.len();
            Step next = path[from];
            path[from] = step;
            at = from;
            step = next;
        }
    }

    void putLength(unsigned length) {
        bits_.put(kLengthCodes.code[length], kLengthCodes.bits[length]);
    }

    template <unsigned kDictBits>
    void block(unsigned n) {
        parse<kDictBits>(kBlockStart, kBlockStart + n);
        encode<kDictBits>(kBlockStart, n);
    }

    template <unsigned kDictBits>
    void encode(unsigned begin, unsigned n) {
        for (unsigned i = 0; i < n;) {
            unsigned l = w_.path[i].len();
            if (l == 1) {
                unsigned b = w_.data[begin + i];
                if (ascii_)
                    bits_.put(kLitCode[b] << 1, 1 + kLitBits[b]);
                else
                    bits_.put(b << 1, 9);
            } else {
                // The whole match in one go: at most 16 + 8 + 6 bits.
                unsigned d = w_.path[i].dist() - 1u;
                unsigned low = l == 2 ? 2 : kDictBits;
                unsigned s = d >> low;
                unsigned dist = kDistCode[s] | (d & ((1u << low) - 1)) << kDistBits[s];
                unsigned lenBits = kLengthCodes.bits[l];
                bits_.put(kLengthCodes.code[l] | dist << lenBits, lenBits + kDistBits[s] + low);
            }
            i += l;
        }
    }

    Work& w_;
    unsigned dictBits_;
    bool ascii_;
    unsigned firstValid_ = kBlockStart;  // the oldest position a match may use
    uint8_t litCost_[256];
    BitWriter bits_;
};

Work& workOf(char* work) {
    auto addr = reinterpret_cast<std::uintptr_t>(work);
    addr = (addr + alignof(Work) - 1) & ~std::uintptr_t{alignof(Work) - 1};
    return *reinterpret_cast<Work*>(addr);
}

unsigned dictBitsOf(unsigned dictSize) {
    switch (dictSize) {
    case 1024: return 4;
    case 2048: return 5;
    case 4096: return 6;
    default: return 0;
    }
}

unsigned start(char* work, unsigned mode, unsigned dictSize, Source& src, Sink& sink) {
    unsigned dictBits = dictBitsOf(dictSize);
    if (!dictBits) return kInvalidDictSize;
    if (mode > kAscii) return kInvalidMode;
    Imploder imploder(workOf(work), mode, dictBits);
    return imploder.run(src, sink);
}

}  // namespace

unsigned implode(ReadFn read, WriteFn write, char* work, void* param, unsigned* type,
                 unsigned* dictSize) {
    Source src;
    src.read = read;
    src.param = param;
    Sink sink;
    sink.write = write;
    sink.param = param;
    return start(work, *type, *dictSize, src, sink);
}

unsigned implodeBuffer(const void* in, std::size_t inLen, void* out, std::size_t outCap,
                       std::size_t* outLen, char* work, unsigned type, unsigned dictSize) {
    Source src;
    src.p = static_cast<const uint8_t*>(in);
    src.left = inLen;
    Sink sink;
    sink.buf = static_cast<uint8_t*>(out);
    sink.cap = outCap;
    unsigned r = start(work, type, dictSize, src, sink);
    *outLen = sink.len;
    return r;
}

}  // namespace dcl
