// The data of a file of the list against the size the list gives it, for
// tavpkg and the unpack driver alike: data past that size comes from a
// damaged package whatever follows, so the chunk that would go past it is
// not passed on; and a file is whole only when its data comes to the size
// exactly.
#ifndef TAV_ENGINE_LISTED_DATA_H
#define TAV_ENGINE_LISTED_DATA_H

#include <cstdint>

class ListedData {
public:
    // A file of `size` bytes begins.
    void Start(uint32_t size) {
        size_ = size;
        bytes_ = 0;
        past_ = false;
    }
    // Whether a chunk of `length` bytes stays within the size; when it does
    // not, the data went past it (past()).
    bool Fits(unsigned length) {
        if (length > size_ - bytes_) past_ = true;
        return !past_;
    }
    // The chunk was passed on.
    void Passed(unsigned length) { bytes_ += length; }
    // The bytes passed on, in order: good as far as they go.
    uint32_t bytes() const { return bytes_; }
    bool past() const { return past_; }
    // Every byte the list gives came, and nothing past them.
    bool Complete() const { return !past_ && bytes_ == size_; }

private:
    uint32_t size_ = 0;
    uint32_t bytes_ = 0;
    bool past_ = false;
};

#endif  // TAV_ENGINE_LISTED_DATA_H
