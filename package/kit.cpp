// The calls of the implode codec: one expansion or compression of a chunk
// held in memory, fed and collected through PkgKitRead and PkgKitWrite. The
// transfer state lives in each call, so calls do not depend on one another.
#include "package/internal.h"

#include "dcl/dcl.h"

#include <cstdlib>
#include <cstring>
#include <memory>

unsigned PkgKitRead(char* buffer, unsigned* size, void* param) {
    auto* t = static_cast<PkgKitTransfer*>(param);
    const uint32_t left = t->inputLength - t->consumed;
    const uint32_t n = *size < left ? *size : left;
    std::memcpy(buffer, t->input + t->consumed, n);
    t->consumed += n;
    return n;
}

void PkgKitWrite(char* buffer, unsigned* size, void* param) {
    auto* t = static_cast<PkgKitTransfer*>(param);
    if (t->errorId != PKG_IDS_OK) return;  // the call has failed; drop the rest
    const uint32_t count = *size;
    // A chunk's data must fit the 16-bit length of the data callback.
    if (count > PKG_MAX_CHUNK - t->outputLength) {
        t->errorId = t->overflowId;
        return;
    }
    const uint32_t grown = t->outputLength + count;
    if (grown > t->outputCapacity) {
        // Grow in steps, keeping the contents and zero-filling the new part.
        uint32_t capacity = t->outputCapacity ? t->outputCapacity * 2 : PKG_CHUNK_SIZE;
        if (capacity < grown) capacity = grown;
        if (capacity > PKG_MAX_CHUNK) capacity = PKG_MAX_CHUNK;
        auto* output = static_cast<uint8_t*>(std::realloc(t->output, capacity));
        if (output == nullptr) {
            t->errorId = PKG_IDS_NO_MEMORY;
            return;
        }
        std::memset(output + t->outputCapacity, 0, capacity - t->outputCapacity);
        t->output = output;
        t->outputCapacity = capacity;
    }
    std::memcpy(t->output + t->outputPosition, buffer, count);
    t->outputLength = grown;
    t->outputPosition = grown;
}

namespace {

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

// The shape shared by both directions: set up the transfer, run the codec over
// a work buffer of its size, and hand over the output or the error.
template <typename Call>
bool RunKit(unsigned* errorId, PkgKitRequest* request, std::size_t workSize,
            unsigned failureId, Call call) {
    *errorId = PKG_IDS_OK;
    PkgKitTransfer t{};
    t.errorId = PKG_IDS_OK;
    t.overflowId = failureId;
    t.input = request->input;
    t.inputLength = request->inputLength;

    // The codec initialises what it reads of its work buffer, so the buffer is
    // not cleared first: clearing 32 KB for every 16 KB chunk cost a tenth of
    // the time of reading a package.
    std::unique_ptr<char, FreeDeleter> work(static_cast<char*>(std::malloc(workSize)));
    if (!work) {
        *errorId = PKG_IDS_NO_MEMORY;
        return false;
    }
    const unsigned result = call(work.get(), &t);
    work.reset();

    if (result == dcl::kOk && t.errorId == PKG_IDS_OK) {
        request->output = t.output;
        request->outputLength = t.outputLength;
        return true;
    }
    std::free(t.output);
    if (result != dcl::kOk && t.errorId == PKG_IDS_OK) t.errorId = failureId;
    *errorId = t.errorId;
    return false;
}

}  // namespace

bool PkgExplode(unsigned* errorId, PkgKitRequest* request) {
    return RunKit(errorId, request, dcl::kExplodeWorkSize, PKG_IDS_EXPAND_ERROR,
                  [](char* work, PkgKitTransfer* t) {
                      return dcl::explode(PkgKitRead, PkgKitWrite, work, t);
                  });
}

bool PkgImplode(unsigned* errorId, PkgKitRequest* request) {
    return RunKit(errorId, request, dcl::kImplodeWorkSize, PKG_IDS_COMPRESS_ERROR,
                  [](char* work, PkgKitTransfer* t) {
                      unsigned type = dcl::kBinary;
                      unsigned dictSize = 4096;
                      return dcl::implode(PkgKitRead, PkgKitWrite, work, t, &type, &dictSize);
                  });
}
