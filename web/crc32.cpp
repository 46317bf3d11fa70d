#include "web/crc32.h"

#include <array>
#include <cstring>

namespace {

// Eight tables, so that eight bytes are taken a step: in WebAssembly a byte
// at a time took as long as expanding the data it sums.
struct Tables {
    std::array<std::array<uint32_t, 256>, 8> t;
    Tables() {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][n] = c;
        }
        for (uint32_t n = 0; n < 256; ++n)
            for (int k = 1; k < 8; ++k) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
    }
};
const Tables kTables;

}  // namespace

uint32_t Crc32(uint32_t crc, const void* data, size_t length) {
    const auto& t = kTables.t;
    const auto* p = static_cast<const uint8_t*>(data);
    crc = ~crc;
    // WebAssembly is little-endian, as the tables' order assumes.
    for (; length >= 8; p += 8, length -= 8) {
        uint32_t low, high;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + 4, 4);
        low ^= crc;
        crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^
              t[4][low >> 24] ^ t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^
              t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
    }
    for (; length > 0; ++p, --length) crc = t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return ~crc;
}
