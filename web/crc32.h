// CRC-32 as zip files give it (the polynomial 0xEDB88320, reflected), so
// that the page's zip is made without reading each file's bytes again.
#ifndef TAV_WEB_CRC32_H
#define TAV_WEB_CRC32_H

#include <cstddef>
#include <cstdint>

// The CRC of `length` more bytes after those that gave `crc` (0 at first).
uint32_t Crc32(uint32_t crc, const void* data, size_t length);

#endif  // TAV_WEB_CRC32_H
