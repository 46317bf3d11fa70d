/*
 * Hashes a byte stream piece by piece, with one buffering and padding path for all three
 * algorithms. A Digest's State points at a row of kAlgorithms, which supplies the start values,
 * the block function, the result size and the byte order. Update hands whole 64-byte blocks to
 * that function and holds back the remainder; Finish pads through Update, writes the state words
 * as hex and restarts. SHA-256 chooses between processor instructions and portable code at each
 * call, by a flag the whole process shares; both forms take and leave the state words in the same
 * order.
 */
#include "digest/digest.h"

#include <cctype>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#define TAV_DIGEST_SHA_NI 1
#endif

namespace {

// For both rotations n must be 1 to 31: at 0 the opposite shift would be by 32, which is undefined
// for a 32-bit value.
inline uint32_t Rotl(uint32_t x, int n) { return x << n | x >> (32 - n); }
inline uint32_t Rotr(uint32_t x, int n) { return x >> n | x << (32 - n); }
// Assembled byte by byte, so p needs no alignment and the host's byte order doesn't matter. The
// casts come before the shifts because a byte promotes to int, where a shift by 24 could reach the
// sign bit.
inline uint32_t Big32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline uint32_t Little32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr uint32_t kSha256K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

void Sha256Block(uint32_t* h, const uint8_t* p) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) w[i] = Big32(p + 4 * i);
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    // The eighth working variable is called k, since h is the state the result is added to.
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t t1 = k + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) +
                            kSha256K[i] + w[i];
        const uint32_t t2 =
            (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        k = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += k;
}

#ifdef TAV_DIGEST_SHA_NI
// SHA-256 with the processor's SHA instructions: four rounds a step, the
// state kept as ABEF and CDGH, the message schedule in four registers.
__attribute__((target("sha,sse4.1"))) void Sha256BlocksNi(uint32_t* h, const uint8_t* p,
                                                          size_t blocks) {
    // Reverses the bytes within each 32-bit lane, so the loads below give the same words as Big32.
    const __m128i mask = _mm_set_epi64x(0x0c0d0e0f08090a0bll, 0x0405060700010203ll);
    // From the low lane up, t becomes b, a, d, c and s1 the last four words reversed. The align
    // and blend then pair them as the round instruction wants: s0 holds f, e, b, a and s1 the
    // remaining four.
    __m128i t = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)), 0xB1);
    __m128i s1 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + 4)), 0x1B);
    __m128i s0 = _mm_alignr_epi8(t, s1, 8);
    s1 = _mm_blend_epi16(s1, t, 0xF0);
    for (; blocks > 0; --blocks, p += 64) {
        const __m128i abef = s0, cdgh = s1;
        __m128i m[4];
        // Step i does rounds 4i to 4i+3, with m[i % 4] holding their message words. The four
        // registers are a ring: each is overwritten once its words are used up.
        for (int i = 0; i < 16; ++i) {
            if (i < 4)
                m[i] = _mm_shuffle_epi8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i)), mask);
            __m128i k = _mm_add_epi32(
                m[i % 4], _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSha256K + 4 * i)));
            // Two rounds turn the old CDGH into the new ABEF, while the old ABEF serves as the new
            // CDGH. The second call below swaps the roles back, so after four rounds s0 and s1
            // mean what they did before.
            s1 = _mm_sha256rnds2_epu32(s1, s0, k);
            if (i >= 3 && i <= 14) {
                __m128i& next = m[(i + 1) % 4];
                // Completes the next step's words: at i = 3, m[0] becomes words 16 to 19, from its
                // msg1 result of step 1 plus words 9 to 12. This needs m[(i + 3) % 4] unaltered,
                // so it must come before the msg1 line below, which overwrites that register.
                next = _mm_add_epi32(next, _mm_alignr_epi8(m[i % 4], m[(i + 3) % 4], 4));
                next = _mm_sha256msg2_epu32(next, m[i % 4]);
            }
            // The instruction reads only the two low lanes of its last operand, so the shuffle
            // brings the upper two round inputs down.
            s0 = _mm_sha256rnds2_epu32(s0, s1, _mm_shuffle_epi32(k, 0x0E));
            if (i >= 1 && i <= 12) m[(i + 3) % 4] = _mm_sha256msg1_epu32(m[(i + 3) % 4], m[i % 4]);
        }
        s0 = _mm_add_epi32(s0, abef);
        s1 = _mm_add_epi32(s1, cdgh);
    }
    // Undoes the rearrangement made on entry, so that h is again eight words in plain order, as
    // Sha256Block expects.
    t = _mm_shuffle_epi32(s0, 0x1B);
    s1 = _mm_shuffle_epi32(s1, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h), _mm_blend_epi16(t, s1, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h + 4), _mm_alignr_epi8(s1, t, 8));
}

// Both features are needed, as Sha256BlocksNi is compiled for both and would fault on a processor
// lacking either. A leaf the processor doesn't offer makes the query return 0, which counts as no.
bool ProcessorHasSha() {
    unsigned a, b, c, d;
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & (1u << 29)) != 0 &&
           __get_cpuid(1, &a, &b, &c, &d) && (c & (1u << 19)) != 0;  // SHA, SSE4.1
}

// False until its initializer has run, so a digest taken earlier during static initialization uses
// the portable form, with the same result.
bool useProcessorSha = ProcessorHasSha();
#endif

void Sha256Blocks(uint32_t* h, const uint8_t* p, size_t blocks) {
#ifdef TAV_DIGEST_SHA_NI
    if (useProcessorSha) return Sha256BlocksNi(h, p, blocks);
#endif
    for (; blocks > 0; --blocks, p += 64) Sha256Block(h, p);
}

void Sha1Block(uint32_t* h, const uint8_t* p) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) w[i] = Big32(p + 4 * i);
    for (int i = 16; i < 80; ++i) w[i] = Rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20)
            f = (b & c) | (~b & d), k = 0x5a827999;
        else if (i < 40)
            f = b ^ c ^ d, k = 0x6ed9eba1;
        else if (i < 60)
            f = (b & c) | (b & d) | (c & d), k = 0x8f1bbcdc;
        else
            f = b ^ c ^ d, k = 0xca62c1d6;
        const uint32_t t = Rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = Rotl(b, 30);
        b = a;
        a = t;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
}

constexpr int kMd5Shift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                               5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                               4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                               6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
constexpr uint32_t kMd5K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

void Md5Block(uint32_t* h, const uint8_t* p) {
    uint32_t m[16];
    for (int i = 0; i < 16; ++i) m[i] = Little32(p + 4 * i);
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        // Index of the message word this round reads. Each run of 16 rounds reads all 16 words
        // once, in a different order: rounds 16, 17 and 18 take words 1, 6 and 11.
        int g;
        if (i < 16)
            f = (b & c) | (~b & d), g = i;
        else if (i < 32)
            f = (d & b) | (~d & c), g = (5 * i + 1) % 16;
        else if (i < 48)
            f = b ^ c ^ d, g = (3 * i + 5) % 16;
        else
            f = c ^ (b | ~d), g = (7 * i) % 16;
        const uint32_t t = d;
        d = c;
        c = b;
        // Must come before a is replaced, since the sum takes the old a; f was computed above from
        // the old b, c and d.
        b = b + Rotl(a + f + kMd5K[i] + m[g], kMd5Shift[i]);
        a = t;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d;
}

void Sha1Blocks(uint32_t* h, const uint8_t* p, size_t blocks) {
    for (; blocks > 0; --blocks, p += 64) Sha1Block(h, p);
}

void Md5Blocks(uint32_t* h, const uint8_t* p, size_t blocks) {
    for (; blocks > 0; --blocks, p += 64) Md5Block(h, p);
}

struct Algorithm {
    const char* name;
    void (*blocks)(uint32_t* h, const uint8_t* p, size_t blocks);
    // Finish prints only this many words of h, though the state has room for eight.
    unsigned words;  // of the result
    bool bigEndian;  // the length and the result's words
    uint32_t initial[8];
};

// Indexed by the value of DigestKind, so the rows must stay in the enum's order. Shorter initial
// lists are filled up with zeros.
const Algorithm kAlgorithms[] = {
    {"sha256",
     Sha256Blocks,
     8,
     true,
     {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab,
      0x5be0cd19}},
    {"sha1", Sha1Blocks, 5, true, {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0}},
    {"md5", Md5Blocks, 4, false, {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}},
};

}  // namespace

// The three share the Merkle-Damgard frame: 64-byte blocks, a 1 bit, zeros,
// the length in bits in the last 8 bytes.
struct Digest::State {
    const Algorithm* algorithm;
    uint32_t h[8];
    uint8_t block[64];
    // Bytes waiting in block: 0 to 63 between calls, as a full block is processed at once.
    size_t held = 0;
    // Counted in bytes, padding included once Finish feeds it.
    uint64_t length = 0;

    // Needs algorithm set first. The old contents of block can stay, because held = 0 marks them
    // as unused.
    void Start() {
        std::memcpy(h, algorithm->initial, sizeof h);
        held = 0;
        length = 0;
    }
};

const char* DigestName(DigestKind kind) { return kAlgorithms[int(kind)].name; }

bool DigestUseProcessorSha(bool use) {
#ifdef TAV_DIGEST_SHA_NI
    useProcessorSha = use && ProcessorHasSha();
    return useProcessorSha;
#else
    (void)use;
    return false;
#endif
}

bool DigestByName(const std::string& name, DigestKind* kind) {
    std::string lower;
    // The cast matters: tolower is undefined for a negative char other than EOF.
    for (char c : name) lower += char(std::tolower(static_cast<unsigned char>(c)));
    for (int k = 0; k < 3; ++k)
        if (lower == kAlgorithms[k].name) {
            *kind = DigestKind(k);
            return true;
        }
    return false;
}

Digest::Digest(DigestKind kind) : kind_(kind), state_(new State) {
    state_->algorithm = &kAlgorithms[int(kind)];
    state_->Start();
}
// Defaulted here rather than in the header because unique_ptr can delete a State only where the
// type is complete. A moved-from Digest has no state, so it must be assigned anew before Update or
// Finish.
Digest::~Digest() = default;
Digest::Digest(Digest&&) noexcept = default;
Digest& Digest::operator=(Digest&&) noexcept = default;

// Tops up a held block, processes whole blocks straight from the caller's buffer, then keeps the
// rest. With 10 bytes held and 200 given, 54 complete the block, 128 go as two blocks and 18 are
// held.
void Digest::Update(const void* data, size_t length) {
    State& s = *state_;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    s.length += length;
    if (s.held > 0) {
        const size_t n = length < 64 - s.held ? length : 64 - s.held;
        std::memcpy(s.block + s.held, p, n);
        s.held += n;
        p += n;
        length -= n;
        // Without this return, the end of the function would set held to 0 and lose the bytes just
        // gathered.
        if (s.held < 64) return;
        s.algorithm->blocks(s.h, s.block, 1);
        s.held = 0;
    }
    s.algorithm->blocks(s.h, p, length / 64);
    p += length / 64 * 64;
    length %= 64;
    std::memcpy(s.block, p, length);
    s.held = length;
}

std::string Digest::Finish() {
    State& s = *state_;
    const bool big = s.algorithm->bigEndian;
    // Taken before the padding is fed, because Update adds the padding to length too.
    const uint64_t bits = s.length * 8;
    uint8_t tail[72] = {0x80};
    // Brings the data to 56 bytes past a block boundary, leaving 8 for the length. With 3 held,
    // pad is 53 and one block results; with 60 held, the length no longer fits, so pad is 60 and
    // there are two. The most is 64, at 56 held, hence the 72 bytes of tail.
    const size_t pad = (s.held < 56 ? 56 : 120) - s.held;
    for (int i = 0; i < 8; ++i) tail[pad + i] = uint8_t(bits >> (big ? 56 - 8 * i : 8 * i));
    // Ends exactly on a block boundary, so nothing stays held and h is final.
    Update(tail, pad + 8);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned w = 0; w < s.algorithm->words; ++w)
        for (int i = 0; i < 4; ++i) {
            const uint8_t byte = uint8_t(s.h[w] >> (big ? 24 - 8 * i : 8 * i));
            hex += kHex[byte >> 4];
            hex += kHex[byte & 15];
        }
    s.Start();
    return hex;
}

DigestSet::DigestSet(const std::vector<DigestKind>& kinds) {
    // A kind listed twice gets two independent digests, and so two equal results.
    for (DigestKind k : kinds) digests_.emplace_back(k);
}

std::vector<std::string> DigestSet::Finish() {
    std::vector<std::string> hex;
    for (Digest& d : digests_) hex.push_back(d.Finish());
    return hex;
}
