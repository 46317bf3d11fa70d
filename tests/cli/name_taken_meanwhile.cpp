// Preloaded into a tavpkg run (LD_PRELOAD): another process takes a name
// just before the program opens it. The first open of a path that ends in
// TAV_TAKEN_NAME first makes a file there holding "theirs", so that a
// program that looked for the name beforehand and found it free then opens
// a file that stands.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using OpenFn = int (*)(const char*, int, ...);
using FopenFn = FILE* (*)(const char*, const char*);

bool taken = false;

void TakeIfWatched(const char* path) {
    const char* name = std::getenv("TAV_TAKEN_NAME");
    if (taken || name == nullptr || path == nullptr) return;
    const size_t n = std::strlen(name), p = std::strlen(path);
    if (p < n || std::strcmp(path + p - n, name) != 0) return;
    taken = true;
    const int fd =
        reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, "open"))(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) return;
    if (::write(fd, "theirs", 6) != 6) std::abort();
    ::close(fd);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    TakeIfWatched(path);
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list modes;
        va_start(modes, flags);
        mode = mode_t(va_arg(modes, int));
        va_end(modes);
    }
    static const auto real = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, "open"));
    return real(path, flags, mode);
}

// The same call under its large-file name.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

FILE* fopen(const char* path, const char* mode) {
    TakeIfWatched(path);
    return reinterpret_cast<FopenFn>(dlsym(RTLD_NEXT, "fopen"))(path, mode);
}

FILE* fopen64(const char* path, const char* mode) __attribute__((alias("fopen")));

}  // extern "C"
