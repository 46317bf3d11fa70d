// Message digests for fixity records: SHA-256, SHA-1 and MD5, written here
// so that the compiler-and-CMake build needs nothing more. One object per
// stream of bytes, fed in pieces of any size; the digest as lowercase hex,
// as sha256sum, sha1sum and md5sum print it.
#ifndef TAV_DIGEST_DIGEST_H
#define TAV_DIGEST_DIGEST_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class DigestKind { kSha256, kSha1, kMd5 };

// "sha256", "sha1", "md5": the names --hash takes and DFXML gives.
const char* DigestName(DigestKind kind);
// The kind a name gives, in any case; false for one that is none.
bool DigestByName(const std::string& name, DigestKind* kind);

// SHA-256 uses the processor's SHA instructions where it has them (x86:
// several times the pace of the portable form); a test turns them off to
// check the portable form too. Whether they are used now.
bool DigestUseProcessorSha(bool use);

class Digest {
public:
    explicit Digest(DigestKind kind);
    ~Digest();
    Digest(Digest&&) noexcept;
    Digest& operator=(Digest&&) noexcept;

    DigestKind kind() const { return kind_; }
    void Update(const void* data, size_t length);
    // The digest of everything fed, as hex; the object starts afresh after.
    std::string Finish();

    // The state of one algorithm (digest.cpp).
    struct State;

private:
    DigestKind kind_;
    std::unique_ptr<State> state_;
};

// Several digests of the same bytes, in the order of their kinds.
class DigestSet {
public:
    explicit DigestSet(const std::vector<DigestKind>& kinds);
    void Update(const void* data, size_t length) {
        for (Digest& d : digests_) d.Update(data, length);
    }
    // Each kind's digest, in order; every one starts afresh after.
    std::vector<std::string> Finish();
    bool empty() const { return digests_.empty(); }

private:
    std::vector<Digest> digests_;
};

#endif  // TAV_DIGEST_DIGEST_H
