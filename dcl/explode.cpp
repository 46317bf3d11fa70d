// Expanding implode streams. One decoding loop serves both forms: it writes
// into a byte array that holds the dictionary in front of the new data (the
// caller's own output buffer, or a window in the work buffer that is handed
// to the write callback and slid down whenever it fills).
//
// Most of the work happens in a fast loop that runs while the input has a
// margin of whole words and the output has room for a run of literals and a
// short match with the overrun of word copies, so that these check nothing
// but the distance. It takes binary literals several at a time without a
// branch on each flag, and most matches in one table lookup, because the
// time goes into the chain of shifts and lookups each symbol waits for (and
// into mispredicted branches), not into the instructions themselves. The
// rest, the stream's last bytes and the output's, goes symbol by symbol with
// every check.
#include "dcl/dcl.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "dcl/codes.h"

namespace dcl {
namespace {

using namespace codes;

// The compressed bits, taken from the least significant end of `bits`.
// `count` is how many of them are real input; it goes negative when a code
// reaches past the end of the input, which is how a truncated stream is
// caught: codes there decode from whatever bits are above `count`, and the
// result is refused before it is used.
struct Bits {
    const uint8_t* p;
    uint64_t bits = 0;
    int count = 0;

    // With 8 bytes at p and fewer than 64 bits buffered: afterwards at least
    // 56 bits are. Bits above `count` may already hold the following bytes;
    // adding them again at the same place changes nothing.
    void refillWord() {
        bits |= load64(p) << count;
        p += (63 - count) >> 3;
        count |= 56;
    }

    // The same with fewer than 64 bits buffered before and at least 57 (up to
    // 64) after, for the place where three literals and the 11 bits after the
    // next flag must follow a short match.
    void refillFull() {
        bits |= load64(p) << count;
        const unsigned room = 64 - count;
        p += room >> 3;
        count += room & ~7u;
    }

    void consume(unsigned n) {
        bits >>= n;
        count -= static_cast<int>(n);
    }
};

struct Input : Bits {
    const uint8_t* end;
    // Where more input comes from once [p, end) runs short (none for a buffer).
    ReadFn read = nullptr;
    void* param = nullptr;
    uint8_t* buf = nullptr;
    unsigned bufSize = 0;

    // Moves the unread bytes to the front of buf and has `read` add to them,
    // so that the fast loop's margin is not lost at every piece's end.
    bool more() {
        if (!read) return false;
        const auto keep = static_cast<unsigned>(end - p);
        std::memmove(buf, p, keep);
        const unsigned want = bufSize - keep;
        unsigned size = want;
        unsigned got = read(reinterpret_cast<char*>(buf + keep), &size, param);
        if (got > want) got = want;    // a callback that overstates is not trusted
        if (got == 0) read = nullptr;  // the end was reported: do not ask again
        p = buf;
        end = buf + keep + got;
        return got != 0;
    }

    // Afterwards at least 56 bits are buffered, unless the input has ended.
    void refill() {
        if (end - p < 8) more();
        if (end - p >= 8) return refillWord();
        while (count <= 56 && (p != end || more())) {
            bits |= uint64_t{*p++} << count;
            count += 8;
        }
    }
};

struct Output {
    uint8_t* buf;
    std::size_t pos;  // bytes in buf; all of them are dictionary for what follows
    std::size_t cap;
};

// Why decoding stopped (kGoOn: it did not, after one symbol).
enum class Stop { kGoOn, kEnd, kFlush, kFull, kBad };

// Binary literals are taken up to kRun at a time: each is a 0 flag and its 8
// bits, so the first 1 flag among the run's flag places ends the run.
constexpr unsigned kRun = 4;
constexpr unsigned kRunBits = 9 * kRun;
constexpr uint64_t runFlags() {
    uint64_t m = 0;
    for (unsigned i = 0; i < kRun; ++i) m |= uint64_t{1} << 9 * i;
    return m;
}

// Literal i of a run lies at bit 9i of bits >> 1; it belongs at 8i. Moving
// the bytes whose index has bit `step` set by `step` places, for steps 1 and
// 2, puts every byte where it belongs without any two meeting.
constexpr uint64_t packMask(unsigned step, bool moved) {
    uint64_t m = 0;
    for (unsigned i = 0; i < kRun; ++i) {
        const unsigned at = 9 * i - (i & (step - 1));
        if (((i & step) != 0) == moved) m |= uint64_t{0xFF} << (moved ? at - step : at);
    }
    return m;
}

template <unsigned Step>
inline uint64_t packStep(uint64_t x) {
    return (x & packMask(Step, false)) | ((x >> Step) & packMask(Step, true));
}

// The run's bytes, the first lowest, from the bits that start with its flag.
inline uint32_t packRun(uint64_t bits) {
    return static_cast<uint32_t>(packStep<2>(packStep<1>(bits >> 1)));
}

// The literals a run holds, by the bits it takes: a load, which is quicker
// than dividing.
struct RunLiterals {
    uint8_t n[kRunBits + 1] = {};
    constexpr RunLiterals() {
        for (unsigned i = 0; i <= kRunBits; ++i) n[i] = static_cast<uint8_t>(i / 9);
    }
};
inline constexpr RunLiterals kRunLiterals;

// The bytes a match copied by words may change past its end (it moves 16
// at least). A run of literals is stored as one word of kRun bytes.
constexpr std::size_t kCopyOverrun = 16;
// The input a fast iteration may read at most: two refills of a word each.
constexpr std::ptrdiff_t kFastInput = 16;

// A distance code and its low bits, by the next 8 bits, for each count of
// low bits: the distance before its low bits, and where they lie.
struct DistanceEntry {
    uint16_t base;
    uint8_t lowAt;  // code bits, where the low bits start
    uint8_t lowMask;
    uint8_t bits;  // code and low bits
};
constexpr unsigned kLowBits[4] = {2, 4, 5, 6};
struct DistanceEntries {
    DistanceEntry e[4 * 256] = {};
    constexpr DistanceEntries() {
        for (unsigned t = 0; t < 4; ++t)
            for (unsigned i = 0; i < 256; ++i) {
                const unsigned low = kLowBits[t], s = kDistTable.symbol[i];
                e[t * 256 + i] = {static_cast<uint16_t>((s << low) + 1), kDistTable.bits[i],
                                  static_cast<uint8_t>((1u << low) - 1),
                                  static_cast<uint8_t>(kDistTable.bits[i] + low)};
            }
    }
};
inline constexpr DistanceEntries kDistances;

// A length code with its flag and extra bits, by the 8 bits after the flag,
// and which distance table follows it.
struct LengthEntry {
    uint16_t length;     // with no extra bits
    uint16_t distances;  // where in kDistances
    uint8_t extraAt;     // flag and code bits, where the extra bits start
    uint8_t extraMask;
    uint8_t bits;  // flag, code and extra bits
};

struct LengthEntries {
    LengthEntry e[256] = {};
    constexpr explicit LengthEntries(unsigned dictBits) {
        for (unsigned i = 0; i < 256; ++i) {
            const unsigned s = kLenTable.symbol[i];
            const unsigned table = s == 0 ? 0 : dictBits - 3;  // only symbol 0 is length 2
            e[i].length = static_cast<uint16_t>(2 + kLenBase[s]);
            e[i].distances = static_cast<uint16_t>(table * 256);
            e[i].extraAt = static_cast<uint8_t>(1 + kLenTable.bits[i]);
            e[i].extraMask = static_cast<uint8_t>((1u << kLenExtra[s]) - 1);
            e[i].bits = static_cast<uint8_t>(1 + kLenTable.bits[i] + kLenExtra[s]);
        }
    }
};
// By dictionary bits less 4.
inline constexpr LengthEntries kLengths[3] = {LengthEntries(4), LengthEntries(5), LengthEntries(6)};
static_assert(kLenBase[0] == 0 && kLenExtra[0] == 0 && kLenBase[1] > 0,
              "length 2 is symbol 0 alone");
static_assert(kLowBits[0] == 2 && kLowBits[1] == 4 && kLowBits[2] == 5 && kLowBits[3] == 6,
              "a distance table for each dictionary, at its bits less 3");

// Most matches have their whole length code and distance code within the
// kShortBits bits after the flag: one lookup on them gives the match, which
// takes one memory access off the path every symbol waits for. An entry of
// 0 bits says the codes run on past those bits.
constexpr unsigned kShortBits = 11;
struct ShortMatch {
    uint8_t bits;   // flag, codes and low distance bits; 0: not a short match
    uint8_t lowAt;  // where the low distance bits start
    uint8_t lowMask;
    uint8_t length;
    uint16_t base;    // the distance before its low bits
    uint16_t unused;  // a power of two apart: cheaper to index
};
struct ShortMatches {
    ShortMatch e[1u << kShortBits] = {};
    constexpr explicit ShortMatches(unsigned dictBits) {
        for (unsigned i = 0; i < (1u << kShortBits); ++i) {
            const unsigned s = kLenTable.symbol[i & 0xFF];
            const unsigned lenBits = kLenTable.bits[i & 0xFF] + kLenExtra[s];
            if (lenBits > kShortBits) continue;
            const unsigned length =
                2 + kLenBase[s] + ((i >> kLenTable.bits[i & 0xFF]) & ((1u << kLenExtra[s]) - 1));
            const unsigned code =
                (i >> lenBits) & 0xFF;  // zeros past the index: enough if the code fits
            const unsigned distBits = kDistTable.bits[code];
            if (lenBits + distBits > kShortBits) continue;
            const unsigned low = length == 2 ? 2 : dictBits;
            e[i].bits = static_cast<uint8_t>(1 + lenBits + distBits + low);
            e[i].lowAt = static_cast<uint8_t>(1 + lenBits + distBits);
            e[i].lowMask = static_cast<uint8_t>((1u << low) - 1);
            e[i].length = static_cast<uint8_t>(length);
            e[i].base = static_cast<uint16_t>((kDistTable.symbol[code] << low) + 1);
        }
    }
};
// By dictionary bits less 4.
inline constexpr ShortMatches kShortMatches[3] = {ShortMatches(4), ShortMatches(5),
                                                  ShortMatches(6)};
static_assert(kLenBits[15] + kLenExtra[15] > kShortBits, "the end of the stream is no short match");

// The entry for the match whose flag is bit `at` of `bits`. The bits are
// first moved up so that the kShortBits after the flag fall where they are
// the entry's offset in bytes: the shift by `at` is then the last step
// before the load, which puts only two operations between the flag's place
// and the entry on the path each symbol waits for.
constexpr unsigned kEntryShift = 3;
static_assert(sizeof(ShortMatch) == 1u << kEntryShift, "an entry's offset is its index moved up");
inline const ShortMatch& shortAt(const ShortMatch* shorts, uint64_t bits, unsigned at) {
    const auto offset = static_cast<std::size_t>(((bits << (kEntryShift - 1)) >> at) &
                                                 (((1u << kShortBits) - 1) << kEntryShift));
    return *reinterpret_cast<const ShortMatch*>(reinterpret_cast<const char*>(shorts) + offset);
}

constexpr unsigned longestShort() {
    unsigned n = 0;
    for (const ShortMatch& m : kShortMatches[0].e) n = m.length > n ? m.length : n;
    return n;
}
// The output room of a fast iteration, which then needs no check for a run
// and a short match: both with the overrun of their word stores.
constexpr std::size_t kFastRoom = kRun + longestShort() + kCopyOverrun;

// Copies a match of `len` bytes from `dist` bytes back (1 <= dist <= pos, the
// copy may overlap itself). With `Room` (kCopyOverrun bytes free after the
// match), whole words that may run past the match's end.
template <bool Room>
inline void copyMatch(uint8_t* dst, unsigned dist, unsigned len) {
    const uint8_t* src = dst - dist;
    if (Room && dist >= 8) {
        // Each word read lies wholly before the word being written. Most
        // matches are short: two words without a loop.
        std::memcpy(dst, src, 8);
        std::memcpy(dst + 8, src + 8, 8);
        for (unsigned i = 16; i < len; i += 8) std::memcpy(dst + i, src + i, 8);
    } else if (Room && dist == 1) {
        const uint64_t word = *src * uint64_t{0x0101010101010101};
        for (unsigned i = 0; i < len; i += 8) std::memcpy(dst + i, &word, 8);
    } else if (Room) {
        // A short period: lay down one word byte by byte, then copy words from a
        // whole number of periods back, at least a word behind.
        for (unsigned i = 0; i < 8; ++i) dst[i] = src[i];
        unsigned period = dist;
        while (period < 8) period += dist;
        for (unsigned i = 8; i < len; i += 8) std::memcpy(dst + i, dst + i - period, 8);
    } else {
        for (unsigned i = 0; i < len; ++i) dst[i] = src[i];
    }
}

// Puts down a match of `len` bytes from `dist` back, if the data reaches
// back that far and the output has room.
inline Stop put(Output& out, unsigned dist, unsigned len) {
    if (dist > out.pos) return Stop::kBad;
    if (out.cap - out.pos >= len + kCopyOverrun) {
        copyMatch<true>(out.buf + out.pos, dist, len);
    } else {
        if (len > out.cap - out.pos) return Stop::kFull;
        copyMatch<false>(out.buf + out.pos, dist, len);
    }
    out.pos += len;
    return Stop::kGoOn;
}

// Decodes the match whose flag is bit 0. Fast: at least 30 real bits are
// buffered (the most a match takes: 1 + 7 + 8 for its length, 8 + 6 for
// its distance).
template <bool Fast>
inline Stop match(Bits& in, Output& out, const LengthEntry* lengths) {
    const LengthEntry& e = lengths[(in.bits >> 1) & 0xFF];
    const unsigned len = e.length + (static_cast<unsigned>(in.bits >> e.extraAt) & e.extraMask);
    in.consume(e.bits);
    if (len == kEndOfStream) return !Fast && in.count < 0 ? Stop::kBad : Stop::kEnd;
    const DistanceEntry& d = kDistances.e[e.distances + (in.bits & 0xFF)];
    const unsigned dist = d.base + (static_cast<unsigned>(in.bits >> d.lowAt) & d.lowMask);
    in.consume(d.bits);
    if (!Fast && in.count < 0) return Stop::kBad;
    return put(out, dist, len);
}

// Decodes one symbol. Fast: at least 56 real bits are buffered and the output
// has room for a literal.
template <bool Ascii, bool Fast>
inline Stop step(Bits& in, Output& out, const LengthEntry* lengths) {
    if (in.bits & 1) return match<Fast>(in, out, lengths);
    unsigned lit;
    if (Ascii) {
        unsigned code = (in.bits >> 1) & 0x1FFF;
        lit = kLitTable.symbol[code];
        in.consume(1 + kLitTable.bits[code]);
    } else {
        lit = (in.bits >> 1) & 0xFF;
        in.consume(9);
    }
    if (!Fast) {
        if (in.count < 0) return Stop::kBad;
        if (out.pos == out.cap) return Stop::kFull;
    }
    out.buf[out.pos++] = static_cast<uint8_t>(lit);
    return Stop::kGoOn;
}

// The fast loop, until the margins run out or a symbol stops it.
template <bool Ascii>
[[gnu::noinline]] Stop fast(Input& in, Output& out, const LengthEntry* lengths,
                            const ShortMatch* shorts, std::size_t outLimit) {
    // Local copies, which the compiler may keep in registers: the bytes
    // written through out.buf could otherwise be the fields themselves.
    Bits b = in;
    Output o = out;
    const uint8_t* const inLimit = in.end - kFastInput;
    Stop stop = Stop::kGoOn;
    // Binary: each iteration starts with at least 39 bits (three literals, the
    // flag after them and the 11 bits that find a short match) and refills
    // before it consumes the match, so that the refill is off the path each
    // symbol waits for.
    b.refillWord();
    while (stop == Stop::kGoOn && b.p <= inLimit && o.pos < outLimit) {
        if (Ascii) {
            b.refillWord();
            stop = step<true, true>(b, o, lengths);
            continue;
        }
        const uint64_t bits = b.bits;
        const unsigned run = __builtin_ctzll((bits & runFlags()) | uint64_t{1} << kRunBits);
        const uint32_t bytes = packRun(bits);
        std::memcpy(o.buf + o.pos, &bytes, 4);
        o.pos += kRunLiterals.n[run];
        const ShortMatch& m = shortAt(shorts, bits, run);
        b.consume(run);
        if (run == kRunBits) {
            b.refillWord();
            continue;
        }
        b.refillFull();
        if (m.bits) {
            const unsigned dist = m.base + (static_cast<unsigned>(b.bits >> m.lowAt) & m.lowMask);
            b.consume(m.bits);
            if (dist > o.pos) {
                stop = Stop::kBad;
            } else {
                copyMatch<true>(o.buf + o.pos, dist, m.length);
                o.pos += m.length;
            }
        } else {
            stop = match<true>(b, o, lengths);
            b.refillWord();
        }
    }
    static_cast<Bits&>(in) = b;
    out.pos = o.pos;
    return stop;
}

// Decodes until the end-of-stream code, an error, a full output or (for the
// window) until `flushAt` bytes are in the output.
template <bool Ascii>
Stop decode(Input& in, Output& out, const LengthEntry* lengths, const ShortMatch* shorts,
            std::size_t flushAt) {
    const std::size_t outLimit = out.cap < kFastRoom ? 0 : std::min(flushAt, out.cap - kFastRoom);
    for (;;) {
        if (in.end - in.p < kFastInput) in.more();
        if (in.end - in.p >= kFastInput && out.pos < outLimit) {
            Stop stop = fast<Ascii>(in, out, lengths, shorts, outLimit);
            if (stop != Stop::kGoOn) return stop;
        }
        if (out.pos >= flushAt) return Stop::kFlush;
        in.refill();
        Stop stop = step<Ascii, false>(in, out, lengths);
        if (stop != Stop::kGoOn) return stop;
    }
}

// Reads the two header bytes; kOk and the dictionary bits and mode, or why not.
unsigned readHeader(Input& in, unsigned* mode, unsigned* dictBits) {
    in.refill();
    unsigned m = in.bits & 0xFF;
    unsigned d = (in.bits >> 8) & 0xFF;
    in.consume(16);
    if (in.count < 0) return kBadData;
    if (d < 4 || d > 6) return kInvalidDictSize;
    if (m > kAscii) return kInvalidMode;
    *mode = m;
    *dictBits = d;
    return kOk;
}

Stop run(Input& in, Output& out, unsigned mode, unsigned dictBits, std::size_t flushAt) {
    const LengthEntry* lengths = kLengths[dictBits - 4].e;
    const ShortMatch* shorts = kShortMatches[dictBits - 4].e;
    return mode == kAscii ? decode<true>(in, out, lengths, shorts, flushAt)
                          : decode<false>(in, out, lengths, shorts, flushAt);
}

// The callback form's work buffer: compressed input, then the window.
constexpr unsigned kInSize = 4096;
constexpr std::size_t kHistory = 4096;  // the largest dictionary
constexpr std::size_t kFlushAt = kHistory + 16384;
constexpr std::size_t kWindowSize = kFlushAt + kMaxMatch + kCopyOverrun;
static_assert(kInSize + kWindowSize <= kExplodeWorkSize, "explode work buffer too small");

// The write callback gets the data in pieces of at most kPiece bytes. Most
// writers copy what they are given, and a copy of more than 2 KB is one
// that the C library makes with a string instruction whose speed, on some
// processors, depends on how the two addresses lie against each other:
// exploding the benchmark's chunks for a writer that appends them to a
// string took 4.2 ms with its buffer 16 bytes out of step with the window,
// 3.3 ms in step; in pieces of 2 KB, which are copied with vector moves,
// 3.3 ms either way.
constexpr std::size_t kPiece = 2048;

void emit(WriteFn write, void* param, uint8_t* data, std::size_t n) {
    for (std::size_t at = 0; at < n; at += kPiece) {
        unsigned size = static_cast<unsigned>(std::min(kPiece, n - at));
        write(reinterpret_cast<char*>(data + at), &size, param);
    }
}

unsigned resultOf(Stop stop) {
    switch (stop) {
    case Stop::kEnd: return kOk;
    case Stop::kFull: return kOutputFull;
    default: return kBadData;
    }
}

}  // namespace

unsigned explode(ReadFn read, WriteFn write, char* work, void* param) {
    auto* base = reinterpret_cast<uint8_t*>(work);
    Input in;
    in.read = read;
    in.param = param;
    in.buf = base;
    in.bufSize = kInSize;
    in.p = in.end = base;
    unsigned mode, dictBits;
    if (unsigned r = readHeader(in, &mode, &dictBits)) return r;

    Output out{base + kInSize, 0, kWindowSize};
    std::size_t unwritten = 0;  // start of the window's bytes not yet handed to write
    Stop stop;
    while ((stop = run(in, out, mode, dictBits, kFlushAt)) == Stop::kFlush) {
        emit(write, param, out.buf + unwritten, out.pos - unwritten);
        std::memmove(out.buf, out.buf + out.pos - kHistory, kHistory);
        out.pos = unwritten = kHistory;
    }
    emit(write, param, out.buf + unwritten, out.pos - unwritten);
    return resultOf(stop);
}

unsigned explodeBuffer(const void* in, std::size_t inLen, void* out, std::size_t outCap,
                       std::size_t* outLen) {
    Input input;
    input.p = static_cast<const uint8_t*>(in);
    input.end = input.p + inLen;
    *outLen = 0;
    unsigned mode, dictBits;
    if (unsigned r = readHeader(input, &mode, &dictBits)) return r;
    Output output{static_cast<uint8_t*>(out), 0, outCap};
    Stop stop = run(input, output, mode, dictBits, std::numeric_limits<std::size_t>::max());
    *outLen = output.pos;
    return resultOf(stop);
}

}  // namespace dcl
