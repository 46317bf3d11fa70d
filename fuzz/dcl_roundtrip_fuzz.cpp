// Whatever the data, mode and dictionary, implode's stream expands to it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dcl/dcl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned mode = data[0] & 1;
  const unsigned dictSize = 1024u << (data[0] >> 1) % 3;
  ++data;
  --size;

  static std::vector<char> work(dcl::kImplodeWorkSize);
  std::vector<char> stream(dcl::implodeBound(size));
  size_t n = 0;
  if (dcl::implodeBuffer(data, size, stream.data(), stream.size(), &n, work.data(), mode,
                         dictSize) != dcl::kOk)
    abort();
  stream.resize(n);

  std::vector<char> back(size);
  size_t m = 0;
  if (dcl::explodeBuffer(stream.data(), stream.size(), back.data(), back.size(), &m) != dcl::kOk ||
      m != size || (size && std::memcmp(back.data(), data, size) != 0))
    abort();
  return 0;
}
