// The calls of the implode codec: one expansion or compression of a chunk
// held in memory. Compression is fed and collected through PkgKitRead and
// PkgKitWrite; expansion uses the codec's whole-buffer form, which expands
// straight into the output block and needs neither the callbacks' copies nor
// a work buffer. The transfer state lives in each call, so calls do not
// depend on one another.
#include "package/internal.h"

#include "dcl/dcl.h"

#include <cstdlib>
#include <cstring>
#include <memory>

bool PkgGrowBlock(uint8_t** block, uint32_t* capacity, uint32_t wanted) {
    if (wanted <= *capacity) return true;
    uint32_t grown = *capacity ? *capacity * 2 : PKG_CHUNK_SIZE;
    if (grown < wanted) grown = wanted;
    if (grown > PKG_MAX_CHUNK) grown = PKG_MAX_CHUNK;
    auto* bytes = static_cast<uint8_t*>(std::realloc(*block, grown));
    if (bytes == nullptr) return false;
    std::memset(bytes + *capacity, 0, grown - *capacity);
    *block = bytes;
    *capacity = grown;
    return true;
}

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
        t->errorId = PKG_IDS_COMPRESS_ERROR;
        return;
    }
    const uint32_t grown = t->outputLength + count;
    if (!PkgGrowBlock(&t->output, &t->outputCapacity, grown)) {
        t->errorId = PKG_IDS_NO_MEMORY;
        return;
    }
    std::memcpy(t->output + t->outputPosition, buffer, count);
    t->outputLength = grown;
    t->outputPosition = grown;
}

bool PkgExplode(unsigned* errorId, PkgKitRequest* request) {
    // Into the block as it is (a chunk's size at least); a chunk that expands
    // to more is expanded again into a block of the longest chunk, and one
    // that outgrows even that is refused, as the 16-bit length of the data
    // callback must.
    uint32_t wanted = request->outputCapacity > PKG_CHUNK_SIZE ? request->outputCapacity
                                                               : PKG_CHUNK_SIZE;
    for (;;) {
        if (!PkgGrowBlock(&request->output, &request->outputCapacity, wanted)) {
            *errorId = PKG_IDS_NO_MEMORY;
            return false;
        }
        std::size_t length = 0;
        const unsigned result = dcl::explodeBuffer(request->input, request->inputLength,
                                                   request->output, request->outputCapacity,
                                                   &length);
        if (result == dcl::kOutputFull && request->outputCapacity < PKG_MAX_CHUNK) {
            wanted = PKG_MAX_CHUNK;
            continue;
        }
        if (result != dcl::kOk) {
            *errorId = PKG_IDS_EXPAND_ERROR;
            return false;
        }
        *errorId = PKG_IDS_OK;
        request->outputLength = uint32_t(length);
        return true;
    }
}

unsigned PkgExpandChunk(const void* stored, uint32_t length, PkgChunkBlock* block) {
    PkgKitRequest request{static_cast<const uint8_t*>(stored), length, block->bytes,
                          block->capacity, 0};
    unsigned errorId = PKG_IDS_OK;
    const bool expanded = PkgExplode(&errorId, &request);
    block->bytes = request.output;
    block->capacity = request.outputCapacity;
    block->length = expanded ? request.outputLength : 0;
    return errorId;
}

bool PkgImplode(unsigned* errorId, PkgKitRequest* request) {
    PkgKitTransfer t{};
    t.errorId = PKG_IDS_OK;
    t.input = request->input;
    t.inputLength = request->inputLength;
    t.output = request->output;
    t.outputCapacity = request->outputCapacity;

    // The codec initialises what it reads of its work buffer, so the buffer
    // is not cleared first.
    std::unique_ptr<char, void (*)(void*)> work(
        static_cast<char*>(std::malloc(dcl::kImplodeWorkSize)), std::free);
    if (!work) {
        *errorId = PKG_IDS_NO_MEMORY;
        return false;
    }
    unsigned type = dcl::kBinary;
    unsigned dictSize = 4096;
    const unsigned result =
        dcl::implode(PkgKitRead, PkgKitWrite, work.get(), &t, &type, &dictSize);

    request->output = t.output;
    request->outputCapacity = t.outputCapacity;
    if (result == dcl::kOk && t.errorId == PKG_IDS_OK) {
        *errorId = PKG_IDS_OK;
        request->outputLength = t.outputLength;
        return true;
    }
    *errorId = t.errorId == PKG_IDS_OK ? PKG_IDS_COMPRESS_ERROR : t.errorId;
    return false;
}
