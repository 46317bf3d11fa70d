#include "floppy/lzss_huffman.h"

#include <cstring>

namespace lzss_huffman {

namespace {

// Counts are halved when the root's reaches this.
constexpr uint32_t kCountLimit = 0x8000;
constexpr uint32_t kCountStop = 0xFFFF;

// How many upper values have codes of each length, from 3 bits to 8: a
// canonical code, each length's codes following the shorter ones'.
constexpr uint8_t kPositionLengths[] = {1, 3, 8, 12, 24, 16};
constexpr uint32_t kShortestPositionCode = 3;
constexpr uint32_t kLowBits = 6;

struct PositionTables {
    PositionCode code[64];
    // By the first eight bits read: the upper value and its code's length.
    uint8_t upper[256], length[256];
    PositionTables() {
        uint32_t value = 0, next = 0;
        for (uint32_t n = 0; n < sizeof kPositionLengths; ++n) {
            const uint32_t length = kShortestPositionCode + n;
            for (uint32_t k = 0; k < kPositionLengths[n]; ++k, ++value, ++next) {
                code[value] = {uint8_t(next), uint8_t(length)};
                const uint32_t first = next << (8 - length);
                for (uint32_t b = first; b < first + (1u << (8 - length)); ++b) {
                    upper[b] = uint8_t(value);
                    this->length[b] = uint8_t(length);
                }
            }
            next <<= 1;
        }
    }
};

const PositionTables& Tables() {
    static const PositionTables tables;
    return tables;
}

// The compressed data, most significant bit first, through a buffer of up
// to 64 bits, filled eight bytes at a time while eight are left.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : at_(data), end_(data + size) {}
    // Holds 56 bits or more, or all that are left.
    void Fill() {
        if (end_ - at_ >= 8) {
            // The bits loaded past the 56th are the next ones' own: the
            // next fill puts the same there.
            buffer_ |= Load(at_) >> held_;
            at_ += (63 - held_) >> 3;
            held_ |= 56;
            return;
        }
        while (held_ <= 56 && at_ < end_) {
            buffer_ |= uint64_t(*at_++) << (56 - held_);
            held_ += 8;
        }
    }
    uint32_t Held() const { return held_; }
    // The next `n` bits (1 to 16) of those held.
    uint32_t Take(uint32_t n) {
        const uint32_t value = uint32_t(buffer_ >> (64 - n));
        buffer_ <<= n;
        held_ -= n;
        return value;
    }

private:
    static uint64_t Load(const uint8_t* p) {
        uint64_t v;
        std::memcpy(&v, p, sizeof v);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        v = __builtin_bswap64(v);
#endif
        return v;
    }
    const uint8_t* at_;
    const uint8_t* end_;
    uint64_t buffer_ = 0;  // the bits held, from the top
    uint32_t held_ = 0;
};

}  // namespace

PositionCode PositionCodeOf(uint32_t upper) { return Tables().code[upper & 63]; }

AdaptiveCode::AdaptiveCode() {
    for (uint32_t i = 0; i < kSymbols; ++i) {
        count_[i] = 1;
        child_[i] = i + kNodes;
        parent_[i + kNodes] = i;
    }
    for (uint32_t i = 0, j = kSymbols; j <= kRoot; i += 2, ++j) {
        count_[j] = count_[i] + count_[i + 1];
        child_[j] = i;
        parent_[i] = parent_[i + 1] = j;
    }
    for (uint32_t i = kNodes; i < kNodes + kStops; ++i) count_[i] = kCountStop;
    parent_[kRoot] = 0;
}

void AdaptiveCode::Rebuild() {
    // The leaves, in order, their counts halved.
    uint32_t j = 0;
    for (uint32_t i = 0; i < kNodes; ++i)
        if (child_[i] >= kNodes) {
            count_[j] = (count_[i] + 1) / 2;
            child_[j] = child_[i];
            ++j;
        }
    // The inner nodes, each pair's sum put in its place by count.
    for (uint32_t i = 0, n = kSymbols; n < kNodes; i += 2, ++n) {
        const uint32_t sum = count_[i] + count_[i + 1];
        uint32_t k = n - 1;
        while (sum < count_[k]) --k;
        ++k;
        std::memmove(&count_[k + 1], &count_[k], (n - k) * sizeof count_[0]);
        count_[k] = sum;
        std::memmove(&child_[k + 1], &child_[k], (n - k) * sizeof child_[0]);
        child_[k] = i;
    }
    for (uint32_t i = 0; i < kNodes; ++i) {
        const uint32_t k = child_[i];
        if (k >= kNodes)
            parent_[k] = i;
        else
            parent_[k] = parent_[k + 1] = i;
    }
}

uint32_t AdaptiveCode::FirstNotBelow(uint32_t from, uint32_t count) const {
    // The counts being ordered, how many of eight are below is where the
    // first that is not stands, when it is among them.
    for (;; from += kStops) {
        uint32_t below = 0;
        for (uint32_t j = 0; j < kStops; ++j) below += count_[from + j] < count;
        if (below < kStops) return from + below;
    }
}

void AdaptiveCode::Update(uint32_t symbol) {
    if (count_[kRoot] == kCountLimit) Rebuild();
    uint32_t c = parent_[symbol + kNodes];
    do {
        const uint32_t k = ++count_[c];
        // A node whose count passes its neighbour's changes place with the
        // last node of a lower count (the stop ends the search).
        if (k > count_[c + 1]) {
            const uint32_t l = FirstNotBelow(c + 2, k) - 1;
            count_[c] = count_[l];
            count_[l] = k;
            const uint32_t i = child_[c];
            parent_[i] = uint16_t(l);
            if (i < kNodes) parent_[i + 1] = uint16_t(l);
            const uint32_t j = child_[l];
            child_[l] = uint16_t(i);
            parent_[j] = uint16_t(c);
            if (j < kNodes) parent_[j + 1] = uint16_t(c);
            child_[c] = uint16_t(j);
            c = l;
        }
    } while ((c = parent_[c]) != 0);
}

bool Expand(const uint8_t* data, size_t size, size_t limit, Expanded* out) {
    const PositionTables& tables = Tables();
    AdaptiveCode code;
    BitReader in(data, size);
    // The output follows the window's first spaces, so that every match
    // is copied from the bytes before it; a match's last block of 16 may
    // pass its end by up to 15.
    constexpr size_t kBlock = 16;
    out->window.reset(new uint8_t[kWindow + limit + kBlock]);
    std::memset(out->window.get(), ' ', kWindow);
    uint8_t* const begin = out->window.get() + kWindow;
    uint8_t* const stop = begin + limit;
    uint8_t* at = begin;
    auto end = [&](bool whole) {
        out->size = size_t(at - begin);
        return whole;
    };
    for (;;) {
        in.Fill();
        uint32_t node = code.Child(AdaptiveCode::kRoot);
        while (node < AdaptiveCode::kNodes) {
            if (in.Held() == 0) {
                in.Fill();
                if (in.Held() == 0) return end(true);
            }
            node = code.Child(node + in.Take(1));
        }
        const uint32_t symbol = node - AdaptiveCode::kNodes;
        code.Update(symbol);
        if (symbol < 256) {
            if (at == stop) return end(false);
            *at++ = uint8_t(symbol);
            continue;
        }
        if (in.Held() < 14) in.Fill();
        if (in.Held() < 8) return end(true);
        const uint32_t first = in.Take(8);
        const uint32_t more = tables.length[first] - 2;
        if (in.Held() < more) return end(true);
        const uint32_t rest = in.Take(more);
        const uint32_t low = (first << more | rest) & ((1u << kLowBits) - 1);
        const uint32_t distance = uint32_t(tables.upper[first]) << kLowBits | low;
        const uint32_t length = symbol - 256 + kShortestMatch;
        if (length > size_t(stop - at)) return end(false);
        const uint8_t* from = at - distance - 1;
        if (distance + 1 >= kBlock) {
            // Each block read lies wholly before the one written.
            for (uint32_t k = 0; k < length; k += kBlock) std::memcpy(at + k, from + k, kBlock);
        } else {
            for (uint32_t k = 0; k < length; ++k) at[k] = from[k];
        }
        at += length;
    }
}

}  // namespace lzss_huffman
