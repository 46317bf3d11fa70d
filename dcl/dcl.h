// The implode compressed format: a stream of literals and back references over
// a sliding dictionary of 1024, 2048 or 4096 bytes, with fixed prefix codes.
//
// Stream layout: byte 0 is the literal mode (0 binary: a literal is its 8 bits;
// 1 ASCII: a literal has a fixed variable-length code), byte 1 the dictionary
// size as its bit count (4, 5, 6 for 1024, 2048, 4096), then the codes, read
// from the least significant bit of each byte. A match of length 2 carries only
// 2 low distance bits (so it reaches back at most 256 bytes); the longest match
// is 518 bytes; length code 519 ends the stream.
//
// Both directions keep all their state in the caller's work buffer (or on the
// stack), so the functions are reentrant and use memory that does not depend
// on the length of the data.
#ifndef DCL_DCL_H
#define DCL_DCL_H

#include <cstddef>

namespace dcl {

// Fills buf with up to *size bytes; returns how many it put there, 0 at the end.
using ReadFn = unsigned (*)(char* buf, unsigned* size, void* param);
// Takes the *size bytes at buf.
using WriteFn = void (*)(char* buf, unsigned* size, void* param);

// Results. 0 is success; the others say why nothing more was produced.
enum Result : unsigned {
    kOk = 0,
    kInvalidDictSize = 1,  // implode: dictSize not 1024/2048/4096; explode: header byte 1 not 4/5/6
    kInvalidMode = 2,      // implode: type not 0/1; explode: header byte 0 not 0/1
    kBadData = 3,          // explode: the stream is damaged, truncated or was made by no encoder
    kOutputFull = 4,       // buffer forms: the result does not fit the capacity given
};

// Literal modes (header byte 0, the `type` of implode).
enum Mode : unsigned { kBinary = 0, kAscii = 1 };

// Work buffers the callback forms need (any alignment).
constexpr std::size_t kExplodeWorkSize = 32768;
// Implode's is mostly its tables of last positions by two and by three bytes
// (128 KiB each) and a block's path (128 KiB).
constexpr std::size_t kImplodeWorkSize = 524288;

// The longest match the format codes.
constexpr unsigned kMaxMatch = 518;

// Expands the stream read through `read`, handing the data to `write`.
// Returns kOk once the end-of-stream code is read, kInvalidDictSize or
// kInvalidMode for an unknown header, or kBadData for a stream that ends
// before its end code or has a match reaching before the start of the data.
// Input is read in pieces of up to 4096 bytes, so bytes after the end code
// may be read; they are ignored. Data expanded before an error is written.
// `write` is given pieces of at most 2048 bytes.
unsigned explode(ReadFn read, WriteFn write, char* work, void* param);

// Compresses everything `read` delivers into one stream handed to `write`.
// *type is kBinary or kAscii, *dictSize 1024, 2048 or 4096. Each block of
// 16384 input bytes is encoded along its cheapest path (within a few
// shortcuts that cost next to nothing); returns kOk or the argument's error.
unsigned implode(ReadFn read, WriteFn write, char* work, void* param, unsigned* type,
                 unsigned* dictSize);

// Whole-buffer forms: the fast path for data already in memory.
// explodeBuffer writes at most outCap bytes; a stream that expands to more
// returns kOutputFull, which lets a caller bound what it accepts. *outLen
// receives the bytes expanded in every case; bytes of out past them may have
// been changed. No work buffer: `out` itself is the dictionary.
unsigned explodeBuffer(const void* in, std::size_t inLen, void* out, std::size_t outCap,
                       std::size_t* outLen);

// The most bytes implodeBuffer can produce from inLen bytes in either mode.
constexpr std::size_t implodeBound(std::size_t inLen) { return 2 + (inLen * 14 + 16 + 7) / 8; }

// Compresses in[0, inLen) into out; kOutputFull if outCap is too small (an
// outCap of implodeBound(inLen) always suffices). work: kImplodeWorkSize bytes.
unsigned implodeBuffer(const void* in, std::size_t inLen, void* out, std::size_t outCap,
                       std::size_t* outLen, char* work, unsigned type, unsigned dictSize);

}  // namespace dcl

#endif
