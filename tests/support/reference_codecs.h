// Other implementations of the implode format, used as oracles by the tests
// and as baselines by the benchmark: StormLib's implode/explode (its header
// does not declare them) and libdynamite's explode (binary literals only).
#ifndef TESTS_DCL_REFERENCE_CODECS_H
#define TESTS_DCL_REFERENCE_CODECS_H

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libdynamite.h>
unsigned int implode(unsigned int (*read)(char*, unsigned int*, void*),
                     void (*write)(char*, unsigned int*, void*), char* work, void* param,
                     unsigned int* type, unsigned int* dictSize);
unsigned int explode(unsigned int (*read)(char*, unsigned int*, void*),
                     void (*write)(char*, unsigned int*, void*), char* work, void* param);
}

namespace reference {

// StormLib's work structures hold pointers; this is ample for both on 64 bits.
constexpr std::size_t kWorkSize = 65536;

// Bytes in from a string, bytes out appended to a string.
struct Pipe {
    // Room for a package chunk up front, so that growing the output is not
    // what a benchmark measures.
    explicit Pipe(const std::string* input) : in(input) { out.reserve(16384); }
    const std::string* in;
    std::size_t pos = 0;
    std::string out;

    static unsigned read(char* buf, unsigned* size, void* param) {
        auto* p = static_cast<Pipe*>(param);
        std::size_t n = std::min<std::size_t>(*size, p->in->size() - p->pos);
        std::memcpy(buf, p->in->data() + p->pos, n);
        p->pos += n;
        return static_cast<unsigned>(n);
    }
    static void write(char* buf, unsigned* size, void* param) {
        static_cast<Pipe*>(param)->out.append(buf, *size);
    }
    static size_t dynRead(void* buf, size_t size, void* param) {
        unsigned n = static_cast<unsigned>(std::min<size_t>(size, 1u << 30));
        return read(static_cast<char*>(buf), &n, param);
    }
    static size_t dynWrite(void* buf, size_t size, void* param) {
        static_cast<Pipe*>(param)->out.append(static_cast<char*>(buf), size);
        return size;
    }
};

// Each returns 0 on success, the implementation's code otherwise. `work` is
// the caller's (kWorkSize bytes, zeroed once, as StormLib asks) so that a
// benchmark does not time its allocation.
inline unsigned stormImplode(const std::string& in, unsigned mode, unsigned dictSize,
                             std::string* out, std::vector<char>& work) {
    Pipe pipe(&in);
    unsigned r = implode(Pipe::read, Pipe::write, work.data(), &pipe, &mode, &dictSize);
    *out = std::move(pipe.out);
    return r;
}

inline unsigned stormExplode(const std::string& in, std::string* out, std::vector<char>& work) {
    Pipe pipe(&in);
    unsigned r = explode(Pipe::read, Pipe::write, work.data(), &pipe);
    *out = std::move(pipe.out);
    return r;
}

inline unsigned dynamiteExplode(const std::string& in, std::string* out) {
    Pipe pipe(&in);
    unsigned r = dynamite_explode(Pipe::dynRead, Pipe::dynWrite, &pipe);
    *out = std::move(pipe.out);
    return r;
}

}  // namespace reference

#endif
