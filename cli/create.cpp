// create: a package of this system from files, through the package library:
// signatures 1992 and 0, a 28-byte header block (the files' size in
// kilobytes at offset 12, their count at 10), the file list as entry 1, file
// i as entry i * 65536 + 2, imploded unless --stored. With --disk-size the
// package spans disks, each a directory beside PKG.
#include "cli/commands.h"
#include "cli/dos_time.h"
#include "cli/progress.h"
#include "cli/session.h"
#include "cli/system_host.h"

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr size_t kHeaderBlockSize = 28;
constexpr size_t kLongestName = 13;  // the list keeps 14 bytes with the end zero
constexpr uint32_t kSmallestDisk = 1024;

struct Source {
    std::string path;
    std::string name;  // code page 1252
    uint32_t size;
    uint16_t date, time;
};

// The disk sizes of the floppies people name, or a number of bytes.
bool ParseDiskSize(const std::string& text, uint32_t* bytes) {
    if (text == "1.44M") {
        *bytes = 1440 * 1024;
        return true;
    }
    if (text.empty() || text.find_first_not_of("0123456789") < text.size() - 1) return false;
    const bool kilo = text.back() == 'K' || text.back() == 'k';
    if (!kilo && (text.back() < '0' || text.back() > '9')) return false;
    errno = 0;
    const unsigned long long n = std::strtoull(text.c_str(), nullptr, 10);
    const unsigned long long value = kilo ? n * 1024 : n;
    if (errno != 0 || value < kSmallestDisk || value > UINT32_MAX) return false;
    *bytes = uint32_t(value);
    return true;
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name fits the list when it converts to code page 1252 and back, has at
// most 13 characters there, and is one that extracting accepts.
bool FitsList(const std::string& utf8, std::string* name) {
    *name = ToPackageText(utf8.c_str());
    if (FromPackageText(name->c_str()) != utf8) return false;
    if (name->empty() || name->size() > kLongestName || *name == "." || *name == "..")
        return false;
    for (unsigned char c : *name)
        if (c < 0x20 || c == ':' || c == '\\' || c == '/') return false;
    return true;
}

void Put16(uint8_t* at, uint16_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* at, uint32_t v) {
    Put16(at, uint16_t(v));
    Put16(at + 2, uint16_t(v >> 16));
}

std::vector<uint8_t> FileList(const std::vector<Source>& sources) {
    std::vector<uint8_t> list(12 + 28 * sources.size());
    Put16(&list[4], uint16_t(sources.size()));
    for (size_t i = 0; i < sources.size(); ++i) {
        uint8_t* item = &list[28 * i];
        std::memcpy(item + 18, sources[i].name.data(), sources[i].name.size());
        Put16(item + 32, sources[i].date);
        Put16(item + 34, sources[i].time);
        Put32(item + 36, sources[i].size);
    }
    return list;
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
    if (std::ferror(r->file) || r->bytes > r->source->size || (n == 0 && r->bytes != r->source->size)) {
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
        return UsageError(args, "--disk-size takes 1440K, 720K, 1.44M, 360K or a number of "
                                "bytes (at least 1024)");
    const uint16_t compressed = args.Has("--stored") ? 0 : 1;
    const std::string package = args.operands[0];
    const std::vector<std::string> paths(args.operands.begin() + 1, args.operands.end());
    if (paths.size() > 65535) return UsageError(args, "a package holds at most 65535 files");

    TerminalPrompter prompter(CanAsk());
    VolumeMap volumes;
    VolumeHost host(&prompter, &volumes, diskSize);
    prompter.SetVolumes(&volumes);
    PkgSetHost(&host);

    // Every file is looked at before anything is written.
    std::vector<Source> sources;
    uint64_t requiredKB = 0;
    for (const std::string& path : paths) {
        Source s = {path, "", 0, 0, 0};
        struct stat st;
        if (!FitsList(NameOf(path), &s.name)) {
            PkgMessage(nullptr, PKG_IDS_PACKAGE, PKG_IDS_BAD_NAME, PKG_MB_ICONHAND,
                       NameOf(path).c_str());
            return kExitFailed;
        }
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            uint64_t(st.st_size) > UINT32_MAX) {
            PkgMessage(nullptr, PKG_IDS_PACKAGE, PKG_IDS_OPEN, PKG_MB_ICONHAND, path.c_str());
            return kExitFailed;
        }
        s.size = uint32_t(st.st_size);
        LocalTimeToDos(st.st_mtime, &s.date, &s.time);
        requiredKB += Kilobytes(s.size);
        sources.push_back(s);
    }

    uint8_t block[kHeaderBlockSize] = {};
    Put16(block + 10, uint16_t(sources.size()));
    Put32(block + 12, requiredKB > UINT32_MAX ? UINT32_MAX : uint32_t(requiredKB));
    const std::vector<uint8_t> list = FileList(sources);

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
    const unsigned disks = context->volumeNumber;
    ok = PkgClose(context) && ok && host.FinishCreated();
    PkgSetHost(nullptr);
    if (!ok) return kExitFailed;
    std::printf("%zu file%s, %u disk%s, %" PRIu64 " KB required\n", sources.size(),
                sources.size() == 1 ? "" : "s", disks, disks == 1 ? "" : "s", requiredKB);
    return kExitOk;
}
