// The module's one adapter to the system's libraries (see backend.h). Today
// it stands on the package library over the POSIX host, the floppy
// library's image host, tavpkg's volume map (which file holds each disk) and
// the engine's chunk expander and output files. Three parts are here only
// until the libraries hold them, each marked where it stands:
// - Package::Session, the opening of the volumes given (any order, images,
//   the disks beside the first, no question asked, a missing disk said with
//   its number): the library's opening of a volume set takes its place, and
//   the session keeps only the answers that make failures into Failures;
// - RunFiles, the unpack loop (extract and test, overwrite, filter, lower
//   case, salvage, each file's outcome): the engine's loop takes its place,
//   with Package::Read as that loop over one file with a data hook;
// - FileReader's ReachChunk, which reads a file's chunks in order from its
//   start: the engine's random-access reader takes its place, and ReadAt
//   becomes its call.
// backend.h, the bindings and the tests stay as they are.
#include "python/backend.h"

#include "cli/commands/disk_size.h"
#include "engine/dos_time.h"
#include "volumes/volumes.h"
#include "engine/listed_data.h"
#include "engine/output_file.h"
#include "engine/pipeline.h"
#include "floppy/floppy.h"
#include "package/hosts/posix/posix_host.h"
#include "package/package.h"
#include "resources/string_table.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fnmatch.h>
#include <set>
#include <strings.h>
#include <sys/stat.h>

// What the volume map says of the volumes given (tavpkg prints it) becomes
// the words of the failure of the opening that asked it.
namespace {
thread_local std::string* gSaid = nullptr;
}  // namespace

void PrintMessage(const std::string& text) {
    if (gSaid == nullptr) return;
    if (!gSaid->empty()) *gSaid += "; ";
    *gSaid += text;
}

namespace tavrin {
namespace {

// The most of the file list that is kept: 65535 files (the count is 16 bits).
constexpr size_t kLargestFileList = 12 + 28 * size_t(65535);

// A message of the library as one text: the question that a Retry message
// ends with is no part of a failure.
std::string FailureText(const char* text) {
    std::string s = text;
    const size_t retry = s.rfind("\r\nRetry?");
    if (retry != std::string::npos) s.erase(retry);
    for (size_t at; (at = s.find("\r\n")) != std::string::npos;) s.replace(at, 2, " ");
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The code page of a package's names as iconv names it: "437" is CP437.
std::string CodePage(const std::string& encoding) {
    const bool number = !encoding.empty() && std::isdigit(static_cast<unsigned char>(encoding[0]));
    const std::string codePage = number ? "CP" + encoding : encoding;
    if (!PosixKnowsCodePage(codePage.c_str()))
        throw Failure("the system knows no code page " + encoding);
    return codePage;
}

bool IsCorruptMessage(unsigned id) { return id == PKG_IDS_CORRUPT || id == PKG_IDS_EXPAND_ERROR; }

}  // namespace

// One opening of a package, for reading or creating: the host stack (the
// POSIX host, floppy images read in place, the volume map's choice of file
// for each disk) and the answers to the library's messages, which nobody is
// asked: the first failure's words are kept for the Failure that ends the
// call.
//
// When the library opens volume sets itself (the disks given in any order,
// no terminal, a missing disk said with its number), this class shrinks to
// that call and the answers; when the engine holds the unpack loop,
// RunFiles below becomes its call.
struct Package::Session : PkgHost, PosixPrompter {
    PosixHost posix{this};
    ImageReadingHost images{&posix};
    VolumeMap volumes;
    PkgContext* context = nullptr;
    const unsigned spare = ChunkExpander::SpareProcessors();
    HelperThreads helpers{spare};
    ChunkExpander expander{helpers, spare != 0};

    bool salvage = false;
    bool overwritePackage = false;
    uint32_t diskCapacity = 0;         // creating: the disks' size, 0 for one volume
    PkgFile created = PKG_NO_FILE;     // creating: the volume being written
    std::vector<std::string> written;  // creating: the volume files made
    std::string error;                 // the first failure's words since Clear
    unsigned missingDisk = 0;
    bool corrupt = false;

    ~Session() override { PkgClose(context); }

    void Clear() {
        error.clear();
        missingDisk = 0;
        corrupt = false;
    }
    [[noreturn]] void Fail(const std::string& otherwise) {
        throw Failure(error.empty() ? otherwise : error, missingDisk, corrupt);
    }

    // Reading: the volumes given, placed by their headers.
    void OpenForReading(const std::vector<std::string>& given, bool salvaging) {
        salvage = salvaging;
        std::string full;
        if (!images.FullPath(given[0].c_str(), &full)) full = given[0];
        std::string said;
        gSaid = &said;
        const bool placed = volumes.SetReading(
            full, given,
            [this](const std::string& file, PkgVolumeHeader* header) {
                return ReadHeader(file, header);
            },
            salvage);
        gSaid = nullptr;
        if (!placed) throw Failure(said.empty() ? "the volumes given are no package" : said);
        context = PkgOpen(this, nullptr, given[0].c_str(), PKG_SIGNATURE1, PKG_SIGNATURE2);
        if (context == nullptr) Fail("Unable to open file " + given[0] + ".");
        volumes.Attach(context);
        PkgSetSalvage(context, salvage);
    }

    bool ReadHeader(const std::string& file, PkgVolumeHeader* header) {
        const PkgFile f = images.Open(file.c_str(), PKG_OF_READ);
        if (f == PKG_FILE_ERROR) {
            PrintMessage("Unable to open file " + file + ".");
            return false;
        }
        uint8_t raw[PKG_VOLUME_HEADER_SIZE];
        const int32_t got = images.Read(f, raw, sizeof raw);
        images.Close(f);
        if (got == int32_t(sizeof raw) && PkgIsVolumeHeader(raw, sizeof raw, header)) return true;
        PrintMessage(file + " is no volume of a package");
        return false;
    }

    // Reading, disk `index` + 1 that was not given: the volume file or
    // image beside the disk before it that holds it by its header.
    bool FoundBeside(unsigned index) {
        if (context == nullptr || index == 0 || !volumes.Known(index - 1)) return false;
        for (const std::string& file : PkgNextVolumeCandidates(this, volumes.PathFor(index - 1))) {
            if (PkgHoldsVolume(this, file, context->signature1, context->signature2, index,
                               context->timeStamp)) {
                volumes.SetPath(index, file);
                return true;
            }
        }
        return false;
    }

    // The list of files, entry 1.
    std::vector<FileInfo> ReadList(const std::string& codePage) {
        std::string list;
        Clear();
        bool ok = PkgBeginEntry(context, PKG_FILE_LIST_ENTRY, 1) &&
                  expander.Read(context, [&](const char* data, unsigned length) {
                      list.append(data, std::min<size_t>(length, kLargestFileList - list.size()));
                      return true;
                  });
        ok = ok && PkgEndEntry(context);
        std::vector<PkgFileItem> items;
        if (ok && !PkgDecodeFileList(list.data(), uint32_t(list.size()), &items)) {
            corrupt = true;
            Fail("File " + std::string(context->path) + " is corrupt.");
        }
        if (!ok) Fail("the package's file list could not be read");
        std::vector<FileInfo> files;
        for (uint32_t i = 0; i < items.size(); ++i)
            files.push_back({PosixFromPackageText(items[i].name, codePage.c_str()), items[i].size,
                             items[i].date, items[i].time, i});
        return files;
    }

    // Answers every message of the library: a disk known (or found beside
    // the one before it) is there; anything else is a failure of the call.
    int Answer(const PkgMessageInfo& message, const char* text, unsigned style) {
        switch (message.kind) {
        case PKG_MSG_INSERT_DISK:
            if (context != nullptr && context->mode == PKG_MODE_CREATE) return PKG_IDOK;
            if (volumes.Known(message.disk - 1) || FoundBeside(message.disk - 1)) return PKG_IDOK;
            if (missingDisk == 0) missingDisk = message.disk;
            Note(message, "disk #" + std::to_string(message.disk) + " of " + volumes.PathFor(0) +
                              " is needed: it was not given, nor found "
                              "beside the disk before it");
            return PKG_IDCANCEL;
        case PKG_MSG_ABORT: return PKG_IDYES;
        case PKG_MSG_QUESTION:
            if (overwritePackage) return PKG_IDYES;
            Note(message, FailureText(text));
            return PKG_IDNO;
        case PKG_MSG_RETRY:
            // A record written only in part at the end of a full disk is
            // written again, which finds the disk full and goes on with the
            // next one.
            if (message.op == PKG_OP_WRITE && diskCapacity != 0 && created != PKG_NO_FILE &&
                Room(created) == 0)
                return PKG_IDOK;
            Note(message, FailureText(text));
            return PKG_IDCANCEL;
        default:
            Note(message, FailureText(text));
            return (style & PKG_MB_TYPEMASK) == PKG_MB_OK ? PKG_IDOK : PKG_IDCANCEL;
        }
    }
    void Note(const PkgMessageInfo& message, const std::string& text) {
        if (IsCorruptMessage(message.id)) corrupt = true;
        if (error.empty()) error = text;
    }
    int Ask(const PkgMessageInfo& message, const char* text, const char*, unsigned style) override {
        return Answer(message, text, style);
    }

    uint32_t Room(PkgFile file) {
        return PkgDiskRoom(diskCapacity, images.Seek(file, 0, PKG_SEEK_CUR));
    }
    std::string Resolve(const char* path) { return volumes.Resolve(path, false); }

    // The host: the images host on the file the map chooses.
    PkgFile Open(const char* path, unsigned mode) override {
        // Salvaging, a later disk given stands for one missing: what the
        // files running over it lost.
        const std::string missing = volumes.MissingNote(volumes.WantedIndex());
        if (!missing.empty() && error.empty()) error = missing;
        const PkgFile f = images.Open(Resolve(path).c_str(), mode);
        if (f != PKG_FILE_ERROR) volumes.Opened();
        return f;
    }
    PkgFile Create(const char* path, unsigned attribute) override {
        const std::string file = Resolve(path);
        std::string failed;
        if (volumes.spanning() && !MakeDirectories(PkgDirectoryOf(file), &failed))
            return PKG_FILE_ERROR;
        created = images.Create(file.c_str(), attribute);
        if (created == PKG_FILE_ERROR) return created;
        volumes.Opened();
        written.push_back(file);
        return created;
    }
    int Close(PkgFile file) override {
        if (file == created) created = PKG_NO_FILE;
        return images.Close(file);
    }
    int32_t Read(PkgFile file, void* buffer, uint32_t count) override {
        return images.Read(file, buffer, count);
    }
    int32_t Write(PkgFile file, const void* buffer, uint32_t count) override {
        // A disk of the given size: nothing is stored past its end.
        if (diskCapacity != 0 && count > Room(file)) count = Room(file);
        if (count == 0) return 0;
        return images.Write(file, buffer, count);
    }
    int64_t Seek(PkgFile file, int64_t offset, int origin) override {
        return images.Seek(file, offset, origin);
    }
    int Truncate(PkgFile file) override { return images.Truncate(file); }
    int Delete(const char* path) override { return images.Delete(Resolve(path).c_str()); }
    bool Exists(const char* path) override { return images.Exists(Resolve(path).c_str()); }
    void ClearReadOnly(const char* path) override { images.ClearReadOnly(Resolve(path).c_str()); }
    bool ListFiles(const char* directory, std::vector<std::string>* names) override {
        return images.ListFiles(directory, names);
    }
    bool FileSize(const char* path, uint64_t* size) override { return images.FileSize(path, size); }
    // Every package is read as from a removable drive, so that the library
    // asks for each disk by its number (and salvaging may take a later one).
    bool IsRemovable(const char*) override { return true; }
    uint32_t FreeSpace(const char* path) override {
        if (diskCapacity != 0) return created != PKG_NO_FILE ? Room(created) : diskCapacity;
        return images.FreeSpace(Resolve(path).c_str());
    }
    bool FullPath(const char* given, std::string* full) override {
        return images.FullPath(given, full);
    }
    bool StringText(unsigned id, std::string* text) override { return images.StringText(id, text); }
    int ShowMessage(PkgWindow, const PkgMessageInfo& message, const char* text, const char*,
                    unsigned style) override {
        return Answer(message, text, style);
    }
    void RepaintOwner(PkgWindow) override {}
    uint32_t Now() override { return images.Now(); }
};

namespace {

// Salvaging: the files still wanted, by their place in the list; an entry
// found is taken when it is the data of one of them.
struct Wanted {
    std::vector<bool> byIndex;
    static bool Takes(void* app, uint32_t entryId) {
        const auto& wanted = static_cast<const Wanted*>(app)->byIndex;
        const uint32_t index = entryId >> 16;
        return entryId == PkgFileEntryId(index) && index < wanted.size() && wanted[index];
    }
};

// What a file's reading gives it: the good bytes, the state and why.
struct FileRead {
    bool whole;
    uint32_t bytes;
    std::string reason;
};

// Where one file of a run goes: `Start` says whether it is wanted at all
// (false: its outcome is set already), then its data, then its end.
struct FileTarget {
    std::function<bool(const char* data, unsigned length)> write;
    std::function<void(const FileRead& read)> end;
};

// Reads the files wanted (indexes in the list's order) one after another,
// each through the target that `target` makes for it; the outcomes of the
// files that are not reached or not found are given to `lost`. Salvaging,
// damage and a missing disk lose what they touch and the run goes on;
// otherwise it ends at the first damage (the rest are lost), and a missing
// disk is a Failure. (The engine's unpack loop is to take this place.)
void RunFiles(Package::Session& s, const std::vector<FileInfo>& files,
              const std::vector<uint32_t>& wanted,
              const std::function<FileTarget(const FileInfo&)>& target,
              const std::function<void(const FileInfo&, const std::string&)>& lost) {
    Wanted still{std::vector<bool>(files.size(), false)};
    for (uint32_t index : wanted) still.byIndex[index] = true;
    size_t at = 0;
    while (at < wanted.size()) {
        s.Clear();
        size_t found = at;
        if (s.salvage) {
            for (size_t k = 0; k < at; ++k) still.byIndex[wanted[k]] = false;
            PkgEntryHeader header;
            found = wanted.size();
            if (PkgSalvageNext(s.context, Wanted::Takes, &still, &header))
                found = size_t(std::find(wanted.begin() + at, wanted.end(), header.entryId >> 16) -
                               wanted.begin());
            for (; at < found; ++at) lost(files[wanted[at]], "not found in the package");
            if (found == wanted.size()) return;
        } else if (!PkgBeginEntry(s.context, PkgFileEntryId(wanted[at]), 1)) {
            if (s.missingDisk != 0) s.Fail("disk missing");
            const std::string why = s.error.empty() ? "not found in the package" : s.error;
            for (; at < wanted.size(); ++at) lost(files[wanted[at]], why);
            return;
        }
        const FileInfo& file = files[wanted[found]];
        FileTarget t = target(file);
        ListedData listed;
        listed.Start(file.size);
        bool taken = true;
        const bool data = s.expander.Read(s.context, [&](const char* bytes, unsigned length) {
            if (!listed.Fits(length)) return false;
            listed.Passed(length);
            if (t.write(bytes, length)) return true;
            taken = false;
            return false;
        });
        const bool ended = data && PkgEndEntry(s.context);
        FileRead r{ended && listed.Complete(), listed.bytes(), std::string()};
        if (!taken)
            r.reason = s.error.empty() ? "it could not be written" : s.error;
        else if (listed.past())
            r.reason = "its data runs past its listed size";
        else if (!s.error.empty())
            r.reason = s.error;
        else if (ended && !listed.Complete())
            r.reason = "its data is shorter than its listed size";
        if (!r.whole && r.reason.empty()) r.reason = "its data is damaged";
        t.end(r);
        at = found + 1;
        if (!r.whole && !s.salvage) {
            if (s.missingDisk != 0) s.Fail("disk missing");
            for (; at < wanted.size(); ++at)
                lost(files[wanted[at]], "the reading stopped at " + file.name);
            return;
        }
    }
}

std::string Lowered(std::string name) {
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x80)
            c = char(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

bool Matches(const std::vector<std::string>& patterns, const std::string& name) {
    if (patterns.empty()) return true;
    for (const std::string& p : patterns)
        if (fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
    return false;
}

}  // namespace

Package::Package(const std::vector<std::string>& volumes, const std::string& encoding, bool salvage)
    : volumes_(volumes), codePage_(CodePage(encoding)), salvage_(salvage) {
    if (volumes_.empty()) throw Failure("no volume file given");
    files_ = Begin()->ReadList(codePage_);
}

Package::~Package() = default;

std::unique_ptr<Package::Session> Package::Begin() const {
    auto session = std::make_unique<Session>();
    session->OpenForReading(volumes_, salvage_);
    return session;
}

const FileInfo& Package::Find(const std::string& name) const {
    for (const FileInfo& f : files_)
        if (strcasecmp(f.name.c_str(), name.c_str()) == 0) return f;
    throw Failure("the package holds no file " + name);
}

void Package::Read(const FileInfo& file, const DataSink& sink) {
    std::unique_ptr<Session> s = Begin();
    std::string failure;
    bool corrupt = false;
    RunFiles(
        *s, files_, {file.index},
        [&](const FileInfo&) {
            return FileTarget{[&](const char* data, unsigned length) { return sink(data, length); },
                              [&](const FileRead& r) {
                                  if (r.whole) return;
                                  failure = file.name + ": " + r.reason;
                                  corrupt = s->corrupt || s->error.empty();
                              }};
        },
        [&](const FileInfo&, const std::string& why) {
            failure = file.name + ": " + why;
            corrupt = s->corrupt;
        });
    if (!failure.empty()) throw Failure(failure, 0, corrupt);
}

std::vector<Outcome> Package::Test() {
    std::unique_ptr<Session> s = Begin();
    std::vector<Outcome> outcomes(files_.size());
    std::vector<uint32_t> all;
    for (const FileInfo& f : files_) {
        all.push_back(f.index);
        outcomes[f.index] = {f.name, "lost", "not reached", 0, std::string()};
    }
    RunFiles(
        *s, files_, all,
        [&](const FileInfo& f) {
            return FileTarget{[](const char*, unsigned) { return true; },
                              [&outcomes, &f](const FileRead& r) {
                                  outcomes[f.index] = {f.name, r.whole ? "whole" : "damaged",
                                                       r.reason, r.bytes, std::string()};
                              }};
        },
        [&](const FileInfo& f, const std::string& why) { outcomes[f.index].reason = why; });
    return outcomes;
}

std::vector<Outcome> Package::Extract(const std::string& destination,
                                      const std::vector<std::string>& patterns, bool lowercase,
                                      const std::string& overwrite) {
    if (overwrite != "never" && overwrite != "always")
        throw Failure("overwrite takes \"never\" or \"always\"");
    std::string failedDirectory;
    if (!MakeDirectories(destination, &failedDirectory))
        throw Failure("Error occured creating directory " + failedDirectory + ".");
    std::vector<Outcome> outcomes;
    std::vector<uint32_t> wanted;
    std::vector<size_t> outcomeOf(files_.size(), SIZE_MAX);
    std::set<std::string> places;
    for (const FileInfo& f : files_) {
        if (!Matches(patterns, f.name)) continue;
        outcomeOf[f.index] = outcomes.size();
        const std::string name = lowercase ? Lowered(f.name) : f.name;
        const std::string path = PkgPathIn(destination, name);
        Outcome o{f.name, "skipped", std::string(), 0, std::string()};
        // A name of the package is outside input: it names a file in the
        // destination or none.
        if (!PkgIsPlainName(name))
            o.reason = "its name would name no file in the destination";
        else if (!places.insert(Lowered(name)).second)
            o.reason = "a file of that name (in any case) came before it";
        else if (overwrite == "never" && PathExists(path))
            o.reason = "a file of that name exists";
        else {
            o.path = path;
            wanted.push_back(f.index);
            o.state = "lost";
            o.reason = "not reached";
        }
        outcomes.push_back(o);
    }
    std::unique_ptr<Session> s = Begin();
    WriteBehind writer(s->helpers, WriteOutput);
    std::unique_ptr<OutputFile> out;
    RunFiles(
        *s, files_, wanted,
        [&](const FileInfo& f) {
            Outcome& o = outcomes[outcomeOf[f.index]];
            out = std::make_unique<OutputFile>(writer, [] { return false; });
            const bool made = out->Open(o.path, PathExists(o.path));
            return FileTarget{
                [&, made](const char* data, unsigned length) {
                    return made && out->Write(data, length);
                },
                [&, made](const FileRead& r) {
                    o.bytes = r.bytes;
                    o.state = r.whole ? "whole" : "damaged";
                    o.reason = made ? r.reason : "Unable to create file " + o.path + ".";
                    if (made) out->End();
                    const bool flushed = made && out->Flush();
                    // A damaged file is kept as far as it is good only when
                    // salvaging, beside its name as tavpkg keeps it;
                    // otherwise what stood there stays.
                    if (made && !r.whole && salvage_) {
                        o.path += ".partial";
                        out->PlaceAt(o.path, PathExists(o.path));
                    }
                    if (!(flushed && (r.whole || salvage_) &&
                          out->Commit(DosToLocalTime(f.date, f.time)))) {
                        if (made) out->Abandon();
                        if (made && !flushed) {
                            o.state = "damaged";
                            o.reason = "Error occured when writing to file " + o.path + ".";
                        }
                        o.path.clear();
                    }
                    out.reset();
                }};
        },
        [&](const FileInfo& f, const std::string& why) {
            Outcome& o = outcomes[outcomeOf[f.index]];
            o.reason = why;
            o.path.clear();
        });
    writer.Finish([] { return false; });
    return outcomes;
}

std::unique_ptr<FileReader> Package::Open(const FileInfo& file) {
    return std::make_unique<FileReader>(*this, file);
}

// ---------------------------------------------------------------------------
// A file at any offset. For now the chunks are read in order from the file's
// start up to the one that holds the offset (and from the start again for
// an offset before the chunk at hand). The engine's random-access reader,
// which expands only the chunks a read needs, is to take the place of
// ReachChunk and the session: ReadAt then becomes its call.

FileReader::FileReader(const Package& package, const FileInfo& file)
    : package_(package), file_(file), size_(file.size) {}

FileReader::~FileReader() = default;

namespace {

struct Pulled {
    std::vector<char>* chunk;
    bool got = false;
    unsigned error = PKG_IDS_OK;
};

// Takes one chunk, expanded, and stops the reading after it.
int PullChunk(void* app, const char* stored, unsigned length, bool imploded) {
    auto* p = static_cast<Pulled*>(app);
    p->got = true;
    if (!imploded) {
        p->chunk->assign(stored, stored + length);
        return -1;
    }
    PkgChunkBlock block;
    p->error = PkgExpandChunk(stored, length, &block);
    if (p->error == PKG_IDS_OK) p->chunk->assign(block.bytes, block.bytes + block.length);
    PkgFreeBlock(block.bytes);
    return -1;
}

}  // namespace

bool FileReader::ReachChunk(uint64_t offset) {
    if (session_ == nullptr || offset < chunkStart_) {
        session_ = package_.Begin();
        chunk_.clear();
        chunkStart_ = 0;
        ended_ = false;
        if (!PkgBeginEntry(session_->context, PkgFileEntryId(file_.index), 1)) {
            std::unique_ptr<Package::Session> s = std::move(session_);
            s->Fail(file_.name + ": not found in the package");
        }
    }
    while (offset >= chunkStart_ + chunk_.size()) {
        chunkStart_ += chunk_.size();
        chunk_.clear();
        if (ended_) return false;
        Pulled pulled{&chunk_};
        session_->Clear();
        if (PkgReadEntryChunks(session_->context, PullChunk, &pulled) || !pulled.got) {
            ended_ = true;
            if (!session_->error.empty()) {
                std::unique_ptr<Package::Session> s = std::move(session_);
                s->Fail(file_.name);
            }
            return false;
        }
        if (pulled.error != PKG_IDS_OK) {
            session_.reset();
            throw Failure(file_.name + ": " + TavStringText(pulled.error), 0, true);
        }
        if (chunkStart_ + chunk_.size() > size_) {
            session_.reset();
            throw Failure(file_.name + ": its data runs past its listed size", 0, true);
        }
    }
    return true;
}

size_t FileReader::ReadAt(uint64_t offset, char* buffer, size_t count) {
    std::lock_guard<std::mutex> mine(turn_);
    if (offset >= size_ || count == 0) return 0;
    if (!ReachChunk(offset)) {
        session_.reset();
        throw Failure(file_.name + ": its data is shorter than its listed size", 0, true);
    }
    const size_t from = size_t(offset - chunkStart_);
    const size_t n = std::min(count, chunk_.size() - from);
    std::memcpy(buffer, chunk_.data() + from, n);
    return n;
}

// ---------------------------------------------------------------------------
// Creating.

namespace {

struct Source {
    std::string path;
    PkgFileItem item;
};

struct Reading {
    PkgContext* context;
    std::FILE* file;
    const Source* source;
    uint32_t bytes;
};

// The read callback: the file's bytes, as many as it had when it was listed.
int ReadSource(void* app, char* buffer, unsigned largest) {
    auto* r = static_cast<Reading*>(app);
    const size_t n = std::fread(buffer, 1, largest, r->file);
    r->bytes += uint32_t(n);
    if (std::ferror(r->file) || r->bytes > r->source->item.size ||
        (n == 0 && r->bytes != r->source->item.size)) {
        PkgContextMessage(r->context, PKG_IDS_READ, PKG_MB_ICONHAND, r->source->path.c_str());
        return -1;
    }
    return int(n);
}

}  // namespace

uint32_t ParseDiskSize(const std::string& text) {
    uint32_t bytes = 0;
    if (!::ParseDiskSize(text, &bytes))
        throw Failure(
            "a disk size is 360K, 720K, 1.2M, 1.44M, 2.88M, a number of kilobytes "
            "(10K) or of bytes (at least 1024): not " +
            text);
    return bytes;
}

std::vector<std::string> Create(const std::string& path, const std::vector<std::string>& files,
                                uint32_t diskSize, bool overwrite, const std::string& encoding) {
    if (files.empty()) throw Failure("no file to put into the package");
    if (files.size() > 65535) throw Failure("a package holds at most 65535 files");
    if (diskSize != 0 && diskSize < kSmallestDisk)
        throw Failure("a disk holds at least 1024 bytes");
    const std::string codePage = CodePage(encoding);
    // Every file is looked at before anything is written.
    std::vector<Source> sources;
    std::set<std::string> names;
    uint64_t requiredKB = 0;
    for (const std::string& file : files) {
        struct stat st;
        if (stat(file.c_str(), &st) != 0)
            throw Failure("Unable to open file " + file + ". " + std::strerror(errno));
        if (!S_ISREG(st.st_mode)) throw Failure(file + ": it is not a regular file");
        if (uint64_t(st.st_size) > UINT32_MAX)
            throw Failure(file + ": a package's file holds at most 4 GiB");
        Source s{file, {}};
        const std::string name = PosixToPackageText(PkgNameOf(file).c_str(), codePage.c_str());
        if (name.size() > PKG_LONGEST_LIST_NAME || !PkgIsPlainName(name) ||
            name.find('?') != std::string::npos)
            throw Failure("File name " + PkgNameOf(file) + " is not a valid file name.");
        if (!names.insert(Lowered(name)).second)
            throw Failure(file + ": the package would hold two files of one name (in any case)");
        std::memcpy(s.item.name, name.c_str(), name.size() + 1);
        s.item.size = uint32_t(st.st_size);
        LocalTimeToDos(st.st_mtime, &s.item.date, &s.item.time);
        requiredKB += PkgKilobytes(s.item.size);
        sources.push_back(s);
    }
    // The header block: the summary (the file count, the space they need).
    std::vector<PkgFileItem> listed(sources.size());
    std::transform(sources.begin(), sources.end(), listed.begin(),
                   [](const Source& source) { return source.item; });
    const PkgSummary summary{uint16_t(listed.size()),
                             uint32_t(std::min<uint64_t>(requiredKB, UINT32_MAX))};
    uint8_t block[PKG_HEADER_BLOCK_SIZE] = {};
    PkgEncodeSummary(summary, block, sizeof block);
    const std::vector<uint8_t> list = PkgEncodeFileList(listed);

    Package::Session s;
    s.overwritePackage = overwrite;
    s.diskCapacity = diskSize;
    std::string full;
    if (!s.FullPath(path.c_str(), &full)) full = path;
    s.volumes.SetCreating(full, diskSize != 0);
    s.context =
        PkgCreate(&s, nullptr, path.c_str(), PKG_SIGNATURE1, PKG_SIGNATURE2, block, sizeof block);
    if (s.context == nullptr) s.Fail("Unable to create file " + path + ".");
    s.volumes.Attach(s.context);
    bool ok = PkgAddEntry(s.context, PKG_FILE_LIST_ENTRY, 1, list.data(), uint32_t(list.size()));
    for (uint32_t i = 0; ok && i < sources.size(); ++i) {
        std::FILE* file = std::fopen(sources[i].path.c_str(), "rb");
        if (file == nullptr) {
            PkgContextMessage(s.context, PKG_IDS_OPEN, PKG_MB_ICONHAND, sources[i].path.c_str());
            ok = false;
            break;
        }
        Reading reading{s.context, file, &sources[i], 0};
        ok = PkgBeginEntry(s.context, PkgFileEntryId(i), 1) &&
             PkgWriteEntryData(s.context, ReadSource, &reading) && PkgEndEntry(s.context);
        std::fclose(file);
    }
    PkgContext* context = s.context;
    s.context = nullptr;
    ok = PkgClose(context) && ok;
    if (!ok) s.Fail("the package " + path + " was not made");
    std::vector<std::string> made;
    for (const std::string& w : s.written)
        if (std::find(made.begin(), made.end(), w) == made.end()) made.push_back(w);
    return made;
}

}  // namespace tavrin
