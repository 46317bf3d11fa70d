// scan: the package volumes found inside any files (see volume_scan.h), one
// line each or one JSON object, and with --extract each carved into a
// volume file of its own, so that those of one package are read as a set.
#include "cli/commands/commands.h"
#include "engine/dos_time.h"
#include "cli/commands/volume_scan.h"
#include "package/hosts/system_host.h"
#include "cli/terminal/console.h"
#include "cli/terminal/json.h"
#include "engine/file_system.h"
#include "engine/output_file.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

namespace {

// A file read through the host, its position kept so that reads that follow
// one another need no seek.
class HostSource : public ScanSource {
public:
    HostSource(PkgHost* host, PkgFile file, uint64_t size)
        : host_(host), file_(file), size_(size) {}
    uint64_t Size() const override { return size_; }
    int64_t ReadAt(uint64_t offset, void* buffer, uint32_t count) override {
        if (offset != position_ && host_->Seek(file_, int64_t(offset), PKG_SEEK_SET) < 0) {
            position_ = UINT64_MAX;
            return -1;
        }
        position_ = offset;
        uint32_t got = 0;
        while (got < count) {
            const int32_t n = host_->Read(file_, static_cast<char*>(buffer) + got, count - got);
            if (n < 0) {
                position_ = UINT64_MAX;
                return -1;
            }
            if (n == 0) break;
            got += uint32_t(n);
        }
        position_ += got;
        return got;
    }

private:
    PkgHost* host_;
    PkgFile file_;
    uint64_t size_;
    uint64_t position_ = 0;
};

// A new file for a carved volume in the destination, named for the
// package's time stamp and the disk, then a number where one of that name
// was carved or stands there already: made where nothing stands in the one
// call that finds the name free (CreateNewFile), so that nothing is ever
// written over or through a link. -1 when none could be made, *path then
// the name that failed.
int NewCarvedFile(const std::string& directory, const FoundVolume& v, std::set<std::string>* carved,
                  std::string* path) {
    char stem[40];
    std::snprintf(stem, sizeof stem, "%08x-disk%u", unsigned(v.header.timeStamp),
                  unsigned(v.header.volumeNumber) + 1);
    for (unsigned n = 1;; ++n) {
        *path = PkgPathIn(directory,
                          std::string(stem) + (n == 1 ? "" : "." + std::to_string(n)) + ".pkg");
        if (!carved->insert(*path).second) continue;
        bool taken = false;
        const int file = CreateNewFile(*path, &taken);
        if (file != -1 || !taken) return file;
    }
}

// Copies the volume's bytes (its file's runs in a file system, else the
// bytes its records reach) into the new file at `path`, which is removed
// when they could not all be written; false then.
bool Carve(ScanSource& source, const FoundVolume& v, int file, const std::string& path) {
    std::vector<FloppyFile::Run> spans = v.runs;
    if (spans.empty()) spans.push_back({0, 0, 0});
    std::vector<char> buffer(1 << 20);
    bool ok = true;
    for (const FloppyFile::Run& span : spans) {
        uint64_t at = v.runs.empty() ? v.offset : span.imageOffset;
        uint64_t left = v.runs.empty() ? v.length : span.length;
        for (uint32_t n; left > 0 && ok; at += n, left -= n) {
            n = uint32_t(std::min<uint64_t>(left, buffer.size()));
            ok = source.ReadAt(at, buffer.data(), n) == int64_t(n);
            for (uint32_t put = 0; ok && put < n;) {
                const long wrote = WriteOutput(file, buffer.data() + put, n - put);
                ok = wrote > 0;
                if (ok) put += uint32_t(wrote);
            }
        }
    }
    if (!ok) {
        RemoveNewFile(file, path);
        return false;
    }
    if (CloseFile(file)) return true;
    RemoveKeepingReason(path);
    return false;
}

std::string Describe(const FoundVolume& v) {
    std::string line = "disk " + std::to_string(v.header.volumeNumber + 1u) + " at " +
                       std::to_string(v.offset) + ", package of " + UtcText(v.header.timeStamp);
    if (!v.name.empty()) line += ", " + v.name;
    return line + (v.endKnown ? ", ends at " + std::to_string(v.end) : ", end unknown");
}

JsonObject Record(const std::string& file, const FoundVolume& v) {
    JsonObject o;
    o.Add("file", file).Add("offset", v.offset).Add("disk", v.header.volumeNumber + 1u);
    o.Add("timestamp", v.header.timeStamp);
    if (v.name.empty())
        o.AddRaw("name", "null");
    else
        o.Add("name", v.name);
    if (v.endKnown)
        o.Add("end", v.end);
    else
        o.AddRaw("end", "null");
    return o;
}

}  // namespace

int RunScan(const Arguments& args) {
    const bool json = args.Has("--json");
    const bool extract = args.Has("--extract");
    const std::string destination = args.Value("--extract");
    if (extract && destination.empty()) return UsageError(args, "--extract needs a directory");
    std::unique_ptr<PkgHost> host = MakeSystemHost();
    if (extract) {
        std::string failed;
        if (!MakeDirectories(destination, &failed)) {
            PrintMessage(StringTableText(PKG_IDS_DIRECTORY_ERROR, failed.c_str()));
            return kExitFailed;
        }
    }
    bool ok = true;
    size_t count = 0;
    std::vector<JsonObject> records;
    std::set<std::string> carved;
    for (const std::string& file : args.operands) {
        uint64_t size = 0;
        std::string full;
        if (!host->FullPath(file.c_str(), &full)) full = file;
        const PkgFile handle = host->FileSize(full.c_str(), &size)
                                   ? host->Open(full.c_str(), PKG_OF_READ)
                                   : PKG_FILE_ERROR;
        if (handle == PKG_FILE_ERROR) {
            PrintMessage(file + ": " +
                         (PathExists(file) ? "not a file that can be read" : "no such file"));
            ok = false;
            continue;
        }
        HostSource source(host.get(), handle, size);
        std::vector<FoundVolume> found;
        const auto note = [&file](uint64_t offset, const std::string& text) {
            PrintMessage(file + " at " + std::to_string(offset) + ": " + text);
        };
        const auto spell = [](const std::string& name) { return FromPackageText(name.c_str()); };
        if (!ScanForVolumes(source, &found, note, spell)) {
            PrintMessage(file +
                         ": could not be read to its end: " + SystemErrorText(LastSystemError()));
            ok = false;
        }
        count += found.size();
        for (const FoundVolume& v : found) {
            if (json)
                records.push_back(Record(file, v));
            else
                std::printf("%s: %s\n", Printable(file).c_str(), Printable(Describe(v)).c_str());
            if (!extract) continue;
            std::string path;
            const int out = NewCarvedFile(destination, v, &carved, &path);
            if (out == -1 || !Carve(source, v, out, path)) {
                PrintMessage(StringTableText(PKG_IDS_CREATE, path.c_str()));
                ok = false;
            } else if (!json) {
                std::printf("  carved as %s\n", Printable(path).c_str());
            }
        }
        host->Close(handle);
    }
    if (json) JsonObject().Add("volumes", records).Print();
    std::fflush(stdout);
    if (!ok) return kExitFailed;
    return count > 0 ? kExitOk : kExitFailed;
}
