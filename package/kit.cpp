// The calls of the implode codec: one expansion or compression of a chunk
// held in memory, both with the codec's whole-buffer forms, straight between
// the caller's bytes and a block kept from chunk to chunk: no callbacks'
// copies, and no buffer allocated per chunk. Calls keep no state of their
// own, so they do not depend on one another.
#include "package/internal.h"

#include "dcl/dcl.h"

#include <cstdlib>
#include <cstring>
#include <new>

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

bool PkgExplode(unsigned* errorId, PkgKitRequest* request) {
    // Into the block as it is (a chunk's size at least); a chunk that expands
    // to more is expanded again into a block of the longest chunk, and one
    // that outgrows even that is refused, as the 16-bit length of the data
    // callback must.
    uint32_t wanted =
        request->outputCapacity > PKG_CHUNK_SIZE ? request->outputCapacity : PKG_CHUNK_SIZE;
    for (;;) {
        if (!PkgGrowBlock(&request->output, &request->outputCapacity, wanted)) {
            *errorId = PKG_IDS_NO_MEMORY;
            return false;
        }
        std::size_t length = 0;
        const unsigned result =
            dcl::explodeBuffer(request->input, request->inputLength, request->output,
                               request->outputCapacity, &length);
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

bool PkgImploder::Reserve(uint32_t chunkSize) {
    // The codec initialises what it reads of its work buffer, so the buffer
    // is not cleared. A stream longer than the longest chunk could not be
    // stored, so no block is longer.
    const size_t bound = dcl::implodeBound(chunkSize);
    const uint32_t capacity = bound < PKG_MAX_CHUNK ? uint32_t(bound) : PKG_MAX_CHUNK;
    if (!work_) work_.reset(new (std::nothrow) char[dcl::kImplodeWorkSize]);
    if (capacity > capacity_) {
        output_.reset(new (std::nothrow) uint8_t[capacity]);
        capacity_ = output_ ? capacity : 0;
    }
    return work_ && output_;
}

unsigned PkgImploder::Implode(const uint8_t* input, uint32_t length) {
    length_ = 0;
    size_t produced = 0;
    const unsigned result = dcl::implodeBuffer(input, length, output_.get(), capacity_, &produced,
                                               work_.get(), dcl::kBinary, 4096);
    if (result != dcl::kOk) return PKG_IDS_COMPRESS_ERROR;
    length_ = uint32_t(produced);
    return PKG_IDS_OK;
}
