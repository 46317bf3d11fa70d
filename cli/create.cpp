// create: a package of this system from files, through the package library:
// signatures 1992 and 0, a header block with the summary (the files' size in
// kilobytes, their count), the file list as entry 1, file i as entry
// i * 65536 + 2, imploded unless --stored. With --disk-size the
// package spans disks, each a directory beside PKG.
#include "cli/commands.h"
#include "cli/dos_time.h"
#include "cli/progress.h"
#include "cli/session.h"
#include "cli/system_host.h"

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr uint32_t kSmallestDisk = 1024;

struct Source {
    std::string path;
    PkgFileItem item;  // the name in code page 1252
};

// The floppies people name, by the space a freshly formatted disk of each
// kind offers its files (MS-DOS's layout, as mkfs.fat makes it): a volume
// of that size fits on the disk it was made for.
struct Floppy {
    const char* name;
    uint32_t bytes;
};
constexpr Floppy kFloppies[] = {
    {"360K", 362496},    {"720K", 730112},   {"1200K", 1213952}, {"1.2M", 1213952},
    {"1440K", 1457664},  {"1.44M", 1457664}, {"2880K", 2931712}, {"2.88M", 2931712},
};

// A named floppy ("1.44M", "1440K", "1440KB", in any case), a number of
// kilobytes ("10K") or a number of bytes.
bool ParseDiskSize(std::string text, uint32_t* bytes) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (text.size() > 2 && text.compare(text.size() - 2, 2, "KB") == 0) text.pop_back();
    if (text.size() > 2 && text.compare(text.size() - 2, 2, "MB") == 0) text.pop_back();
    for (const Floppy& f : kFloppies) {
        if (text == f.name) {
            *bytes = f.bytes;
            return true;
        }
    }
    const bool kilo = !text.empty() && text.back() == 'K';
    if (kilo) text.pop_back();
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    const unsigned long long n = std::strtoull(text.c_str(), nullptr, 10);
    const unsigned long long value = kilo ? n * 1024 : n;
    if (errno != 0 || value < kSmallestDisk || value > UINT32_MAX) return false;
    *bytes = uint32_t(value);
    return true;
}

// A name fits the list when it converts to code page 1252 and back, has at
// most 13 characters there, and is one that extracting accepts.
bool FitsList(const std::string& utf8, char (&name)[sizeof PkgFileItem::name]) {
    const std::string text = ToPackageText(utf8.c_str());
    if (FromPackageText(text.c_str()) != utf8 || text.size() > PKG_LONGEST_LIST_NAME ||
        !PkgIsPlainName(text))
        return false;
    std::memset(name, 0, sizeof name);
    std::memcpy(name, text.data(), text.size());
    return true;
}

struct Reading {
    PkgContext* context;
    const Source* source;
    std::FILE* file;
    uint32_t bytes;
};

// The read callback: the file's bytes, as many as it had when it was listed.
int ReadSource(void* app, char* buffer, unsigned largest) {
    Reading* r = static_cast<Reading*>(app);
    const size_t n = std::fread(buffer, 1, largest, r->file);
    r->bytes += uint32_t(n);
    const uint32_t size = r->source->item.size;
    if (std::ferror(r->file) || r->bytes > size || (n == 0 && r->bytes != size)) {
        PkgContextMessage(r->context, PKG_IDS_READ, PKG_MB_ICONHAND, r->source->path.c_str());
        return -1;
    }
    return int(n);
}

bool AddFile(PkgContext* context, uint32_t index, const Source& source, uint16_t compressed) {
    std::FILE* file = std::fopen(source.path.c_str(), "rb");
    if (file == nullptr) {
        PkgContextMessage(context, PKG_IDS_OPEN, PKG_MB_ICONHAND, source.path.c_str());
        return false;
    }
    Reading reading = {context, &source, file, 0};
    const bool ok = PkgBeginEntry(context, PkgFileEntryId(index), compressed) &&
                    PkgWriteEntryData(context, ReadSource, &reading) && PkgEndEntry(context);
    std::fclose(file);
    return ok;
}

}  // namespace

int RunCreate(const Arguments& args) {
    uint32_t diskSize = 0;
    if (args.Has("--disk-size") && !ParseDiskSize(args.Value("--disk-size"), &diskSize))
        return UsageError(args, "--disk-size takes 360K, 720K, 1.2M, 1.44M, 2.88M, a number "
                                "of kilobytes (10K) or of bytes (at least 1024)");
    const uint16_t compressed = args.Has("--stored") ? 0 : 1;
    const std::string package = args.operands[0];
    const std::vector<std::string> paths(args.operands.begin() + 1, args.operands.end());
    if (paths.size() > 65535) return UsageError(args, "a package holds at most 65535 files");

    TerminalPrompter prompter(CanAsk());
    VolumeMap volumes;
    VolumeHost host(&prompter, &volumes, diskSize);
    prompter.SetVolumes(&volumes);
    PkgScopedHost current(&host);

    // Every file is looked at before anything is written.
    std::vector<Source> sources;
    uint64_t requiredKB = 0;
    for (const std::string& path : paths) {
        Source s = {path, {}};
        struct stat st;
        if (!FitsList(PkgNameOf(path), s.item.name)) {
            PkgMessage(nullptr, PKG_IDS_PACKAGE, PKG_IDS_BAD_NAME, PKG_MB_ICONHAND,
                       PkgNameOf(path).c_str());
            return kExitFailed;
        }
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            uint64_t(st.st_size) > UINT32_MAX) {
            PkgMessage(nullptr, PKG_IDS_PACKAGE, PKG_IDS_OPEN, PKG_MB_ICONHAND, path.c_str());
            return kExitFailed;
        }
        s.item.size = uint32_t(st.st_size);
        LocalTimeToDos(st.st_mtime, &s.item.date, &s.item.time);
        requiredKB += Kilobytes(s.item.size);
        sources.push_back(s);
    }

    uint8_t block[PKG_HEADER_BLOCK_SIZE] = {};
    PkgEncodeSummary(PkgSummary{uint16_t(sources.size()), requiredKB > UINT32_MAX
                                                                ? UINT32_MAX
                                                                : uint32_t(requiredKB)},
                     block, sizeof block);
    std::vector<PkgFileItem> items;
    for (const Source& s : sources) items.push_back(s.item);
    const std::vector<uint8_t> list = PkgEncodeFileList(items);

    std::string full;
    if (!host.FullPath(package.c_str(), &full)) full = package;
    volumes.SetCreating(full, diskSize != 0);
    PkgContext* context =
        PkgCreate(nullptr, package.c_str(), PKG_SIGNATURE1, PKG_SIGNATURE2, block, sizeof block);
    if (context == nullptr) return kExitFailed;
    volumes.Attach(context);
    bool ok = PkgAddEntry(context, PKG_FILE_LIST_ENTRY, compressed, list.data(),
                          uint32_t(list.size()));
    for (uint32_t i = 0; ok && i < sources.size(); ++i)
        ok = AddFile(context, i, sources[i], compressed);
    const unsigned disks = PkgGetVolumeIndex(context);
    ok = PkgClose(context) && ok && host.FinishCreated();
    if (!ok) return kExitFailed;
    std::printf("%zu file%s, %u disk%s, %" PRIu64 " KB required\n", sources.size(),
                sources.size() == 1 ? "" : "s", disks, disks == 1 ? "" : "s", requiredKB);
    return kExitOk;
}
