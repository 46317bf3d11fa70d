// The codec for the module: one raw implode stream in memory, through the
// callback forms that the package library and tavpkg's filters use.
#include "python/backend.h"

#include "dcl/dcl.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tavrin {

namespace {

// The state of one codec call, which both callbacks reach through `param`. The input is borrowed,
// not copied, so it must outlive the call.
struct Stream {
    const char* data;
    size_t length;
    size_t at = 0;
    std::string out;
};

// Hands over the smaller of the room offered and what is left: 10 bytes read with room for 4 go as
// 4, 4, 2, and then 0 for the end.
unsigned ReadStream(char* buffer, unsigned* size, void* param) {
    auto* s = static_cast<Stream*>(param);
    const size_t n = std::min<size_t>(*size, s->length - s->at);
    std::memcpy(buffer, s->data + s->at, n);
    s->at += n;
    return unsigned(n);
}

// Appends by length, so zero bytes in the data are kept.
void WriteStream(char* buffer, unsigned* size, void* param) {
    static_cast<Stream*>(param)->out.append(buffer, *size);
}

}  // namespace

std::string Implode(const char* data, size_t length, bool ascii, unsigned dictionary) {
    if (dictionary != 1024 && dictionary != 2048 && dictionary != 4096)
        throw Failure("the dictionary is 1024, 2048 or 4096 bytes");
    Stream s{data, length, 0, std::string()};
    std::vector<char> work(dcl::kImplodeWorkSize);
    unsigned type = ascii ? dcl::kAscii : dcl::kBinary;
    if (dcl::implode(ReadStream, WriteStream, work.data(), &s, &type, &dictionary) != dcl::kOk)
        throw Failure(TavStringText(PKG_IDS_COMPRESS_ERROR));
    // A member is not moved by a plain return; the explicit move spares a copy of the whole
    // output.
    return std::move(s.out);
}

std::string Explode(const char* data, size_t length) {
    Stream s{data, length, 0, std::string()};
    std::vector<char> work(dcl::kExplodeWorkSize);
    // The third argument marks the failure as corrupt data, which module.cpp turns into
    // CorruptError.
    if (dcl::explode(ReadStream, WriteStream, work.data(), &s) != dcl::kOk)
        throw Failure(TavStringText(PKG_IDS_EXPAND_ERROR), 0, true);
    return std::move(s.out);
}

}  // namespace tavrin
