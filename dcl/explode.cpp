// Expanding implode streams. One decoding loop serves both forms: it writes
// into a byte array that holds the dictionary in front of the new data (the
// caller's own output buffer, or a window in the work buffer that is handed
// to the write callback and slid down whenever it fills).
#include "dcl/dcl.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "dcl/codes.h"

namespace dcl {
namespace {

using namespace codes;

// The compressed bits. `count` is how many bits of `bits` are real input; it
// goes negative when a code reaches past the end of the input, which is how a
// truncated stream is caught: codes there decode from whatever bits are above
// `count`, and the result is refused before it is used.
struct Input {
  const uint8_t* p;
  const uint8_t* end;
  uint64_t bits = 0;
  int count = 0;
  // Where more input comes from once [p, end) is used up (none for a buffer).
  ReadFn read = nullptr;
  void* param = nullptr;
  uint8_t* buf = nullptr;
  unsigned bufSize = 0;

  bool more() {
    if (!read) return false;
    unsigned size = bufSize;
    unsigned got = read(reinterpret_cast<char*>(buf), &size, param);
    if (got == 0) {
      read = nullptr;  // the end was reported: do not ask again
      return false;
    }
    if (got > bufSize) got = bufSize;  // a callback that overstates is not trusted
    p = buf;
    end = buf + got;
    return true;
  }

  // Afterwards at least 56 bits are buffered, unless the input has ended.
  // Bits above `count` may already hold the following bytes; adding them
  // again at the same place changes nothing.
  void refill() {
    if (end - p >= 8) {
      bits |= load64(p) << count;
      p += (63 - count) >> 3;
      count |= 56;
      return;
    }
    while (count <= 56 && (p != end || more())) {
      bits |= uint64_t{*p++} << count;
      count += 8;
    }
  }

  void consume(unsigned n) {
    bits >>= n;
    count -= static_cast<int>(n);
  }
};

struct Output {
  uint8_t* buf;
  std::size_t pos;  // bytes in buf; all of them are dictionary for what follows
  std::size_t cap;
};

// Why decoding stopped (kGoOn: it did not, after one symbol).
enum class Stop { kGoOn, kEnd, kFlush, kFull, kBad };

// The room a symbol may need at most: a whole match and the copy's overrun
// (it moves 16 bytes at least).
constexpr std::size_t kSymbolRoom = kMaxMatch + 16;

// Length codes with their extra bits folded in: by the 8 bits that follow the
// flag, the bits of flag and code (low 5 bits), the count of extra bits
// (next 4) and the length before its extra bits (from bit 16).
struct LengthEntries {
  uint32_t e[256] = {};
  constexpr LengthEntries() {
    for (unsigned i = 0; i < 256; ++i) {
      unsigned s = kLenTable.symbol[i];
      e[i] = (1u + kLenTable.bits[i]) | unsigned{kLenExtra[s]} << 5 | (2u + kLenBase[s]) << 16;
    }
  }
};
inline constexpr LengthEntries kLengths;

// Copies a match of `len` bytes from `dist` bytes back (1 <= dist <= pos, the
// copy may overlap itself). With `room` (kSymbolRoom bytes free), whole words
// that may run past the match's end.
template <bool Room>
inline void copyMatch(uint8_t* dst, unsigned dist, unsigned len) {
  const uint8_t* src = dst - dist;
  if (Room && dist >= 8) {
    // Each word read lies wholly before the word being written. Most
    // matches are short: two words without a loop.
    std::memcpy(dst, src, 8);
    std::memcpy(dst + 8, src + 8, 8);
    for (unsigned i = 16; i < len; i += 8) std::memcpy(dst + i, src + i, 8);
  } else if (dist == 1) {
    std::memset(dst, *src, len);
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

// Decodes one symbol. Fast: at least 56 real bits are buffered and the output
// has kSymbolRoom bytes free, so nothing needs checking but the distance.
template <bool Ascii, bool Fast>
inline Stop step(Input& in, Output& out, unsigned dictBits) {
  if ((in.bits & 1) == 0) {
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
  const uint32_t e = kLengths.e[(in.bits >> 1) & 0xFF];
  const unsigned used = e & 31, extra = (e >> 5) & 15;
  const unsigned len = (e >> 16) + static_cast<unsigned>((in.bits >> used) & ((1u << extra) - 1));
  in.consume(used + extra);
  if (len == kEndOfStream) return !Fast && in.count < 0 ? Stop::kBad : Stop::kEnd;
  const unsigned code = in.bits & 0xFF;
  const unsigned sym = kDistTable.symbol[code], symBits = kDistTable.bits[code];
  const unsigned low = len == 2 ? 2 : dictBits;
  const unsigned dist =
      (sym << low | static_cast<unsigned>((in.bits >> symBits) & ((1u << low) - 1))) + 1;
  in.consume(symBits + low);
  if (!Fast && in.count < 0) return Stop::kBad;
  if (dist > out.pos) return Stop::kBad;
  if (!Fast && len > out.cap - out.pos) return Stop::kFull;
  if (Fast || out.cap - out.pos >= len + kSymbolRoom)
    copyMatch<true>(out.buf + out.pos, dist, len);
  else
    copyMatch<false>(out.buf + out.pos, dist, len);
  out.pos += len;
  return Stop::kGoOn;
}

// Decodes until the end-of-stream code, an error, a full output or (for the
// window) until `flushAt` bytes are in the output.
template <bool Ascii>
Stop decode(Input& in, Output& out, unsigned dictBits, std::size_t flushAt) {
  for (;;) {
    // Far from either end, no symbol needs its bounds checked.
    const std::size_t outLimit =
        out.cap < kSymbolRoom ? 0 : std::min(flushAt, out.cap - kSymbolRoom);
    if (in.end - in.p >= 8 && out.pos < outLimit) {
      // Local copies, which the compiler may keep in registers: the bytes
      // written through out.buf could otherwise be the fields themselves.
      Input fin;
      fin.p = in.p;
      fin.end = in.end;
      fin.bits = in.bits;
      fin.count = in.count;
      Output fout = out;
      Stop stop = Stop::kGoOn;
      while (stop == Stop::kGoOn && fin.end - fin.p >= 8 && fout.pos < outLimit) {
        fin.refill();
        stop = step<Ascii, true>(fin, fout, dictBits);
      }
      in.p = fin.p;
      in.bits = fin.bits;
      in.count = fin.count;
      out.pos = fout.pos;
      if (stop != Stop::kGoOn) return stop;
    }
    if (out.pos >= flushAt) return Stop::kFlush;
    in.refill();
    Stop stop = step<Ascii, false>(in, out, dictBits);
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
  return mode == kAscii ? decode<true>(in, out, dictBits, flushAt)
                        : decode<false>(in, out, dictBits, flushAt);
}

// The callback form's work buffer: compressed input, then the window.
constexpr unsigned kInSize = 4096;
constexpr std::size_t kHistory = 4096;  // the largest dictionary
constexpr std::size_t kFlushAt = kHistory + 16384;
constexpr std::size_t kWindowSize = kFlushAt + kSymbolRoom + kMaxMatch;
static_assert(kInSize + kWindowSize <= kExplodeWorkSize, "explode work buffer too small");

void emit(WriteFn write, void* param, uint8_t* data, std::size_t n) {
  if (n == 0) return;
  unsigned size = static_cast<unsigned>(n);
  write(reinterpret_cast<char*>(data), &size, param);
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
