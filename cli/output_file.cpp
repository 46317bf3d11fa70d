#include "cli/output_file.h"

#include "package/package.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <sys/utime.h>
#include <windows.h>
#else
#include <sys/time.h>
#endif

namespace {

#ifdef _WIN32
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_BINARY;
int MakeDirectory(const char* path) { return _mkdir(path); }
int RemoveOneDirectory(const char* path) { return _rmdir(path); }
#else
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
int MakeDirectory(const char* path) { return ::mkdir(path, 0777); }
int RemoveOneDirectory(const char* path) { return ::rmdir(path); }
#endif

bool SetModified(int fd, std::time_t modified) {
    if (modified == std::time_t(-1)) return true;
#ifdef _WIN32
    struct _utimbuf times = {modified, modified};
    return _futime(fd, &times) == 0;
#else
    const struct timespec times[2] = {{modified, 0}, {modified, 0}};
    return ::futimens(fd, times) == 0;
#endif
}

// The new content of an existing file keeps its permission bits, but not
// its being read-only: the owner may write the new file.
void KeepMode(const std::string& path, int fd) {
#ifdef _WIN32
    (void)path, (void)fd;
#else
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(fd, (st.st_mode & 07777) | S_IWUSR);
#endif
}

// Removes the file, leaving the system's reason for the failure before.
void RemoveKeepingReason(const std::string& path) {
#ifdef _WIN32
    const DWORD error = GetLastError();
    ::unlink(path.c_str());
    SetLastError(error);
#else
    const int error = errno;
    ::unlink(path.c_str());
    errno = error;
#endif
}

}  // namespace

bool PathExists(const std::string& path) {
#ifdef _WIN32
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return false;
    // Wine shows a link of the Unix side as what it points at, and a
    // dangling one as nothing; its exclusive create still finds the name
    // taken. Where nothing stands, the file made to ask goes as it closes.
    const HANDLE made = CreateFileA(path.c_str(), DELETE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (made != INVALID_HANDLE_VALUE) {
        CloseHandle(made);
        return false;
    }
    return GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS;
#else
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
#endif
}

bool IsDirectory(const std::string& path, bool followLink) {
    struct stat st;
#ifdef _WIN32
    (void)followLink;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
#else
    const int r = followLink ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    return r == 0 && S_ISDIR(st.st_mode);
#endif
}

bool MakeDirectories(const std::string& path, std::string* failed) {
    // Walk the components from the first one below the root, as far as they
    // exist, then make the rest in turn.
    size_t at = path.find_first_not_of("/\\");
    if (at == std::string::npos) at = path.size();
    while (at <= path.size()) {
        size_t end = path.find_first_of("/\\", at);
        if (end == std::string::npos) end = path.size();
        const std::string partial = path.substr(0, end);
        // A drive ("C:") is there or not; it is not made.
        const bool drive = partial.size() == 2 && partial[1] == ':';
        if (!drive && !IsDirectory(partial, true) && MakeDirectory(partial.c_str()) != 0) {
            *failed = partial;
            return false;
        }
        at = end + 1;
    }
    return true;
}

void RemoveEmptyDirectory(const std::string& path) { RemoveOneDirectory(path.c_str()); }

bool OutputFile::Open(const std::string& path, bool replacing) {
    Abandon();
    path_ = path;
    replacing_ = replacing;
    ended_ = false;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temp_ = TemporaryPathBeside(path);
        fd_ = ::open(temp_.c_str(), kCreateFlags, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        temp_.clear();
        return false;
    }
    if (replacing) KeepMode(path, fd_);
    writer_.Begin(fd_);
    return true;
}

bool OutputFile::Write(const char* data, size_t length) { return writer_.Write(data, length, retry_); }

bool OutputFile::Flush() { return WaitWritten(retry_); }

uint64_t OutputFile::Length() const {
#ifdef _WIN32
    const __int64 length = _filelengthi64(fd_);
#else
    struct stat st;
    const off_t length = ::fstat(fd_, &st) == 0 ? st.st_size : 0;
#endif
    return length > 0 ? uint64_t(length) : 0;
}

bool OutputFile::Commit(std::time_t modified) {
    // A date that cannot be set is left as it is, as the unpack run does.
    SetModified(fd_, modified);
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    const bool placed =
        closed && (replacing_ ? PutInPlace(temp_, path_) : PutNew(temp_, path_));
    if (!placed) RemoveKeepingReason(temp_);
    temp_.clear();
    return placed;
}

void OutputFile::Abandon() {
    if (fd_ < 0) return;
    // The thread is done with the file before it is closed, and it is
    // removed once closed: Windows removes no open file.
    StopWriting();
    ::close(fd_);
    fd_ = -1;
    ::unlink(temp_.c_str());
    temp_.clear();
}
