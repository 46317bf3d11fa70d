#include "package/hosts/posix/posix_host.h"

#include "platform/utf8/utf8.h"
#include "resources/string_table.h"

#include <cerrno>
#include <dirent.h>
#include <algorithm>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iconv.h>
#include <map>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Handles are descriptors plus one, so that no handle is 0.
int Fd(PkgFile file) { return int(file) - 1; }
PkgFile Handle(int fd) { return fd < 0 ? PKG_FILE_ERROR : PkgFile(fd) + 1; }

uint32_t Cap32(unsigned long long n) { return n > UINT32_MAX ? UINT32_MAX : uint32_t(n); }

// A conversion opened once for each pair of character sets, and kept for
// the thread's later names: opening one costs many times what converting a
// name costs, and a package's file list has thousands. The pairs are those
// of the code pages used, a few at most.
class Conversions {
public:
    ~Conversions() {
        for (const auto& kept : open_) iconv_close(kept.second);
    }
    // The conversion from `from` to `to`, in its initial state; iconv_t(-1)
    // when the system has none.
    iconv_t Get(const char* from, const char* to) {
        const auto key = std::make_pair(std::string(from), std::string(to));
        auto kept = open_.find(key);
        if (kept == open_.end()) {
            const iconv_t cd = iconv_open(to, from);
            if (cd == iconv_t(-1)) return cd;
            kept = open_.emplace(key, cd).first;
        }
        iconv(kept->second, nullptr, nullptr, nullptr, nullptr);
        return kept->second;
    }

private:
    std::map<std::pair<std::string, std::string>, iconv_t> open_;
};

// Converts between character sets; a character the target lacks, or a byte
// that is not one of the source, becomes '?'.
std::string Convert(const char* from, const char* to, const char* text) {
    const bool fromUtf8 = ::strcasecmp(from, "UTF-8") == 0 || ::strcasecmp(from, "UTF8") == 0;
    std::string out;
    thread_local Conversions conversions;
    const iconv_t cd = conversions.Get(from, to);
    if (cd == iconv_t(-1)) return text;
    std::string in(text);
    char* src = &in[0];
    size_t srcLeft = in.size();
    std::vector<char> buffer(in.size() * 4 + 4);
    while (srcLeft > 0) {
        char* dst = buffer.data();
        size_t dstLeft = buffer.size();
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer.data(), size_t(dst - buffer.data()));
        if (r == size_t(-1) && (errno == EILSEQ || errno == EINVAL)) {
            out += '?';
            // Skip the whole offending character: one byte, or a UTF-8 sequence.
            size_t skip = 1;
            while (skip < srcLeft && (static_cast<unsigned char>(src[skip]) & 0xC0) == 0x80 &&
                   fromUtf8)
                ++skip;
            src += skip;
            srcLeft -= skip;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        } else if (r == size_t(-1) && errno != E2BIG) {
            break;
        }
    }
    // A code page whose characters combine (CP1258) holds the last one back
    // until it is told that the text ends; that also readies the conversion,
    // which is kept, for the next text.
    char* dst = buffer.data();
    size_t dstLeft = buffer.size();
    if (iconv(cd, nullptr, nullptr, &dst, &dstLeft) != size_t(-1))
        out.append(buffer.data(), size_t(dst - buffer.data()));
    return out;
}

}  // namespace

// One pread: the file's position stays where it was, since the buffer
// keeps the position of a file read through it.
static int32_t ReadAt(PkgFile file, char* out, uint32_t count, int64_t at) {
    for (;;) {
        const ssize_t n = ::pread(Fd(file), out, count, off_t(at));
        if (n >= 0 || errno != EINTR) return int32_t(n);
    }
}

struct SystemHost::Native {
    PosixHostOptions options;
};

SystemHost::SystemHost(MessageAnswer answer)
    : answer_(std::move(answer)), native_(std::make_unique<Native>()), reads_(ReadAt) {}

SystemHost::~SystemHost() = default;

PosixHost::PosixHost(MessageAnswer answer, PosixHostOptions options)
    : SystemHost(std::move(answer)) {
    native().options = options;
}

PkgFile SystemHost::Open(const char* path, unsigned mode) {
    const int flags = mode == PKG_OF_WRITE       ? O_WRONLY
                      : mode == PKG_OF_READWRITE ? O_RDWR
                                                 : O_RDONLY;
    int fd = -1;
#ifdef O_NOATIME
    // Reading a volume leaves its access time as it was: a rescued disk is
    // not written to, and passing over a package's records costs a system
    // call per chunk, each of which would otherwise see to the time. The
    // system allows it only to the file's owner; others read as usual.
    if (flags == O_RDONLY) fd = ::open(path, flags | O_CLOEXEC | O_NOATIME);
    if (fd < 0 && flags == O_RDONLY && errno != EPERM) return Handle(fd);
#endif
    if (fd < 0) fd = ::open(path, flags | O_CLOEXEC);
    if (fd >= 0 && flags == O_RDONLY) reads_.Add(Handle(fd));
    return Handle(fd);
}

PkgFile SystemHost::Create(const char* path, unsigned) {
    return Handle(::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

int SystemHost::Close(PkgFile file) {
    reads_.Drop(file);
    return ::close(Fd(file)) == 0 ? 0 : -1;
}

// Reads all of count that the file holds from its position, or -1 when
// nothing could be read.
static int32_t ReadFully(int fd, char* out, uint32_t count) {
    uint32_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, out + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return done > 0 ? int32_t(done) : -1;
        if (n == 0) break;
        done += uint32_t(n);
    }
    return int32_t(done);
}

int32_t SystemHost::Read(PkgFile file, void* buffer, uint32_t count) {
    if (count > INT32_MAX) return -1;
    if (reads_.Holds(file)) return reads_.Read(file, buffer, count);
    return ReadFully(Fd(file), static_cast<char*>(buffer), count);
}

int32_t SystemHost::Write(PkgFile file, const void* buffer, uint32_t count) {
    if (count > INT32_MAX) return -1;
    if (native_->options.diskCapacity != 0) {
        // A disk of the given size: nothing is stored past its end.
        const off_t at = ::lseek(Fd(file), 0, SEEK_CUR);
        if (at < 0) return -1;
        count = std::min(count, PkgDiskRoom(native_->options.diskCapacity, at));
    }
    uint32_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(Fd(file), static_cast<const char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return done > 0 || errno == ENOSPC ? int32_t(done) : -1;
        done += uint32_t(n);
    }
    return int32_t(done);
}

int64_t SystemHost::Seek(PkgFile file, int64_t offset, int origin) {
    // The read buffer takes the library's origins as they are.
    static_assert(BufferedReads::kFromStart == PKG_SEEK_SET &&
                  BufferedReads::kFromHere == PKG_SEEK_CUR);
    if (reads_.Holds(file)) return reads_.Seek(file, offset, origin);
    const off_t at = ::lseek(Fd(file), off_t(offset), origin == PKG_SEEK_CUR ? SEEK_CUR : SEEK_SET);
    return at < 0 ? -1 : int64_t(at);
}

int SystemHost::Truncate(PkgFile file) {
    const off_t at = ::lseek(Fd(file), 0, SEEK_CUR);
    return at >= 0 && ::ftruncate(Fd(file), at) == 0 ? 0 : -1;
}

int SystemHost::Delete(const char* path) { return ::unlink(path) == 0 ? 0 : -1; }

bool SystemHost::Exists(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0;
}

void SystemHost::ClearReadOnly(const char* path) {
    struct stat st;
    if (::stat(path, &st) == 0 && (st.st_mode & S_IWUSR) == 0)
        ::chmod(path, (st.st_mode & 07777) | S_IWUSR);
}

bool SystemHost::ListFiles(const char* directory, std::vector<std::string>* names) {
    DIR* d = ::opendir(directory);
    if (d == nullptr) return false;
    while (const dirent* e = ::readdir(d)) {
        const std::string path = std::string(directory) + "/" + e->d_name;
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names->push_back(e->d_name);
    }
    ::closedir(d);
    return true;
}

bool SystemHost::FileSize(const char* path, uint64_t* size) {
    struct stat st;
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *size = uint64_t(st.st_size);
    return true;
}

bool SystemHost::IsRemovable(const char*) { return native_->options.removable; }

uint32_t SystemHost::FreeSpace(const char* path) {
    if (native_->options.diskCapacity != 0) {
        struct stat st;
        return PkgDiskRoom(native_->options.diskCapacity, ::stat(path, &st) == 0 ? st.st_size : 0);
    }
    struct statvfs vfs;
    if (::statvfs(PkgDirectoryOf(path).c_str(), &vfs) != 0) return 0;
    return Cap32((unsigned long long)vfs.f_bavail * vfs.f_frsize);
}

// Makes the given path absolute and drops "." and ".." components, as parsing
// a name does: the file itself need not exist.
bool SystemHost::FullPath(const char* given, std::string* full) {
    std::string path(given);
    if (path.empty() || path.back() == '/') return false;
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd) == nullptr) return false;
        path = std::string(cwd) + "/" + path;
    }
    std::vector<std::string> parts;
    size_t start = 1;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    if (parts.empty()) return false;
    full->clear();
    for (const std::string& part : parts) *full += "/" + part;
    return true;
}

bool SystemHost::StringText(unsigned id, std::string* text) {
    const char* s = TavStringText(id);
    if (s == nullptr) return false;
    *text = PosixFromPackageText(s);
    return true;
}

int SystemHost::ShowMessage(PkgWindow, const PkgMessageInfo& message, const char* text,
                            const char* caption, unsigned style) {
    return answer_ ? answer_(message, text, caption, style) : PkgUnansweredMessage(message, style);
}

void SystemHost::RepaintOwner(PkgWindow) {}

uint32_t SystemHost::Now() { return uint32_t(std::time(nullptr)); }

// U+0080 to U+009F, which ISO-8859 code pages give their bytes 0x80 to 0x9F,
// are C2 80 to C2 9F in UTF-8.
static std::string WithoutC1Controls(std::string utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char next =
            i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
        if (static_cast<unsigned char>(utf8[i]) == 0xC2 && next >= 0x80 && next <= 0x9F) {
            out += '?';
            ++i;
        } else {
            out += utf8[i];
        }
    }
    return out;
}

// glibc reads the forms of UTF-8 beyond U+10FFFF (F4 90 80 80 on, and the
// five and six bytes of old) as characters, and from a code page that is
// UTF-8 passes them on: they are bytes that are no character too.
std::string PosixFromPackageText(const char* text, const char* codePage) {
    return WithoutC1Controls(WellFormedUtf8(Convert(codePage, "UTF-8", text), "?"));
}

std::string PosixToPackageText(const char* utf8, const char* codePage) {
    return Convert("UTF-8", codePage, WithoutC1Controls(utf8).c_str());
}

bool PosixKnowsCodePage(const char* codePage) {
    for (const auto& [from, to] : {std::pair{codePage, "UTF-8"}, std::pair{"UTF-8", codePage}}) {
        const iconv_t cd = iconv_open(to, from);
        if (cd == iconv_t(-1)) return false;
        iconv_close(cd);
    }
    return true;
}
