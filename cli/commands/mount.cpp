// mount and unmount: a package as a read-only file system (FUSE). The
// package is opened and its volumes found as for extract, its records walked
// once to index its chunks, and its files served flat until unmounted.
// Without -f the command returns once the mount stands: the work is done in
// a child, which tells the waiting parent how the mounting went.
#include "cli/commands/commands.h"
#include "engine/dos_time.h"
#include "cli/commands/name_pattern.h"
#include "cli/commands/package_fs.h"
#include "cli/commands/salvage.h"
#include "cli/media/session.h"
#include "package/hosts/system_host.h"
#include "engine/random_read.h"
#include "engine/unpack.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The files as shown: a name refused by extract, or the same as one before
// it (with --lowercase, say), is not shown, and said once; salvaging, a
// partial file is shown as NAME.partial, and what is lost is said.
std::vector<ShownFile> FilesShown(ReadSession& session, const RandomReader& reader,
                                  const std::vector<PkgFileItem>& files, bool lowercase) {
    std::vector<ShownFile> shown;
    std::set<std::string> names;
    for (uint32_t i = 0; i < files.size(); ++i) {
        const PkgFileItem& item = files[i];
        const std::string listed = FromPackageText(item.name);
        if (reader.state(i) == RandomReader::State::kLost) {
            PrintMessage(listed + " is not shown: nothing of it could be had");
            continue;
        }
        if (!IsPlainName(item.name)) {
            PkgContextMessage(session.context(), PKG_IDS_BAD_NAME, PKG_MB_ICONHAND, listed.c_str());
            PrintMessage("(" + Printable(listed) + " is not shown)");
            continue;
        }
        std::string name = lowercase ? LowerCaseName(listed) : listed;
        if (reader.state(i) == RandomReader::State::kPartial) {
            PrintMessage(listed + " is partial: shown as " + PartialName(name) + ", " +
                         std::to_string(reader.size(i)) + " of " + std::to_string(item.size) +
                         " bytes");
            name = PartialName(name);
        }
        if (!names.insert(name).second) {
            PkgContextMessage(session.context(), PKG_IDS_BAD_NAME, PKG_MB_ICONHAND, name.c_str());
            PrintMessage("(" + Printable(listed) + " is not shown: a file of the name " +
                         Printable(name) + " came before it)");
            continue;
        }
        const std::time_t modified = DosToLocalTime(item.date, item.time);
        shown.push_back({name, i, reader.size(i), modified == -1 ? 0 : modified});
    }
    return shown;
}

// Mounts the package and serves it; `ready` runs once it stands. The
// status of the run.
int Mount(const Arguments& args, const std::function<bool()>& ready) {
    std::vector<std::string> volumes = args.operands;
    const std::string mountpoint = volumes.back();
    volumes.pop_back();
    struct stat st;
    if (::stat(mountpoint.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        PrintMessage(mountpoint + " is not a directory to mount on");
        return kExitFailed;
    }
    InstallInterruptHandler();
    ReadSession session;
    session.SetSalvage(args.Has("--salvage"));
    std::vector<PkgFileItem> files;
    if (!session.Open(volumes) || !session.ReadFileList(&files)) return kExitFailed;
    RandomReader reader;
    const bool indexed = reader.Index(session.context(), files);
    if (Interrupted()) {
        PkgMessage(session.host(), nullptr, PKG_IDS_UNPACKAGE, PKG_IDS_CANCELLED, PKG_MB_OK);
        return kExitFailed;
    }
    if (!indexed) {
        if (!session.salvage())
            PrintMessage(
                "--salvage mounts the files that are whole and, as NAME.partial, what is "
                "good of the others");
        return kExitFailed;
    }
    const std::vector<ShownFile> shown =
        FilesShown(session, reader, files, args.Has("--lowercase"));
    if (!ServePackage(&reader, shown, PkgNameOf(volumes.front()), mountpoint, args.Values("-o"),
                      ready)) {
        PrintMessage("the package could not be mounted on " + mountpoint);
        return kExitFailed;
    }
    return kExitOk;
}

// Without -f: the child mounts, and once the mount stands leaves the
// terminal and tells the parent, which returns then, with the child's
// status when it failed before.
int MountInBackground(const Arguments& args) {
    int told[2];
    if (::pipe(told) != 0) {
        PrintMessage("no pipe to the mounting process: " + SystemErrorText(errno));
        return kExitFailed;
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == -1) {
        PrintMessage("no process to serve the mount: " + SystemErrorText(errno));
        return kExitFailed;
    }
    if (child == 0) {
        ::close(told[0]);
        const auto ready = [&] {
            // The mount stands: the child leaves the terminal and the streams
            // that the caller may be waiting on.
            ::setsid();
            const int none = ::open("/dev/null", O_RDWR);
            for (int fd : {0, 1, 2}) ::dup2(none, fd);
            if (none > 2) ::close(none);
            const char ok = char(kExitOk);
            const bool said = ::write(told[1], &ok, 1) == 1;
            ::close(told[1]);
            return said;
        };
        const char status = char(Mount(args, ready));
        if (status != kExitOk) (void)!::write(told[1], &status, 1);
        std::fflush(nullptr);
        ::_exit(status);
    }
    ::close(told[1]);
    char status = char(kExitFailed);
    ssize_t got;
    while ((got = ::read(told[0], &status, 1)) == -1 && errno == EINTR) {
    }
    ::close(told[0]);
    if (got != 1) {
        // The child ended without a word: its own status says why.
        int waited = 0;
        ::waitpid(child, &waited, 0);
        PrintMessage("the mounting process ended before the mount stood");
        return kExitFailed;
    }
    if (status != kExitOk) ::waitpid(child, nullptr, 0);
    return status;
}

}  // namespace

int RunMount(const Arguments& args) {
    if (args.operands.size() < 2) return UsageError(args, "mount needs a package and a mountpoint");
    if (args.Has("-f"))
        return Mount(args, [&] {
            PrintMessage(args.operands.front() + " is mounted on " + args.operands.back() +
                         " until unmounted or Ctrl-C");
            return true;
        });
    return MountInBackground(args);
}

int RunUnmount(const Arguments& args) {
    if (args.operands.size() != 1) return UsageError(args, "unmount takes one mountpoint");
    const std::string& mountpoint = args.operands.front();
    if (::umount2(mountpoint.c_str(), 0) == 0) return kExitOk;
    const int error = errno;
    if (error == EBUSY) {
        PrintMessage(mountpoint +
                     " is busy: a file in it is open, or a program works in it; close them and "
                     "unmount again");
        return kExitFailed;
    }
    if (error == EINVAL) {
        PrintMessage(mountpoint + " is not a mount point");
        return kExitFailed;
    }
    if (error != EPERM) {
        PrintMessage(mountpoint + " could not be unmounted: " + SystemErrorText(error));
        return kExitFailed;
    }
    // A user unmounts a FUSE mount of theirs through the helper that may.
    const pid_t child = ::fork();
    if (child == 0) {
        ::execlp("fusermount3", "fusermount3", "-u", "--", mountpoint.c_str(),
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (child == -1 || ::waitpid(child, &status, 0) == -1 || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        PrintMessage(mountpoint + " could not be unmounted");
        return kExitFailed;
    }
    return kExitOk;
}
