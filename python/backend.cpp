// The module's one adapter to the system's libraries (see backend.h): the
// volume set (volumes/volumes.h) opens a package from its volumes or floppy
// images over the system host, the engine's unpack run (engine/unpack.h)
// extracts, tests and reads a file whole, its random reader
// (engine/random_read.h) reads a file at any offset, and the package
// library creates. What is the module's own is the answering: every message
// of the library is heard and answered as nobody there answers it, and its
// words become the Failure that ends the call.
#include "python/backend.h"

#include "cli/commands/disk_size.h"
#include "engine/dos_time.h"
#include "engine/random_read.h"
#include "engine/unpack.h"
#include "package/hosts/posix/posix_host.h"
#include "package/package.h"
#include "platform/name_pattern/name_pattern.h"
#include "resources/string_table.h"
#include "volumes/volumes.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <strings.h>
#include <sys/stat.h>

namespace tavrin {
namespace {

// A message of the library as one text: the question that a Retry message
// ends with is no part of a failure.
std::string FailureText(const char* text) {
    std::string s = text;
    PkgCutRetryQuestion(&s);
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

// The words of the library's messages since the last Clear, the first of
// them before the others, for the Failure of a call or a file's reason. The
// random reader's threads may be heard at once.
class Heard {
public:
    // The host's answer: the message kept, and the answer of nobody there
    // unless `answer` gives one (0 for none).
    MessageAnswer Answer(std::function<int(const PkgMessageInfo&)> answer = nullptr) {
        return [this, answer](const PkgMessageInfo& message, const char* text, const char*,
                              unsigned style) {
            const int given = answer ? answer(message) : 0;
            if (given != 0) return given;
            Keep(message, FailureText(text));
            return PkgUnansweredMessage(message, style);
        };
    }
    void Clear() {
        std::lock_guard<std::mutex> hold(lock_);
        words_.clear();
        corrupt_ = false;
    }
    std::string words() const {
        std::lock_guard<std::mutex> hold(lock_);
        return words_;
    }
    bool corrupt() const {
        std::lock_guard<std::mutex> hold(lock_);
        return corrupt_;
    }

private:
    void Keep(const PkgMessageInfo& message, const std::string& text) {
        // Whether to give up is a question after the failure, not its words.
        if (message.kind == PKG_MSG_ABORT) return;
        std::lock_guard<std::mutex> hold(lock_);
        if (IsCorruptMessage(message.id)) corrupt_ = true;
        if (text.empty() || words_.find(text) != std::string::npos) return;
        words_ += (words_.empty() ? "" : "; ") + text;
    }

    mutable std::mutex lock_;
    std::string words_;
    bool corrupt_ = false;
};

}  // namespace

// One opening of a package for reading: the volume set over the system
// host, every message heard, and the file list read. The volume set asks
// nobody: a disk that is missing ends the reading, and missingDisk() says
// which.
struct Package::Session {
    Heard heard;
    VolumeSet set{MakeSystemHost(heard.Answer())};
    std::vector<PkgFileItem> items;

    Session(const std::vector<std::string>& volumes, bool salvage) {
        if (!set.Open(volumes, salvage)) Fail("Unable to open file " + volumes[0] + ".");
        uint32_t length = 0;
        void* list = PkgReadEntry(set.context(), PKG_FILE_LIST_ENTRY, &length);
        const bool decoded = list != nullptr && PkgDecodeFileList(list, length, &items);
        PkgFreeBlock(list);
        if (list != nullptr && !decoded)
            throw Failure("File " + std::string(PkgGetPath(set.context())) + " is corrupt.", 0,
                          true);
        if (list == nullptr) Fail("the package's file list could not be read");
        // Without the list there is nothing to salvage: damage to it ends
        // the opening.
        PkgSetSalvage(set.context(), salvage);
    }

    // The words heard (`otherwise` when none), the disk missing.
    [[noreturn]] void Fail(const std::string& otherwise) const {
        const std::string words = heard.words();
        throw Failure(words.empty() ? otherwise : words, set.missingDisk(), heard.corrupt());
    }
};

// The package opened once more for reading at any offset: its chunks'
// places, found once, shared by every reader of its files.
struct Package::Random {
    Session session;
    RandomReader reader;

    Random(const std::vector<std::string>& volumes, bool salvage) : session(volumes, salvage) {
        if (!reader.Index(session.set.context(), session.items))
            session.Fail("the package could not be read to its end");
    }
};

namespace {

// An unpack run as the module has it: nothing asked, each file's outcome in
// the module's words, the names as the package's code page spells them and
// lower case as tavpkg's.
class Run : public UnpackObserver {
public:
    Run(Package::Session& session, const std::string& codePage, const std::vector<FileInfo>& files,
        std::vector<uint32_t> taken, DataSink data = nullptr)
        : session_(session),
          codePage_(codePage),
          files_(files),
          taken_(std::move(taken)),
          data_(std::move(data)),
          outcomeOf_(files.size(), SIZE_MAX) {
        for (uint32_t index : taken_) {
            outcomeOf_[index] = outcomes_.size();
            outcomes_.push_back({files[index].name, "lost", std::string(), 0, std::string()});
        }
    }

    // The outcomes of the files taken, in their order; a Failure when the
    // run ended at a disk that is missing, unless salvaging.
    std::vector<tavrin::Outcome> Go(const UnpackOptions& options) {
        session_.heard.Clear();
        const UnpackResult result = [&] {
            EntryReader reader;
            reader.Attach(session_.set.context());
            reader.SetSalvage(options.salvage);
            if (options.salvage) reader.SetSalvageFiles(taken_);
            return Unpack(reader, session_.items, taken_, options, *this).Run();
        }();
        if (!result.ok && !options.salvage && session_.set.missingDisk() != 0)
            session_.Fail("disk #" + std::to_string(session_.set.missingDisk()) + " is missing");
        // The files after the one that ended the run.
        for (tavrin::Outcome& o : outcomes_)
            if (o.state == "lost" && o.reason.empty())
                o.reason =
                    stoppedAt_.empty() ? "not reached" : "the reading stopped at " + stoppedAt_;
        return outcomes_;
    }

    bool NameOf(const char* listed, std::string* name) override {
        *name = PosixFromPackageText(listed, codePage_.c_str());
        return PosixToPackageText(name->c_str(), codePage_.c_str()) == listed;
    }
    std::string LowerCase(const std::string& name) override { return LowerCaseName(name); }
    void Beginning(uint32_t, const std::string&) override { session_.heard.Clear(); }
    bool Data(uint32_t, const char* data, unsigned length) override {
        return !data_ || data_(data, length);
    }
    void Outcome(const FileOutcome& o) override {
        tavrin::Outcome& out = outcomes_[outcomeOf_[o.index]];
        const std::string heard = session_.heard.words();
        const std::string why = !heard.empty()   ? heard
                                : !o.why.empty() ? o.why
                                                 : "its data is damaged";
        // Damage said, or nothing said of a file that came short.
        corrupt_ = session_.heard.corrupt() || (o.damaged && heard.empty());
        out.bytes = o.bytes;
        out.path.clear();
        switch (o.became) {
        case Became::kWhole:
            out.state = "whole";
            out.reason.clear();
            out.path = o.path;
            break;
        case Became::kSkipped:
            out.state = "skipped";
            out.reason = "a file of that name exists";
            break;
        case Became::kRefused:
            out.state = "skipped";
            out.reason = "its name names no file of its own in the destination";
            break;
        case Became::kPartial:
            out.state = "damaged";
            out.reason = why;
            out.path = o.path;
            break;
        case Became::kLost:
            out.state = "lost";
            out.reason = o.why.empty() ? why : heard.empty() ? o.why : o.why + ": " + heard;
            break;
        case Became::kFailed:
            out.state = "damaged";
            out.reason = why;
            stoppedAt_ = files_[o.index].name;
            break;
        }
    }

    // The data of the file told last was damaged (not a disk missing, not
    // a write that failed).
    bool corrupt() const { return corrupt_; }

private:
    Package::Session& session_;
    const std::string& codePage_;
    const std::vector<FileInfo>& files_;
    const std::vector<uint32_t> taken_;
    const DataSink data_;
    std::vector<tavrin::Outcome> outcomes_;
    std::vector<size_t> outcomeOf_;  // by the list's index: its outcome's place
    std::string stoppedAt_;
    bool corrupt_ = false;
};

// ASCII letters made small: the names of a package being made, in its
// code page, compared without regard to case.
std::string Lowered(std::string name) {
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x80)
            c = char(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace

Package::Package(const std::vector<std::string>& volumes, const std::string& encoding, bool salvage)
    : volumes_(volumes), codePage_(CodePage(encoding)), salvage_(salvage) {
    if (volumes_.empty()) throw Failure("no volume file given");
    const std::unique_ptr<Session> s = Begin();
    for (uint32_t i = 0; i < s->items.size(); ++i)
        files_.push_back({PosixFromPackageText(s->items[i].name, codePage_.c_str()),
                          s->items[i].size, s->items[i].date, s->items[i].time, i});
}

Package::~Package() = default;

std::unique_ptr<Package::Session> Package::Begin() const {
    return std::make_unique<Session>(volumes_, salvage_);
}

const FileInfo& Package::Find(const std::string& name) const {
    for (const FileInfo& f : files_)
        if (strcasecmp(f.name.c_str(), name.c_str()) == 0) return f;
    throw Failure("the package holds no file " + name);
}

void Package::Read(const FileInfo& file, const DataSink& sink) {
    std::unique_ptr<Session> s = Begin();
    Run run(*s, codePage_, files_, {file.index}, sink);
    UnpackOptions options;
    options.write = false;
    options.salvage = salvage_;
    const Outcome o = run.Go(options).front();
    if (o.state != "whole")
        throw Failure(file.name + ": " + o.reason, s->set.missingDisk(), run.corrupt());
}

std::vector<Outcome> Package::Test() {
    std::unique_ptr<Session> s = Begin();
    std::vector<uint32_t> all;
    for (const FileInfo& f : files_) all.push_back(f.index);
    UnpackOptions options;
    options.write = false;
    options.salvage = salvage_;
    return Run(*s, codePage_, files_, all).Go(options);
}

std::vector<Outcome> Package::Extract(const std::string& destination,
                                      const std::vector<std::string>& patterns, bool lowercase,
                                      const std::string& overwrite) {
    if (overwrite != "never" && overwrite != "always")
        throw Failure("overwrite takes \"never\" or \"always\"");
    std::string failedDirectory;
    if (!MakeDirectories(destination, &failedDirectory))
        throw Failure("Error occured creating directory " + failedDirectory + ".");
    NameFilter filter(patterns);
    std::vector<uint32_t> taken;
    for (const FileInfo& f : files_)
        if (filter.Takes(f.name)) taken.push_back(f.index);
    std::unique_ptr<Session> s = Begin();
    UnpackOptions options;
    options.destination = destination;
    options.overwrite = overwrite == "always" ? Overwrite::kYesToAll : Overwrite::kNoToAll;
    options.lowercase = lowercase;
    options.salvage = salvage_;
    return Run(*s, codePage_, files_, taken).Go(options);
}

std::unique_ptr<FileReader> Package::Open(const FileInfo& file) {
    std::shared_ptr<Random> random;
    {
        std::lock_guard<std::mutex> hold(randomLock_);
        if (random_ == nullptr) random_ = std::make_shared<Random>(volumes_, salvage_);
        random = random_;
    }
    return std::make_unique<FileReader>(std::move(random), file);
}

// ---------------------------------------------------------------------------
// A file at any offset: the random reader's.

FileReader::FileReader(std::shared_ptr<Package::Random> random, const FileInfo& file)
    : random_(std::move(random)), file_(file) {
    if (random_->reader.state(file.index) == RandomReader::State::kLost)
        throw Failure(file.name + ": nothing of it could be had", 0, true);
    size_ = random_->reader.size(file.index);
}

FileReader::~FileReader() = default;

size_t FileReader::ReadAt(uint64_t offset, char* buffer, size_t count) {
    // The reader holds every chunk of a read expanded until it is copied: a
    // read of a whole large file is taken a megabyte (64 chunks, enough for
    // the reader's threads) at a time.
    constexpr size_t kLargestRead = size_t(1) << 20;
    const int64_t n =
        random_->reader.ReadAt(file_.index, offset, buffer, std::min(count, kLargestRead));
    if (n >= 0) return size_t(n);
    const std::string heard = random_->session.heard.words();
    throw Failure(file_.name + ": " +
                      (heard.empty() ? "its data from offset " + std::to_string(offset) +
                                           " cannot be had: the package is damaged there"
                                     : heard),
                  random_->session.set.missingDisk(), true);
}

uint64_t FileReader::expansions() const { return random_->reader.expansions(); }

// ---------------------------------------------------------------------------
// Creating.

namespace {

// The system host as a package is made with it: the volume map's file for
// each disk (DIR/disk1/NAME, ... when it spans them), disks of a given size,
// every disk "inserted" without a question, and the volume files made.
struct CreatingHeard {
    Heard heard_;  // made before the host that answers through it
};

class Creating : private CreatingHeard, public PkgForwardingHost {
public:
    Creating(const std::string& path, uint32_t diskCapacity, bool overwrite)
        : PkgForwardingHost(MakeSystemHost(heard_.Answer(
              [this, overwrite](const PkgMessageInfo& m) { return Answer(m, overwrite); }))),
          diskCapacity_(diskCapacity) {
        std::string full;
        if (!FullPath(path.c_str(), &full)) full = path;
        volumes_.SetCreating(full, diskCapacity != 0);
    }
    ~Creating() override { PkgClose(context_); }

    // Makes the package; false when it was not made (Fail says why).
    PkgContext* Begin(const std::string& path, const uint8_t* block, uint32_t length) {
        context_ =
            PkgCreate(this, nullptr, path.c_str(), PKG_SIGNATURE1, PKG_SIGNATURE2, block, length);
        if (context_ != nullptr) volumes_.Attach(context_);
        return context_;
    }
    // Closes the package: false when it was not finished.
    bool End() {
        PkgContext* context = context_;
        context_ = nullptr;
        return PkgClose(context);
    }
    [[noreturn]] void Fail(const std::string& otherwise) const {
        const std::string words = heard_.words();
        throw Failure(words.empty() ? otherwise : words);
    }
    const std::vector<std::string>& written() const { return written_; }

    PkgFile Create(const char* path, unsigned attribute) override {
        const std::string file = volumes_.Resolve(path, false);
        std::string failed;
        if (volumes_.spanning() && !MakeDirectories(PkgDirectoryOf(file), &failed))
            return PKG_FILE_ERROR;
        created_ = PkgForwardingHost::Create(file.c_str(), attribute);
        if (created_ == PKG_FILE_ERROR) return created_;
        volumes_.Opened();
        if (std::find(written_.begin(), written_.end(), file) == written_.end())
            written_.push_back(file);
        return created_;
    }
    int Close(PkgFile file) override {
        if (file == created_) created_ = PKG_NO_FILE;
        return PkgForwardingHost::Close(file);
    }
    int32_t Write(PkgFile file, const void* buffer, uint32_t count) override {
        // A disk of the given size: nothing is stored past its end.
        if (diskCapacity_ != 0 && count > Room(file)) count = Room(file);
        if (count == 0) return 0;
        return PkgForwardingHost::Write(file, buffer, count);
    }
    int Delete(const char* path) override {
        return PkgForwardingHost::Delete(volumes_.Resolve(path, false).c_str());
    }
    bool Exists(const char* path) override {
        return PkgForwardingHost::Exists(volumes_.Resolve(path, false).c_str());
    }
    void ClearReadOnly(const char* path) override {
        PkgForwardingHost::ClearReadOnly(volumes_.Resolve(path, false).c_str());
    }
    // Every disk is asked for by its number, and "inserted".
    bool IsRemovable(const char*) override { return true; }
    uint32_t FreeSpace(const char* path) override {
        if (diskCapacity_ != 0) return created_ != PKG_NO_FILE ? Room(created_) : diskCapacity_;
        return PkgForwardingHost::FreeSpace(volumes_.Resolve(path, false).c_str());
    }
    void RepaintOwner(PkgWindow) override {}

private:
    // The answers that are not nobody's (0 for none): the next disk is
    // there, an existing package is replaced when asked, and a record
    // written only in part at the end of a full disk is written again,
    // which finds the disk full and goes on with the next one.
    int Answer(const PkgMessageInfo& message, bool overwrite) {
        if (message.kind == PKG_MSG_INSERT_DISK) return PKG_IDOK;
        if (message.kind == PKG_MSG_QUESTION && overwrite) return PKG_IDYES;
        if (message.kind == PKG_MSG_RETRY && message.op == PKG_OP_WRITE && diskCapacity_ != 0 &&
            created_ != PKG_NO_FILE && Room(created_) == 0)
            return PKG_IDOK;
        return 0;
    }
    uint32_t Room(PkgFile file) {
        return PkgDiskRoom(diskCapacity_, PkgForwardingHost::Seek(file, 0, PKG_SEEK_CUR));
    }

    VolumeMap volumes_;
    uint32_t diskCapacity_;
    PkgContext* context_ = nullptr;
    PkgFile created_ = PKG_NO_FILE;
    std::vector<std::string> written_;
};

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

    Creating s(path, diskSize, overwrite);
    PkgContext* context = s.Begin(path, block, sizeof block);
    if (context == nullptr) s.Fail("Unable to create file " + path + ".");
    bool ok = PkgAddEntry(context, PKG_FILE_LIST_ENTRY, 1, list.data(), uint32_t(list.size()));
    for (uint32_t i = 0; ok && i < sources.size(); ++i) {
        std::FILE* file = std::fopen(sources[i].path.c_str(), "rb");
        if (file == nullptr) {
            PkgContextMessage(context, PKG_IDS_OPEN, PKG_MB_ICONHAND, sources[i].path.c_str());
            ok = false;
            break;
        }
        Reading reading{context, file, &sources[i], 0};
        ok = PkgBeginEntry(context, PkgFileEntryId(i), 1) &&
             PkgWriteEntryData(context, ReadSource, &reading) && PkgEndEntry(context);
        std::fclose(file);
    }
    ok = s.End() && ok;
    if (!ok) s.Fail("the package " + path + " was not made");
    const std::vector<std::string> made = s.written();
    return made;
}

}  // namespace tavrin
