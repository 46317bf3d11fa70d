// create: a package of this system from files, through the package library:
// signatures 1992 and 0, a header block with the summary (the files' size in
// kilobytes, their count), the file list as entry 1, file i as entry
// i * 65536 + 2, imploded unless --stored. With --disk-size the
// package spans disks, each a directory beside PKG. A directory given
// gives its own files; --short-names gives a file whose name does not fit
// a short name that does. SOURCE_DATE_EPOCH, when set, is the package's
// time stamp, so that two runs over the same files make the same bytes.
#include "cli/commands/commands.h"
#include "cli/commands/directory.h"
#include "cli/commands/disk_size.h"
#include "cli/commands/dos_name.h"
#include "engine/dos_time.h"
#include "cli/terminal/progress.h"
#include "cli/media/creating_host.h"
#include "cli/media/session.h"
#include "package/hosts/system_host.h"
#include "platform/processors/processors.h"

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sys/stat.h>

namespace {

// -j takes no more: each thread holds its own work buffer.
constexpr unsigned kMostThreads = 64;

struct Source {
    std::string path;
    PkgFileItem item;  // the name in code page 1252
};

// The package's time stamp from SOURCE_DATE_EPOCH, the reproducible-builds
// convention (seconds since 1970 in decimal digits): true with *seconds
// when it is set to such a number that the header's 32 bits hold; true with
// *set false when it is not set or empty; false when it holds anything else.
bool SourceDateEpoch(bool* set, uint32_t* seconds) {
    const char* value = std::getenv("SOURCE_DATE_EPOCH");
    *set = value != nullptr && *value != '\0';
    if (!*set) return true;
    const std::string text(value);
    if (text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    const unsigned long long n = std::strtoull(text.c_str(), nullptr, 10);
    if (errno != 0 || n > UINT32_MAX) return false;
    *seconds = uint32_t(n);
    return true;
}

// The volume host, with a clock that stands still at the time stamp given.
class StampedHost : public CreatingHost {
public:
    using CreatingHost::CreatingHost;
    void SetTimeStamp(uint32_t seconds) {
        fixed_ = true;
        seconds_ = seconds;
    }
    uint32_t Now() override { return fixed_ ? seconds_ : CreatingHost::Now(); }

private:
    bool fixed_ = false;
    uint32_t seconds_ = 0;
};

struct Reading {
    PkgContext* context;
    CreatingHost* host;
    const Source* source;
    std::FILE* file;
    uint32_t bytes;
    Progress* progress;
};

// The read callback: the file's bytes, as many as it had when it was listed.
int ReadSource(void* app, char* buffer, unsigned largest) {
    Reading* r = static_cast<Reading*>(app);
    if (Interrupted()) return -1;  // said once the package is closed
    const size_t n = std::fread(buffer, 1, largest, r->file);
    const uint32_t before = r->bytes;
    r->bytes += uint32_t(n);
    const uint32_t size = r->source->item.size;
    if (std::ferror(r->file) || r->bytes > size || (n == 0 && r->bytes != size)) {
        if (std::ferror(r->file)) r->host->NoteFailure(LastSystemError());
        PkgContextMessage(r->context, PKG_IDS_READ, PKG_MB_ICONHAND, r->source->path.c_str());
        return -1;
    }
    r->progress->Add(Kilobytes(r->bytes) - Kilobytes(before));
    return int(n);
}

bool PackFile(PkgContext* context, CreatingHost& host, uint32_t index, const Source& source,
              uint16_t compressed, Progress& progress) {
    std::FILE* file = std::fopen(source.path.c_str(), "rb");
    if (file == nullptr) {
        host.NoteFailure(LastSystemError());
        PkgContextMessage(context, PKG_IDS_OPEN, PKG_MB_ICONHAND, source.path.c_str());
        return false;
    }
    Reading reading = {context, &host, &source, file, 0, &progress};
    const bool ok = PkgBeginEntry(context, PkgFileEntryId(index), compressed) &&
                    PkgWriteEntryData(context, ReadSource, &reading) && PkgEndEntry(context);
    std::fclose(file);
    return ok;
}

// A file that goes into the package, with its size and date; false after
// the message when it cannot.
bool AddFile(PkgHost& host, const std::string& path, const struct stat& st,
             std::vector<Source>* sources) {
    if (!S_ISREG(st.st_mode) || uint64_t(st.st_size) > UINT32_MAX) {
        PkgMessage(&host, nullptr, PKG_IDS_PACKAGE, PKG_IDS_OPEN, PKG_MB_ICONHAND, path.c_str());
        PrintMessage(path + (S_ISREG(st.st_mode) ? ": a package's file holds at most 4 GiB"
                                                 : ": it is not a regular file"));
        return false;
    }
    Source s = {path, {}};
    s.item.size = uint32_t(st.st_size);
    LocalTimeToDos(st.st_mtime, &s.item.date, &s.item.time);
    sources->push_back(s);
    return true;
}

// Says why the name of the file at `path` cannot go into the list as it is,
// when it cannot: true then; else its text for the list in *text.
bool SaidNameRefused(PkgHost& host, const std::string& path, std::string* text) {
    const std::string name = PkgNameOf(path);
    const std::string reason = RefusedNameReason(name, text);
    if (reason.empty()) return false;
    PkgMessage(&host, nullptr, PKG_IDS_PACKAGE, PKG_IDS_BAD_NAME, PKG_MB_ICONHAND, name.c_str());
    PrintMessage(path + ": " + reason + "; --short-names gives it a short name of the MS-DOS kind");
    return true;
}

// The system's `error` for a file that cannot be looked at, after the message.
bool Unopened(CreatingHost& host, const std::string& path, int error) {
    host.NoteFailure(error);
    PkgMessage(&host, nullptr, PKG_IDS_PACKAGE, PKG_IDS_OPEN, PKG_MB_ICONHAND, path.c_str());
    return false;
}

// Whether a file of a directory is an older package of the path being made
// (`package`, a full path).
bool IsThePackage(CreatingHost& host, const std::string& file, const std::string& package) {
    std::string full;
    if (!host.FullPath(file.c_str(), &full)) return false;
#ifdef _WIN32
    return DosKey(full) == DosKey(package);  // paths on Windows are the same in any case
#else
    return full == package;
#endif
}

// What an operand gives: a file itself; a directory its own regular files,
// in the order of their names, passing over (and naming) what else it holds,
// for a package holds no directories and no links, nor itself. A link given
// as an operand is followed.
bool Gather(const std::string& path, bool shortNames, const std::string& package, CreatingHost& host,
            std::vector<Source>* sources) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        const int error = LastSystemError();
        // Windows does not look at a file by a name that could not go into
        // the list anyway (CON, A*B): that is the reason to give.
        std::string text;
        if (!shortNames && SaidNameRefused(host, path, &text)) return false;
        return Unopened(host, path, error);
    }
    if (!S_ISDIR(st.st_mode)) return AddFile(host, path, st, sources);
    std::vector<DirectoryEntry> entries;
    if (!ListDirectory(path, &entries)) return Unopened(host, path, LastSystemError());
    for (const DirectoryEntry& e : entries) {
        const std::string file = PkgPathIn(path, e.name);
        if (e.kind == DirectoryEntry::kFile && IsThePackage(host, file, package)) {
            PrintMessage(file + ": passed over: the package being made");
        } else if (e.kind == DirectoryEntry::kFile) {
            if (::stat(file.c_str(), &st) != 0) return Unopened(host, file, LastSystemError());
            if (!AddFile(host, file, st, sources)) return false;
        } else {
            PrintMessage(file + ": passed over: " +
                         (e.kind == DirectoryEntry::kDirectory
                              ? "a directory (only the files of the one given go in)"
                          : e.kind == DirectoryEntry::kLink
                              ? "a symbolic link (give it by name to take the file it leads to)"
                              : "not a regular file"));
        }
    }
    return true;
}

void SetListName(PkgFileItem* item, const std::string& text) {
    std::memcpy(item->name, text.data(), text.size());
}

// The names of the file list: each file's own where it can go in as it is
// (with --short-names only where it is a short name already), else with
// --short-names a short name made for it, which is printed; every name once
// in any case. False after saying why when a name cannot go in.
bool NameSources(PkgHost& host, std::vector<Source>* sources, bool shortNames) {
    std::map<std::string, size_t> byKey;
    std::vector<size_t> unfit;
    ShortNamer namer;
    for (size_t i = 0; i < sources->size(); ++i) {
        const Source& s = (*sources)[i];
        std::string text;
        if (shortNames) {
            if (!RefusedNameReason(PkgNameOf(s.path), &text).empty() || !IsShortName(text)) {
                unfit.push_back(i);
                continue;
            }
        } else if (SaidNameRefused(host, s.path, &text)) {
            return false;
        }
        const auto known = byKey.emplace(DosKey(text), i);
        if (!known.second) {
            PrintMessage((*sources)[known.first->second].path + " and " + s.path +
                         ": the package would hold two files of one name (in any case)");
            return false;
        }
        SetListName(&(*sources)[i].item, text);
        namer.Reserve(text);
    }
    for (size_t i : unfit) {
        Source& s = (*sources)[i];
        const std::string text = namer.Make(PkgNameOf(s.path));
        SetListName(&s.item, text);
        std::printf("%s -> %s\n", Printable(s.path).c_str(),
                    Printable(FromPackageText(text.c_str())).c_str());
    }
    return true;
}

}  // namespace

int RunCreate(const Arguments& args) {
    uint32_t diskSize = 0;
    if (args.Has("--disk-size") && !ParseDiskSize(args.Value("--disk-size"), &diskSize))
        return UsageError(args,
                          "--disk-size takes 360K, 720K, 1.2M, 1.44M, 2.88M, a number "
                          "of kilobytes (10K) or of bytes (at least 1024)");
    unsigned threads = UsableProcessors();
    if (args.Has("-j")) {
        const std::string text = args.Value("-j");
        const bool number = !text.empty() && text.size() <= 3 &&
                            text.find_first_not_of("0123456789") == std::string::npos;
        const unsigned long n = number ? std::strtoul(text.c_str(), nullptr, 10) : 0;
        if (n < 1 || n > kMostThreads)
            return UsageError(
                args, "-j takes a number of threads from 1 to " + std::to_string(kMostThreads));
        threads = unsigned(n);
    }
    bool stamped = false;
    uint32_t timeStamp = 0;
    if (!SourceDateEpoch(&stamped, &timeStamp)) {
        PrintMessage("SOURCE_DATE_EPOCH is to be a number of seconds since 1970, at most " +
                     std::to_string(UINT32_MAX));
        return kExitUsage;
    }
    const uint16_t compressed = args.Has("--stored") ? 0 : 1;
    const std::string package = args.operands[0];
    const std::vector<std::string> paths(args.operands.begin() + 1, args.operands.end());

    InstallInterruptHandler();
    TerminalPrompter prompter(CanAsk());
    VolumeMap volumes;
    StampedHost host(&prompter, &volumes, diskSize);
    if (stamped) host.SetTimeStamp(timeStamp);
    host.SetForce(args.Has("--force"));
    prompter.SetVolumes(&volumes);

    std::string full;
    if (!host.FullPath(package.c_str(), &full)) full = package;
    // Every file is looked at before anything is written.
    std::vector<Source> sources;
    const bool shortNames = args.Has("--short-names");
    for (const std::string& path : paths)
        if (!Gather(path, shortNames, full, host, &sources)) return kExitFailed;
    if (sources.empty()) {
        PrintMessage("no file to put into the package");
        return kExitFailed;
    }
    if (sources.size() > 65535) return UsageError(args, "a package holds at most 65535 files");
    if (!NameSources(host, &sources, shortNames)) return kExitFailed;
    uint64_t requiredKB = 0;
    for (const Source& s : sources) requiredKB += Kilobytes(s.item.size);

    uint8_t block[PKG_HEADER_BLOCK_SIZE] = {};
    PkgEncodeSummary(PkgSummary{uint16_t(sources.size()),
                                requiredKB > UINT32_MAX ? UINT32_MAX : uint32_t(requiredKB)},
                     block, sizeof block);
    std::vector<PkgFileItem> items;
    for (const Source& s : sources) items.push_back(s.item);
    const std::vector<uint8_t> list = PkgEncodeFileList(items);

    volumes.SetCreating(full, diskSize != 0);
    PkgContext* context = PkgCreate(&host, nullptr, package.c_str(), PKG_SIGNATURE1, PKG_SIGNATURE2,
                                    block, sizeof block);
    if (context == nullptr) return kExitFailed;
    volumes.Attach(context);
    PkgSetWriteThreads(context, threads);
    Progress progress(requiredKB > UINT32_MAX ? UINT32_MAX : uint32_t(requiredKB),
                      StatusLineWanted());
    progress.Add(0);
    bool ok =
        PkgAddEntry(context, PKG_FILE_LIST_ENTRY, compressed, list.data(), uint32_t(list.size()));
    for (uint32_t i = 0; ok && i < sources.size() && !Interrupted(); ++i)
        ok = PackFile(context, host, i, sources[i], compressed, progress);
    ok = PkgFlush(context) && ok;
    const unsigned disks = PkgGetVolumeIndex(context);
    ok = PkgClose(context) && ok && !Interrupted() && host.FinishCreated();
    ClearStatusLine();
    if (Interrupted()) PrintMessage("the package was not made: the run was cancelled");
    if (!ok) return kExitFailed;
    // The disks of an older package past the new one's last are no part of it.
    if (diskSize != 0) host.RemoveVolumesFrom(disks);
    std::printf("%zu file%s, %u disk%s, %" PRIu64 " KB required\n", sources.size(),
                sources.size() == 1 ? "" : "s", disks, disks == 1 ? "" : "s", requiredKB);
    return kExitOk;
}
