// The output files on POSIX (see output_file.h): descriptors, made with
// O_EXCL and O_NOFOLLOW.
#include "engine/file_system.h"
#include "engine/output_file.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

bool PathExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path, bool followLink) {
    struct stat st;
    const int r = followLink ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    return r == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirectory(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

// rmdir refuses a directory that still holds anything, so nothing is checked first.
void RemoveEmptyDirectory(const std::string& path) { ::rmdir(path.c_str()); }

bool CaseTellsPlacesApart() { return true; }

int CreateNewFile(const std::string& path, bool* taken) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    // errno counts only after a failure, since a successful open may leave an old EEXIST in it;
    // OutputFile::Make tries another temporary name only when this is true.
    if (taken) *taken = fd < 0 && errno == EEXIST;
    return fd;
}

long WriteOutput(int file, const char* data, size_t length) {
    return long(::write(file, data, length));
}

bool SetModified(int file, std::time_t modified) {
    const struct timespec times[2] = {{modified, 0}, {modified, 0}};
    return ::futimens(file, times) == 0;
}

bool CloseFile(int file) { return ::close(file) == 0; }

void RemoveKeepingReason(const std::string& path) {
    // unlink may overwrite errno; the error of an earlier call, such as the close in Commit, has
    // to outlast the removal.
    const int error = errno;
    ::unlink(path.c_str());
    errno = error;
}

void KeepMode(const std::string& path, int file) {
    struct stat st;
    // Only a regular file's mode is carried over, not a link's; with the owner's write bit added,
    // 0444 becomes 0644.
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(file, (st.st_mode & 07777) | S_IWUSR);
}

uint64_t FileLength(int file) {
    struct stat st;
    // With no file open (-1) fstat fails, and the length is 0.
    return ::fstat(file, &st) == 0 && st.st_size > 0 ? uint64_t(st.st_size) : 0;
}
