// The LZSS compression with an adaptive Huffman code that Teledisk's
// "advanced compression" uses: a window of 4096 bytes that starts as
// spaces, matches of 3 to 60 bytes, one adaptive code for literals and
// match lengths, and a fixed code for the upper six bits of a match's
// distance, its lower six bits as they are. The code model is shared by the
// expander here and by the tests' compressor, so that both keep one tree.
#ifndef TAV_FLOPPY_LZSS_HUFFMAN_H
#define TAV_FLOPPY_LZSS_HUFFMAN_H

#include <cstddef>
#include <cstdint>
#include <memory>

namespace lzss_huffman {

constexpr uint32_t kWindow = 4096;
constexpr uint32_t kLongestMatch = 60;
constexpr uint32_t kShortestMatch = 3;
// Symbols 0-255 are literals; 256 on, match lengths from the shortest.
constexpr uint32_t kSymbols = 256 + kLongestMatch - kShortestMatch + 1;
// Where the first byte is written in the window (the window's last bytes
// before it are spaces too).
constexpr uint32_t kFirstWrite = kWindow - kLongestMatch;

// The adaptive code: a tree whose leaves are the symbols, kept ordered by
// frequency, each symbol's count raised after it is coded; every count is
// halved when the root's reaches its limit.
class AdaptiveCode {
public:
    AdaptiveCode();
    static constexpr uint32_t kNodes = 2 * kSymbols - 1;
    static constexpr uint32_t kRoot = kNodes - 1;
    // A node below kNodes has two children, Child(node) and Child(node) + 1
    // (taken on bit 0 and bit 1); from kNodes on it is the leaf of symbol
    // node - kNodes.
    uint32_t Child(uint32_t node) const { return child_[node]; }
    // The node above a node, and above a symbol's leaf.
    uint32_t Parent(uint32_t node) const { return parent_[node]; }
    uint32_t LeafParent(uint32_t symbol) const { return parent_[symbol + kNodes]; }
    // Counts one more of the symbol and keeps the tree ordered.
    void Update(uint32_t symbol);

private:
    // Counts are compared eight at a time in Update's search.
    static constexpr uint32_t kStops = 8;
    void Rebuild();
    // The first node from `from` on whose count is `count` or more.
    uint32_t FirstNotBelow(uint32_t from, uint32_t count) const;
    // Ordered by count (which Update and Rebuild keep so), and stops above
    // every count after the root.
    uint32_t count_[kNodes + kStops];
    uint16_t child_[kNodes];
    uint16_t parent_[kNodes + kSymbols];
};

// The fixed code of a distance's upper six bits: its bits, most significant
// first, and its length (3 to 8).
struct PositionCode {
    uint8_t bits, length;
};
PositionCode PositionCodeOf(uint32_t upper);

// What Expand made: its window's first spaces, then the bytes expanded
// (at most the limit it was given).
struct Expanded {
    std::unique_ptr<uint8_t[]> window;
    size_t size = 0;
    const uint8_t* data() const { return window.get() + kWindow; }
};

// Expands `size` bytes of compressed data until the data ends (its last
// bits pad a byte). False when the output would pass `limit` bytes, with
// what was expanded up to there.
bool Expand(const uint8_t* data, size_t size, size_t limit, Expanded* out);

}  // namespace lzss_huffman

#endif  // TAV_FLOPPY_LZSS_HUFFMAN_H
