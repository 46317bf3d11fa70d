// The package library as the page's script calls it: the files the user gave
// stand in one folder of the module's memory file system (kFolder), under
// names of their own (the script keeps which name the user gave each); the
// package is found among them, its file list read, and its files read one
// after another, each chunk of their data handed to the script as it comes.
// Everything runs on the caller's one thread: the module has no threads.
//
// The library is reached through its POSIX host over that file system, with
// the floppy library's image host in front of it, so that volume files and
// floppy images are taken alike; the disks after the first are found beside
// it by their headers, whatever order they were given in. The questions of
// the library are answered as nobody being there to answer them, and every
// message is kept for the script, in the system's words.
#include "engine/listed_data.h"
#include "engine/pipeline.h"
#include "floppy/floppy.h"
#include "package/hosts/posix/posix_host.h"
#include "package/package.h"
#include "web/crc32.h"

#include <emscripten.h>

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

// The questions of the library answered as nobody being there to answer:
// no disk is put in, nothing is tried again, a question is answered No and
// an abort confirmed. What it said is kept, a line each.
class PageAnswers : public PosixPrompter {
public:
    int Ask(const PkgMessageInfo& message, const char* text, const char*, unsigned) override {
        lastId = message.id;
        switch (message.kind) {
            case PKG_MSG_INSERT_DISK:
                Missing(message.disk);
                return PKG_IDCANCEL;
            case PKG_MSG_ABORT:
                return PKG_IDYES;
            case PKG_MSG_QUESTION:
                Say(text);
                return PKG_IDNO;
            default:
                Say(text);
                return PKG_IDCANCEL;
        }
    }
    void Say(const std::string& text) {
        lastLine = said.size();
        said += text + "\n";
    }
    // A disk that was not among the files given: said by its number, since
    // no drive and no place holds it; `instead` of the message said last.
    void Missing(unsigned disk, bool instead = false) {
        if (instead) said.resize(lastLine);
        missingDisk = disk;
        Say("Disk #" + std::to_string(disk) +
            " is needed: give its volume file or floppy image with the others.");
    }

    std::string said;
    size_t lastLine = 0;  // where the line said last begins
    unsigned lastId = 0;  // of the message shown last
    unsigned missingDisk = 0;
};

struct Page {
    PageAnswers answers;
    PosixHost system{&answers};
    ImageReadingHost host{&system};
    std::vector<std::string> given;  // the paths of the files given
    std::string package;             // the full path of the first volume, as the library names it
    uint32_t timeStamp = 0;          // the package's, from its first volume
    std::vector<PkgFileItem> files;
    std::vector<std::string> names;  // the files' names as UTF-8
    std::vector<bool> plain;         // whether each names a file, and no place, everywhere
    std::string messages;            // handed out by tav_messages
};
Page* page = nullptr;

// Whether the file (or the package file in an image) begins with a volume
// header; *header is then what it holds.
bool ReadHeader(const std::string& path, PkgVolumeHeader* header) {
    const PkgFile f = page->host.Open(path.c_str(), PKG_OF_READ);
    if (f == PKG_FILE_ERROR) return false;
    uint8_t raw[PKG_VOLUME_HEADER_SIZE];
    const int32_t got = page->host.Read(f, raw, sizeof raw);
    page->host.Close(f);
    return got > 0 && PkgIsVolumeHeader(raw, size_t(got), header);
}

// The first volume among the files given, in the order given: the first
// that holds disk 1, or the first file given, which the library then reports
// as no package. *missing when none holds disk 1 but one holds another.
std::string FirstVolume(const std::vector<std::string>& given, bool* missing) {
    bool anyVolume = false;
    for (const std::string& path : given) {
        PkgVolumeHeader header;
        if (!ReadHeader(path, &header)) continue;
        if (header.volumeNumber == 0) {
            page->timeStamp = header.timeStamp;
            return path;
        }
        anyVolume = true;
    }
    *missing = anyVolume;
    return given.empty() ? std::string() : given.front();
}

// After a reading that failed: where the library could not read on at a
// volume's end (on a drive where no disk is changed it says it could not
// read) and no file given holds the next disk, that disk is missing, which
// is said instead.
void NoteMissingDisk(PkgContext* context) {
    if (page->answers.lastId != PKG_IDS_READ) return;
    const unsigned next = PkgGetVolumeIndex(context);
    for (const std::string& path : page->given)
        if (PkgHoldsVolume(&page->host, path, PKG_SIGNATURE1, PKG_SIGNATURE2, next,
                           page->timeStamp))
            return;
    page->answers.Missing(next + 1, true);
}

PkgContext* OpenPackage() {
    return PkgOpen(&page->host, nullptr, page->package.c_str(), PKG_SIGNATURE1, PKG_SIGNATURE2);
}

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
    bool missing = false;
    page->package = FirstVolume(page->given, &missing);
    if (missing) {
        page->answers.Missing(1);
        return 0;
    }
    PkgContext* context = OpenPackage();
    if (context == nullptr) return 0;
    uint32_t length = 0;
    void* list = PkgReadEntry(context, PKG_FILE_LIST_ENTRY, &length);
    const bool read = list != nullptr && PkgDecodeFileList(list, length, &page->files);
    if (list == nullptr) NoteMissingDisk(context);
    if (list != nullptr && !read)
        PkgContextMessage(context, PKG_IDS_CORRUPT, PKG_MB_ICONHAND, PkgGetPath(context));
    PkgFreeBlock(list);
    PkgClose(context);
    if (!read) page->files.clear();
    for (const PkgFileItem& item : page->files) {
        // Downloaded, a name is the browser's to make safe; in the zip, it is
        // a path on whatever system unpacks it: a name that is no plain name
        // there, or that does not convert both ways, is said and left out.
        const std::string name = PosixFromPackageText(item.name);
        page->names.push_back(name);
        page->plain.push_back(PkgIsPlainName(item.name) && PkgIsPlainName(name) &&
                              PosixToPackageText(name.c_str()) == item.name);
        if (!page->plain.back())
            PkgMessage(&page->host, nullptr, PKG_IDS_UNPACKAGE, PKG_IDS_BAD_NAME,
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
// The path of the first volume in the folder ("" before any).
EMSCRIPTEN_KEEPALIVE const char* tav_package() { return page ? page->package.c_str() : ""; }
// The disk that was needed and not given (1 for the first), or 0.
EMSCRIPTEN_KEEPALIVE unsigned tav_missing_disk() { return page ? page->answers.missingDisk : 0; }

// What the library said since the last call, a message a line.
EMSCRIPTEN_KEEPALIVE const char* tav_messages() {
    page->messages.swap(page->answers.said);
    page->answers.said.clear();
    return page->messages.c_str();
}

// Reads the files of the list at `indexes` (in the list's order), handing
// each chunk and each file's end to the script; true when every file came
// whole. A file that fails ends the run (as unpacking does).
EMSCRIPTEN_KEEPALIVE int tav_read(const uint32_t* indexes, unsigned count) {
    PkgContext* context = OpenPackage();
    if (context == nullptr) return 0;
    const unsigned spare = ChunkExpander::SpareProcessors();
    HelperThreads helpers(spare);
    ChunkExpander expander(helpers, spare != 0);
    bool ok = true;
    for (unsigned k = 0; k < count && ok; ++k) {
        const uint32_t index = indexes[k];
        if (index >= page->files.size()) break;
        ListedData listed;
        listed.Start(page->files[index].size);
        uint32_t crc = 0;
        const auto sink = [&](const char* data, unsigned length) {
            if (!listed.Fits(length)) return false;
            PassChunk(index, data, length);
            crc = Crc32(crc, data, length);
            listed.Passed(length);
            return true;
        };
        const bool read = PkgBeginEntry(context, PkgFileEntryId(index), 1) &&
                          expander.Read(context, sink) && PkgEndEntry(context);
        ok = read && listed.Complete();
        // Where the reading failed on its own the library said why; a file
        // whose data does not come to its listed size is said corrupt here.
        if (!ok && (read || listed.past()))
            PkgContextMessage(context, PKG_IDS_CORRUPT, PKG_MB_ICONHAND, page->files[index].name);
        if (!read) NoteMissingDisk(context);
        PassFileEnd(index, ok ? 1 : 0, crc);
    }
    PkgClose(context);
    return ok ? 1 : 0;
}

}  // extern "C"
