#include "platform/posix/posix_host.h"

#include "resources/string_table.h"

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iconv.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

// Handles are descriptors plus one, so that no handle is 0.
int Fd(PkgFile file) { return int(file) - 1; }
PkgFile Handle(int fd) { return fd < 0 ? PKG_FILE_ERROR : PkgFile(fd) + 1; }

constexpr size_t kReadBufferSize = 65536;
// What the refill after a move reads: the records that follow a chunk's
// data (data end, chunk header, data start and piece: 108 bytes) and, for
// an imploded chunk, mostly the next chunk and its records too, which saves
// a system call for about every second chunk passed over (measured on the
// benchmark package: 5,700 reads instead of 12,900 with a refill of 512
// bytes; against 1,300 reads of the whole buffer, half the bytes
// copied).
constexpr size_t kRefillAfterMove = 8192;

uint32_t Cap32(unsigned long long n) { return n > UINT32_MAX ? UINT32_MAX : uint32_t(n); }

// Converts between character sets; a character the target lacks, or a byte
// that is not one of the source, becomes '?'.
std::string Convert(const char* from, const char* to, const char* text) {
    std::string out;
    iconv_t cd = iconv_open(to, from);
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
                   std::string(from) == "UTF-8")
                ++skip;
            src += skip;
            srcLeft -= skip;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        } else if (r == size_t(-1) && errno != E2BIG) {
            break;
        }
    }
    iconv_close(cd);
    return out;
}

}  // namespace

PosixHost::PosixHost(PosixPrompter* prompter, PosixHostOptions options)
    : prompter_(prompter), options_(options) {}

PkgFile PosixHost::Open(const char* path, unsigned mode) {
    const int flags = mode == PKG_OF_WRITE ? O_WRONLY : mode == PKG_OF_READWRITE ? O_RDWR : O_RDONLY;
    const int fd = ::open(path, flags | O_CLOEXEC);
    if (fd >= 0 && flags == O_RDONLY) readBuffers_[fd].bytes.resize(kReadBufferSize);
    return Handle(fd);
}

PkgFile PosixHost::Create(const char* path, unsigned) {
    return Handle(::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

int PosixHost::Close(PkgFile file) {
    readBuffers_.erase(Fd(file));
    return ::close(Fd(file)) == 0 ? 0 : -1;
}

// Reads all of count that the file holds, or -1 when nothing could be read:
// from the file's position, or with `at` from there (which leaves the
// file's position alone).
static int32_t ReadFully(int fd, char* out, uint32_t count, int64_t at = -1) {
    uint32_t done = 0;
    while (done < count) {
        const ssize_t n = at < 0 ? ::read(fd, out + done, count - done)
                                 : ::pread(fd, out + done, count - done, off_t(at + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return done > 0 ? int32_t(done) : -1;
        if (n == 0) break;
        done += uint32_t(n);
    }
    return int32_t(done);
}

int32_t PosixHost::ReadBuffered(int fd, ReadBuffer& b, char* out, uint32_t count) {
    uint32_t done = 0;
    while (done < count) {
        if (b.used == b.length) {
            // Large reads go straight to the caller; small ones refill.
            b.start += int64_t(b.length);
            b.used = b.length = 0;
            if (count - done >= b.bytes.size()) {
                const int32_t n = ReadFully(fd, out + done, count - done, b.start);
                if (n < 0) return done > 0 ? int32_t(done) : -1;
                b.start += n;
                return int32_t(done + uint32_t(n));
            }
            const size_t refill = b.refill != 0 ? b.refill : b.bytes.size();
            b.refill = 0;
            const int32_t n = ReadFully(fd, b.bytes.data(), uint32_t(refill), b.start);
            if (n < 0) return done > 0 ? int32_t(done) : -1;
            if (n == 0) break;
            b.length = size_t(n);
        }
        const size_t n = std::min<size_t>(count - done, b.length - b.used);
        std::memcpy(out + done, b.bytes.data() + b.used, n);
        b.used += n;
        done += uint32_t(n);
    }
    return int32_t(done);
}

int32_t PosixHost::Read(PkgFile file, void* buffer, uint32_t count) {
    if (count > INT32_MAX) return -1;
    auto it = readBuffers_.find(Fd(file));
    if (it != readBuffers_.end()) return ReadBuffered(it->first, it->second, static_cast<char*>(buffer), count);
    return ReadFully(Fd(file), static_cast<char*>(buffer), count);
}

int32_t PosixHost::Write(PkgFile file, const void* buffer, uint32_t count) {
    if (count > INT32_MAX) return -1;
    if (options_.diskCapacity != 0) {
        // A disk of the given size: nothing is stored past its end.
        const off_t at = ::lseek(Fd(file), 0, SEEK_CUR);
        if (at < 0) return -1;
        count = std::min(count, PkgDiskRoom(options_.diskCapacity, at));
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

int32_t PosixHost::Seek(PkgFile file, int32_t offset, int origin) {
    auto it = readBuffers_.find(Fd(file));
    if (it == readBuffers_.end()) {
        const off_t at = ::lseek(Fd(file), offset, origin == PKG_SEEK_CUR ? SEEK_CUR : SEEK_SET);
        return at < 0 || at > INT32_MAX ? -1 : int32_t(at);
    }
    // A move within the buffered bytes (such as stepping back over a record
    // just read) stays in the buffer; any other drops it.
    ReadBuffer& b = it->second;
    const int64_t target = (origin == PKG_SEEK_CUR ? b.start + int64_t(b.used) : 0) + offset;
    if (target < 0 || target > INT32_MAX) return -1;
    if (target >= b.start && target <= b.start + int64_t(b.length)) {
        b.used = size_t(target - b.start);
        return int32_t(target);
    }
    // The buffer's own position is where the file is read next (every read
    // of a buffered file says where): a move needs no system call.
    b.start = target;
    b.used = b.length = 0;
    b.refill = kRefillAfterMove;
    return int32_t(target);
}

int PosixHost::Truncate(PkgFile file) {
    const off_t at = ::lseek(Fd(file), 0, SEEK_CUR);
    return at >= 0 && ::ftruncate(Fd(file), at) == 0 ? 0 : -1;
}

int PosixHost::Delete(const char* path) { return ::unlink(path) == 0 ? 0 : -1; }

bool PosixHost::Exists(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0;
}

void PosixHost::ClearReadOnly(const char* path) {
    struct stat st;
    if (::stat(path, &st) == 0 && (st.st_mode & S_IWUSR) == 0)
        ::chmod(path, (st.st_mode & 07777) | S_IWUSR);
}

bool PosixHost::IsRemovable(const char*) { return options_.removable; }

uint32_t PosixHost::FreeSpace(const char* path) {
    if (options_.diskCapacity != 0) {
        struct stat st;
        return PkgDiskRoom(options_.diskCapacity, ::stat(path, &st) == 0 ? st.st_size : 0);
    }
    struct statvfs vfs;
    if (::statvfs(PkgDirectoryOf(path).c_str(), &vfs) != 0) return 0;
    return Cap32((unsigned long long)vfs.f_bavail * vfs.f_frsize);
}

// Makes the given path absolute and drops "." and ".." components, as parsing
// a name does: the file itself need not exist.
bool PosixHost::FullPath(const char* given, std::string* full) {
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

bool PosixHost::StringText(unsigned id, std::string* text) {
    const char* s = TavStringText(id);
    if (s == nullptr) return false;
    *text = PosixFromPackageText(s);
    return true;
}

int PosixHost::ShowMessage(PkgWindow, const PkgMessageInfo& message, const char* text,
                           const char* caption, unsigned style) {
    return prompter_ != nullptr ? prompter_->Ask(message, text, caption, style) : PKG_IDCANCEL;
}

void PosixHost::RepaintOwner(PkgWindow) {}

uint32_t PosixHost::Now() { return uint32_t(std::time(nullptr)); }

std::string PosixFromPackageText(const char* text) { return Convert("CP1252", "UTF-8", text); }
std::string PosixToPackageText(const char* utf8) { return Convert("UTF-8", "CP1252", utf8); }
