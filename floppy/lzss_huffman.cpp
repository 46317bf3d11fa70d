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
// to 64 bits filled a byte at a time.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : at_(data), end_(data + size) {}
    // False when the data has ended before `n` (up to 16) bits.
    bool Bits(uint32_t n, uint32_t* value) {
        if (held_ < n) {
            while (held_ <= 56 && at_ < end_) {
                buffer_ |= uint64_t(*at_++) << (56 - held_);
                held_ += 8;
            }
            if (held_ < n) return false;
        }
        *value = uint32_t(buffer_ >> (64 - n));
        buffer_ <<= n;
        held_ -= n;
        return true;
    }

private:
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
    count_[kNodes] = kCountStop;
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

void AdaptiveCode::Update(uint32_t symbol) {
    if (count_[kRoot] == kCountLimit) Rebuild();
    uint32_t c = parent_[symbol + kNodes];
    do {
        const uint32_t k = ++count_[c];
        // A node whose count passes its neighbour's changes place with the
        // last node of a lower count (the stop ends the search).
        uint32_t l = c + 1;
        if (k > count_[l]) {
            while (k > count_[++l]) {
            }
            --l;
            count_[c] = count_[l];
            count_[l] = k;
            const uint32_t i = child_[c];
            parent_[i] = l;
            if (i < kNodes) parent_[i + 1] = l;
            const uint32_t j = child_[l];
            child_[l] = i;
            parent_[j] = c;
            if (j < kNodes) parent_[j + 1] = c;
            child_[c] = j;
            c = l;
        }
    } while ((c = parent_[c]) != 0);
}

bool Expand(const uint8_t* data, size_t size, size_t limit, std::vector<uint8_t>* out) {
    const PositionTables& tables = Tables();
    AdaptiveCode code;
    BitReader in(data, size);
    uint8_t window[kWindow];
    std::memset(window, ' ', sizeof window);
    uint32_t r = kFirstWrite;
    auto put = [&](uint8_t b) {
        out->push_back(b);
        window[r] = b;
        r = (r + 1) & (kWindow - 1);
    };
    for (;;) {
        uint32_t node = code.Child(AdaptiveCode::kRoot), bit = 0;
        while (node < AdaptiveCode::kNodes) {
            if (!in.Bits(1, &bit)) return true;
            node = code.Child(node + bit);
        }
        const uint32_t symbol = node - AdaptiveCode::kNodes;
        code.Update(symbol);
        if (symbol < 256) {
            if (out->size() >= limit) return false;
            put(uint8_t(symbol));
            continue;
        }
        uint32_t first = 0, rest = 0;
        if (!in.Bits(8, &first)) return true;
        const uint32_t more = tables.length[first] - 2;
        if (!in.Bits(more, &rest)) return true;
        const uint32_t low = (first << more | rest) & ((1u << kLowBits) - 1);
        const uint32_t distance = uint32_t(tables.upper[first]) << kLowBits | low;
        const uint32_t length = symbol - 256 + kShortestMatch;
        if (out->size() + length > limit) return false;
        const uint32_t from = (r - distance - 1) & (kWindow - 1);
        for (uint32_t k = 0; k < length; ++k) put(window[(from + k) & (kWindow - 1)]);
    }
}

}  // namespace lzss_huffman
