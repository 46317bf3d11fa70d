// The package library as the page's script calls it: the files the user gave
// stand in one folder of the module's memory file system (kFolder), under
// names of their own (the script keeps which name the user gave each); the
// package is opened from them as a volume set (volumes/volumes.h: volume
// files and floppy images alike, in any order), its file list read, and its
// files read by the engine's unpack run (engine/unpack.h), writing nothing:
// each chunk of their data is handed to the script as it comes. Everything
// runs on the caller's one thread: the module has no threads.
//
// Nobody is there to answer the library's questions: every message is
// answered as nobody there answers it (PkgUnansweredMessage) and kept for
// the script, in the system's words; a disk that was not given is said by
// its number instead of being asked for.
#include "engine/unpack.h"
#include "package/hosts/system_host.h"
#include "volumes/volumes.h"
#include "web/crc32.h"

#include <emscripten.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kFolder = "/in";

// The script's side: a chunk of file `index`, and the end of its reading
// (whole: every byte the list gives came, and nothing past them; crc: the
// CRC-32 of the bytes passed on).
EM_JS(void, PassChunk, (unsigned index, const char* data, unsigned length),
      { Module.onChunk(index, HEAPU8.subarray(data, data + length)); });
EM_JS(void, PassFileEnd, (unsigned index, int whole, uint32_t crc),
      { Module.onFileEnd(index, !!whole, crc >>> 0); });

struct Page {
    std::vector<std::string> given;  // the paths of the files given, in the order given
    std::string first;               // the one that holds disk 1 ("" before any)
    std::vector<PkgFileItem> files;
    std::vector<std::string> names;  // the files' names as UTF-8
    std::vector<bool> plain;         // whether each names a file, and no place, everywhere
    unsigned missingDisk = 0;        // the disk the last reading wanted and was not given
    std::string said;                // what was said since tav_messages, a message a line
    std::string messages;            // handed out by tav_messages
};
Page* page = nullptr;

void Say(const std::string& text) { page->said += text + "\n"; }

// A request for a disk is no question for the page: the disk is said
// missing once the reading has ended (SayMissing), and the question whether
// to give up that follows it is nobody's. Of any other message the page
// shows each line (the library ends them in CR LF), but for the question
// "Retry?" that nobody answers.
int Answer(const PkgMessageInfo& message, const char* text, const char*, unsigned style) {
    const int answer = PkgUnansweredMessage(message, style);
    if (message.kind == PKG_MSG_INSERT_DISK || message.kind == PKG_MSG_ABORT) return answer;
    std::string told = text;
    if (answer == PKG_IDCANCEL) PkgCutRetryQuestion(&told);
    for (size_t at; (at = told.find("\r\n")) != std::string::npos;) told.replace(at, 2, "\n");
    Say(told);
    return answer;
}

// After a reading of the set: the disk it wanted that was not given, said
// by its number, since no drive and no place holds it.
void SayMissing(const VolumeSet& set) {
    page->missingDisk = set.missingDisk();
    if (page->missingDisk != 0)
        Say("Disk #" + std::to_string(page->missingDisk) +
            " is needed: give its volume file or floppy image with the others.");
}

// The package opened from the files given; null when it could not be (said).
std::unique_ptr<VolumeSet> OpenSet() {
    auto set = std::make_unique<VolumeSet>(MakeSystemHost(Answer));
    if (set->Open(page->given)) return set;
    SayMissing(*set);
    return nullptr;
}

// The file given that holds disk 1: the volume map's, where a volume in an
// image is IMAGE:NAME.
std::string FirstGiven(VolumeSet& set) {
    const std::string first = set.volumes().PathFor(0);
    for (const std::string& path : page->given)
        if (first == path || first.rfind(path + ":", 0) == 0) return path;
    return first;
}

// Reads the file list of the open package into the page; false when it
// could not be read (said).
bool ReadFileList(VolumeSet& set) {
    uint32_t length = 0;
    void* list = PkgReadEntry(set.context(), PKG_FILE_LIST_ENTRY, &length);
    const bool read = list != nullptr && PkgDecodeFileList(list, length, &page->files);
    if (list != nullptr && !read)
        PkgContextMessage(set.context(), PKG_IDS_CORRUPT, PKG_MB_ICONHAND,
                          PkgGetPath(set.context()));
    PkgFreeBlock(list);
    if (!read) page->files.clear();
    return read;
}

// The run's side for the page: each chunk to the script with its CRC-32
// counted, and each file's end.
class PageObserver : public UnpackObserver {
public:
    // A name whose every character is one of the package's code page, so
    // that it converts both ways.
    bool NameOf(const char* listed, std::string* name) override {
        *name = FromPackageText(listed);
        return ToPackageText(name->c_str()) == listed;
    }
    bool Data(uint32_t index, const char* data, unsigned length) override {
        PassChunk(index, data, length);
        crc_ = Crc32(crc_, data, length);
        return true;
    }
    void Outcome(const FileOutcome& outcome) override {
        PassFileEnd(outcome.index, outcome.became == Became::kWhole ? 1 : 0, crc_);
        crc_ = 0;
    }

private:
    uint32_t crc_ = 0;  // of the file being read
};

}  // namespace

extern "C" {

// Opens the package among the files given (their names in the folder, one a
// line, in the order the user gave them) and reads its file list: true when
// it could be read; the messages say why not.
EMSCRIPTEN_KEEPALIVE int tav_open(const char* given) {
    delete page;
    page = new Page;
    std::istringstream lines(given);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) page->given.push_back(kFolder + "/" + line);
    const std::unique_ptr<VolumeSet> set = OpenSet();
    if (set == nullptr) return 0;
    page->first = FirstGiven(*set);
    const bool read = ReadFileList(*set);
    SayMissing(*set);
    PageObserver names;
    for (const PkgFileItem& item : page->files) {
        // Downloaded, a name is the browser's to make safe; in the zip, it is
        // a path on whatever system unpacks it: a name that is no plain name
        // there, or that does not convert both ways, is said and left out.
        std::string name;
        const bool spelled = names.NameOf(item.name, &name);
        page->names.push_back(name);
        page->plain.push_back(spelled && PkgIsPlainName(item.name) && PkgIsPlainName(name));
        if (!page->plain.back())
            PkgMessage(&set->host(), nullptr, PKG_IDS_UNPACKAGE, PKG_IDS_BAD_NAME,
                       PKG_MB_ICONHAND, name.c_str());
    }
    return read ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE unsigned tav_file_count() { return page ? unsigned(page->files.size()) : 0; }
EMSCRIPTEN_KEEPALIVE const char* tav_file_name(unsigned i) { return page->names[i].c_str(); }
EMSCRIPTEN_KEEPALIVE uint32_t tav_file_size(unsigned i) { return page->files[i].size; }
EMSCRIPTEN_KEEPALIVE int tav_file_plain(unsigned i) { return page->plain[i] ? 1 : 0; }
// The MS-DOS date in the high 16 bits, the time in the low ones.
EMSCRIPTEN_KEEPALIVE uint32_t tav_file_stamp(unsigned i) {
    return uint32_t(page->files[i].date) << 16 | page->files[i].time;
}
// The path of the file given that holds disk 1 ("" before any).
EMSCRIPTEN_KEEPALIVE const char* tav_package() { return page ? page->first.c_str() : ""; }
// The disk that was needed and not given (1 for the first), or 0.
EMSCRIPTEN_KEEPALIVE unsigned tav_missing_disk() { return page ? page->missingDisk : 0; }

// What the library said since the last call, a message a line.
EMSCRIPTEN_KEEPALIVE const char* tav_messages() {
    page->messages.swap(page->said);
    page->said.clear();
    return page->messages.c_str();
}

// Reads the files of the list at `indexes` (in the list's order), handing
// each chunk and each file's end to the script; true when every file came
// whole. A file that fails ends the run (as a test does). The package is
// opened anew for each reading, so that any file can be read after any.
EMSCRIPTEN_KEEPALIVE int tav_read(const uint32_t* indexes, unsigned count) {
    if (page == nullptr) return 0;
    std::vector<uint32_t> taken;
    for (unsigned k = 0; k < count; ++k)
        if (indexes[k] < page->files.size()) taken.push_back(indexes[k]);
    const std::unique_ptr<VolumeSet> set = OpenSet();
    if (set == nullptr) return 0;
    EntryReader reader(false);
    reader.Attach(set->context());
    UnpackOptions options;
    options.write = false;
    PageObserver observer;
    const bool whole = Unpack(reader, page->files, taken, options, observer).Run().ok;
    SayMissing(*set);
    return whole && taken.size() == count ? 1 : 0;
}

}  // extern "C"
